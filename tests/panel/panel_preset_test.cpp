// The preset bar and the preset queue on a temporary data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DrawnTexts.h"
#include "PanelHarness.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "panel/PanelStatics.h"
#include "support/TestSupport.h"
#include "support/Unprivileged.h"

using panelharness::inPanel;
using panelharness::PanelHarness;
using panelharness::Path;

namespace {

// Returns the path of a widget inside the save-preset popup: the popup's own path followed by the
// given labels. A step in the dialog then names only the labels below the popup.
Path inSave(std::initializer_list<std::string> rest) {
    Path p = inPanel({"popup:save preset ##newPresets"});
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}
// Same as inSave, for the load-preset popup; the two popups are separate, so a label under one
// never reaches a widget of the other.
Path inLoad(std::initializer_list<std::string> rest) {
    Path p = inPanel({"popup:load preset ##newPresets"});
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

// Each test gets a fresh temporary data folder, console capture and app. Members are built in
// declaration order, so root and console exist before app is constructed and are destroyed after
// it. h is made only in SetUp, once the preset file and the name table are ready.
struct PresetBar : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
    std::unique_ptr<PanelHarness> h;

    void SetUp() override {
        // Three preset directories, which the tests address by index 0, 1 and 2 as dirA, dirB and
        // dirC.
        for (const char* d : {"presets/dirA", "presets/dirB", "presets/dirC"})
            std::filesystem::create_directories(root.path() / d);
        app.indexPresetDirectories();
        // The fixture preset stores 0.25 in macro 0; load tests zero the macro first and expect
        // this 0.25 back.
        app.macroData[0] = 0.25f;
        // Writes the one preset every test starts with: directory 1, slot 3, named "old". The
        // tests find it on disk as presets/dirB/slot_3_old.json.
        ASSERT_TRUE(app.savePreset(1, 3, "old"));
        app.reindexAllPresetNames();
        ASSERT_EQ(app.presetNameTable[1][3], "old");
        h = std::make_unique<PanelHarness>(app);
        // Two frames settle the panel before a test acts. The console is cleared after them, so
        // lineIndex and hasLine see only the lines the test itself causes.
        h->frame(2);
        console.clear();
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(root.path() / relative); }
    // Gives the position of the first line equal to the text, or the line count when there is
    // none; hasLine relies on that count meaning absent. Each call takes a fresh copy of the
    // lines.
    std::size_t lineIndex(const std::string& line) const {
        auto lines = console.lines();
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }
    bool hasLine(const std::string& line) const { return lineIndex(line) < console.lines().size(); }

    // Save dialog: name, slot of the dialog's directory (1 unless changed), confirm.
    void saveAs(const std::string& name, int slot) {
        h->click(inPanel({"save preset ##newPresets"}));
        h->type(inSave({"rename ##newPresets"}), name);
        h->click(inSave({"choose preset slot ##button"}));
        // The slot item's label is looked up in directory 1, the dialog's own directory unless
        // changed; with the fixture's table, slot 3 gives "slot 3:-- old".
        const std::string label =
            "slot " + std::to_string(slot) + ":-- " + app.presetNameTable[1][static_cast<std::size_t>(slot)];
        h->click(inSave({"popup:choose preset slot ##newPresets", "#" + std::to_string(slot), label}));
        h->click(inSave({"ok ##newPresets"}));
        // The final click confirms inside the nested confirm popup, and the file is written only
        // then.
        h->click(inSave({"popup:confirm save ##newPresets", "ok! ##confirmSave"}));
    }
    // Opens the load dialog and picks a directory and a slot by index and label, but confirms
    // nothing, so each test can go on with ok, add to queue or exit.
    void pickLoad(int dir, int slot) {
        h->click(inPanel({"load preset ##newPresets"}));
        h->click(inLoad({"choose directory ##buttonLoad"}));
        h->click(inLoad({"popup:choose load directory ##newPresetsLoad", "#" + std::to_string(dir),
                         app.presetDirectoryNames[static_cast<std::size_t>(dir)]}));
        h->click(inLoad({"choose preset to load ##button"}));
        const std::string label = "slot " + std::to_string(slot) + ":-- " +
                                  app.presetNameTable[static_cast<std::size_t>(dir)][static_cast<std::size_t>(slot)];
        h->click(inLoad({"popup:choose preset to load ##newPresets", "#" + std::to_string(slot), label}));
    }
};

TEST_F(PresetBar, SavingToAnotherSlotWritesThereAndReindexesTheDirectory) {
    saveAs("fresh", 5);
    EXPECT_TRUE(exists("presets/dirB/slot_5_fresh.json"));
    EXPECT_TRUE(exists("presets/dirB/slot_3_old.json"));
    // Saving to a slot other than the current one must not touch the existing file of slot 3.
    EXPECT_TRUE(hasLine("hey we shouldn't delete the original"));
    EXPECT_FALSE(hasLine("we are deleting the save file..."));
    const auto reindex = lineIndex(" RE INDEXING THE PRESETS AFTER SAVING");
    ASSERT_LT(reindex, console.lines().size());
    const auto looking = lineIndex("loooking in directory dirB");
    EXPECT_GT(looking, reindex);
    // The reindex prints one line per slot right after the directory line: slot k of dirB sits at
    // looking + 1 + k. So slot 0 is at +1, slot 5 ("fresh") at +6 and the last slot, 127, at +128.
    EXPECT_EQ(lineIndex("added no preset found to (directory , slot )  = 1 , 0"), looking + 1);
    EXPECT_EQ(lineIndex("added fresh to (directory , slot )  = 1 , 5"), looking + 6);
    EXPECT_EQ(lineIndex("added no preset found to (directory , slot )  = 1 , 127"), looking + 128);
    EXPECT_EQ(app.presetNameTable[1][5], "fresh");
    EXPECT_EQ(app.currentPresetDirectoryIndex, 1);
    EXPECT_EQ(app.currentPresetIndex, 5);
    // The current name shown is refreshed by the next frame, not by the save itself.
    h->frame();
    EXPECT_EQ(app.currentPresetName, "fresh");
    EXPECT_FALSE(h->popupOpen(inSave({"popup:confirm save ##newPresets"})));
    EXPECT_TRUE(h->popupOpen(inPanel({"popup:save preset ##newPresets"}))) << "the save dialog stays open";
}

TEST_F(PresetBar, SavingOverTheCurrentPresetWritesTheNewFileThenRemovesTheOld) {
    // Makes directory 1, slot 3 the current preset, so the save below overwrites the slot that is
    // loaded.
    app.currentPresetDirectoryIndex = 1;
    app.currentPresetIndex = 3;
    h->frame();
    saveAs("renamed", 3);
    EXPECT_TRUE(exists("presets/dirB/slot_3_renamed.json"));
    EXPECT_FALSE(exists("presets/dirB/slot_3_old.json"));
    // The new file is written before the old one is deleted; the order of the two console lines
    // shows that.
    EXPECT_LT(lineIndex("we are deleting the save file..."), lineIndex("deleted presets/dirB/slot_3_old.json"));
    EXPECT_FALSE(hasLine("hey we shouldn't delete the original"));
    h->frame();
    EXPECT_EQ(app.currentPresetName, "renamed");
    EXPECT_EQ(app.presetNameTable[1][3], "renamed");
}

TEST_F(PresetBar, SavingOverTheCurrentPresetUnderItsOwnNameKeepsTheFile) {
    app.currentPresetDirectoryIndex = 1;
    app.currentPresetIndex = 3;
    // A value different from the fixture's 0.25, so the check on the file's text shows it was
    // rewritten rather than merely kept.
    app.macroData[0] = -0.5f;
    h->frame();
    saveAs("old", 3);
    EXPECT_TRUE(exists("presets/dirB/slot_3_old.json"));
    EXPECT_NE(root.read("presets/dirB/slot_3_old.json").find("-0.5"), std::string::npos);
}

TEST_F(PresetBar, ANameWithASlashIsRefusedAndNothingIsRemoved) {
    app.currentPresetDirectoryIndex = 1;
    app.currentPresetIndex = 3;
    h->frame();
    // The name holds a slash, and the save is refused before any delete, so the old file and the
    // name table stay as they were.
    saveAs("a/b", 3);
    EXPECT_TRUE(exists("presets/dirB/slot_3_old.json"));
    EXPECT_FALSE(exists("presets/dirB/slot_3_a"));
    EXPECT_FALSE(hasLine("deleted presets/dirB/slot_3_old.json"));
    EXPECT_EQ(app.presetNameTable[1][3], "old");
}

TEST_F(PresetBar, SavingOverTheCurrentPresetUnderANewNameKeepsAnOldFileTheUserMayNotWrite) {
    app.currentPresetDirectoryIndex = 1;
    app.currentPresetIndex = 3;
    h->frame();
    const std::string before = root.read("presets/dirB/slot_3_old.json");
    // Only read bits are left on the old file, so a user without extra rights cannot write it.
    std::filesystem::permissions(root.path() / "presets/dirB/slot_3_old.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    testsupport::runUnprivileged(
        [&] {
            // Cleared inside the unprivileged run, so the checks below see only the lines of this
            // save.
            console.clear();
            saveAs("renamed", 3);
            EXPECT_FALSE(exists("presets/dirB/slot_3_renamed.json"));
            EXPECT_TRUE(root.read("presets/dirB/slot_3_old.json") == before) << "the old file is kept";
            EXPECT_FALSE(hasLine("deleted presets/dirB/slot_3_old.json"));
            EXPECT_TRUE(hasLine(
                "refused to save over presets/dirB/slot_3_old.json: the user may not write it, so it is kept as it is"))
                << console.text();
        },
        {root.path()});
}

TEST_F(PresetBar, BlanksCannotBeTypedIntoTheRenameBox) {
    h->click(inPanel({"save preset ##newPresets"}));
    // Space and tab are dropped as they are typed, and the name copied to app.presetSaveName
    // matches the buffer.
    h->type(inSave({"rename ##newPresets"}), "my preset\tname");
    EXPECT_STREQ(panel::presetRenameBuffer, "mypresetname");
    EXPECT_EQ(app.presetSaveName, "mypresetname");
    h->type(inSave({"rename ##newPresets"}), std::string(80, 'x'));
    // Eighty typed characters leave 63 in the buffer.
    EXPECT_EQ(std::string(panel::presetRenameBuffer), std::string(63, 'x'));
}

TEST_F(PresetBar, TheSaveDialogOffersDirectoriesOneAndTwoOnly) {
    h->click(inPanel({"save preset ##newPresets"}));
    h->click(inSave({"choose directory ##button"}));
    // Item #0 is absent from the save dialog's list, so this click selects nothing and saveDir
    // keeps its starting value 1.
    h->click(inSave({"popup:choose directory ##newPresets", "#0", "dirA"}));
    EXPECT_EQ(panel::saveDir, 1) << "directory 0 is not in the list";
    h->click(inSave({"choose directory ##button"}));
    h->click(inSave({"popup:choose directory ##newPresets", "#2", "dirC"}));
    EXPECT_EQ(panel::saveDir, 2);
    EXPECT_EQ(app.saveDirectoryName, "dirC");
}

TEST_F(PresetBar, ConfirmedLoadLoadsThePresetAndMakesItCurrent) {
    app.macroData[0] = 0.0f;
    pickLoad(1, 3);
    EXPECT_EQ(panel::loadDir, 1);
    EXPECT_EQ(panel::loadSlot, 3);
    // The first ok only opens the confirm modal; the load runs on the modal's own ok.
    h->click(inLoad({"ok ##newPresetsload"}));
    ASSERT_TRUE(h->popupOpen(inLoad({"modal:confirm load ##newPresets"})));
    h->click(inLoad({"modal:confirm load ##newPresets", "ok ##newPresetsload"}));
    EXPECT_FLOAT_EQ(app.macroData[0], 0.25f);
    EXPECT_EQ(app.currentPresetDirectoryIndex, 1);
    EXPECT_EQ(app.currentPresetIndex, 3);
    EXPECT_FALSE(h->popupOpen(inLoad({"modal:confirm load ##newPresets"})));
    EXPECT_EQ(panel::loadDir, 1) << "loading keeps the dialog's pick";
    EXPECT_EQ(panel::loadSlot, 3);
}

TEST_F(PresetBar, ConfirmingALoadOfAMissingFileChangesNothingAndKeepsTheModalOpen) {
    // Removes the fixture's file while the name table still lists it, so the dialog offers a slot
    // whose file is gone.
    std::filesystem::remove(root.path() / "presets/dirB/slot_3_old.json");
    app.macroData[0] = 0.0f;
    pickLoad(1, 3);
    h->click(inLoad({"ok ##newPresetsload"}));
    h->click(inLoad({"modal:confirm load ##newPresets", "ok ##newPresetsload"}));
    EXPECT_TRUE(hasLine("i don't think this file exists"));
    EXPECT_TRUE(h->popupOpen(inLoad({"modal:confirm load ##newPresets"})));
    // Current directory and slot keep their starting 0, and the macro keeps the 0.0 set above, so
    // the failed load changed no state.
    EXPECT_EQ(app.currentPresetDirectoryIndex, 0);
    EXPECT_EQ(app.currentPresetIndex, 0);
    EXPECT_EQ(app.macroData[0], 0.0f);
    h->click(inLoad({"modal:confirm load ##newPresets", "cancel ##newPresetsload"}));
    EXPECT_FALSE(h->popupOpen(inLoad({"modal:confirm load ##newPresets"})));
}

// The modal numbers the entries 0..7, the queue section 1..8.
TEST_F(PresetBar, QueueEntriesAreNumberedFromZeroInTheModalAndFromOneInTheSection) {
    // The modal's button "queue 2" writes presetQueue[2]. The queue section shows the same entry
    // as "queue 3", so clicking that loads directory 1, slot 3 and brings back macro 0.25.
    pickLoad(1, 3);
    h->click(inLoad({"add to queue ##newPresetsload"}));
    h->click(inLoad({"modal:add to queue ##newPresets", "queue 2"}));
    EXPECT_EQ(app.presetQueue[2], std::make_pair(1, 3));
    h->click(inLoad({"modal:add to queue ##newPresets", "exit ##newPresetsqueue"}));
    EXPECT_FALSE(h->popupOpen(inLoad({"modal:add to queue ##newPresets"})));
    h->click(inLoad({"exit ##newPresetsload"}));
    EXPECT_FALSE(h->anyPopupOpen());

    app.macroData[0] = 0.0f;
    h->click(inPanel({"preset queue"}));
    h->click(inPanel({"queue 3"}));
    EXPECT_FLOAT_EQ(app.macroData[0], 0.25f);
    EXPECT_EQ(app.currentPresetDirectoryIndex, 1);
    EXPECT_EQ(app.currentPresetIndex, 3);
    h->frame();
    EXPECT_EQ(app.currentPresetName, "old");
}

TEST_F(PresetBar, OutOfRangeAddressesShowAPlaceholderAndLoadNothing) {
    // Directory 7 and slot 300 are beyond the table, and directory -1 is below it. The name falls
    // back to "no preset found", and the queue click loads nothing, leaving every value as set
    // here.
    app.currentPresetDirectoryIndex = 7;
    app.currentPresetIndex = 300;
    app.presetQueue[0] = {-1, 5};
    h->frame();
    EXPECT_EQ(app.currentPresetName, "no preset found");
    app.macroData[0] = 0.5f;
    h->click(inPanel({"preset queue"}));
    h->click(inPanel({"queue 1"}));
    EXPECT_TRUE(console.contains("preset queue 1: no preset at directory -1, slot 5"));
    EXPECT_EQ(app.currentPresetDirectoryIndex, 7);
    EXPECT_EQ(app.currentPresetIndex, 300);
    EXPECT_EQ(app.macroData[0], 0.5f);
}

// Names are data: drawn as plain text (never as a format), and equal names
// stay distinct entries.
TEST_F(PresetBar, NamesAreShownAsPlainTextAndEqualNamesStayDistinct) {
    // Three equal directory names; the items are told apart by their "#2" and "#1" ids, as the two
    // picks at the end show.
    app.presetDirectoryNames = {"same", "same", "same"};
    // Drawn as a format, this would read "100% " and some number.
    const std::string name = "100%% %d";
    app.presetNameTable[0][0] = name;
    app.presetQueue[0] = {0, 0};
    h->click(inPanel({"preset queue"}));
    // Writes the frame's drawn texts to a file under the data root and returns them, so the checks
    // can search for whole lines.
    std::string texts = panelharness::drawnTexts(*h, root.path() / "drawn.txt");
    EXPECT_NE(texts.find("current preset is " + name + "\n"), std::string::npos) << texts;
    EXPECT_NE(texts.find("\n" + name + "\n"), std::string::npos) << "the queue's first entry\n" << texts;
    h->click(inPanel({"save preset ##newPresets"}));
    texts = panelharness::drawnTexts(*h, root.path() / "drawn.txt");
    EXPECT_NE(texts.find("Current Preset = " + name + "\n"), std::string::npos) << texts;
    h->click(inSave({"exit ##newPresets"}));
    h->click(inPanel({"load preset ##newPresets"}));
    h->click(inLoad({"choose directory ##buttonLoad"}));
    h->click(inLoad({"popup:choose load directory ##newPresetsLoad", "#2", "same"}));
    EXPECT_EQ(panel::loadDir, 2);
    h->click(inLoad({"choose directory ##buttonLoad"}));
    h->click(inLoad({"popup:choose load directory ##newPresetsLoad", "#1", "same"}));
    EXPECT_EQ(panel::loadDir, 1);
}

TEST_F(PresetBar, ResetAllResetsTheControlState) {
    // Sets one adjust value and one switch away from their defaults, so the reset's effect is
    // visible on both kinds of state.
    app.ch1Adjust.values[2] = 0.75f;
    app.fb1HFlip = true;
    h->click(inPanel({"reset all"}));
    EXPECT_EQ(app.ch1Adjust.values[2], 0.0f);
    EXPECT_FALSE(app.fb1HFlip);
}

}  // namespace
