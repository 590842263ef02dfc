/*
 * Tests how GuiApp stores start-up settings as JSON files under initFiles and reads them back,
 * judged by disk contents and captured console lines. Each test makes a fresh
 * testsupport::TempDataRoot, writes files into it, builds a GuiApp with a kit::ConsoleCapture,
 * then calls indexInitFiles before any load, save or default lookup. Indexing fills
 * initSettingNames, and both loadDefaultInitSettings and the mark clearing of saveInitSettings
 * walk that list, so a listing that is stale or skipped changes what those calls do. The helpers
 * settings, marked, stateOf and treeOf build documents and take snapshots of the disk, so a test
 * can show that a refused save changed nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "FileNodes.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "storage/InitSettings.h"
#include "support/TestSupport.h"
#include "support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Builds a compact four-member document. The mark is spliced in raw, so callers pass JSON literal
// text such as "true", "1", "null" or "\"true\"". For example, settings("true", 2, 1, 5) gives
// {"load on default":true,"input2 device
// id":2,"currentPresetDirectoryIndex":1,"currentPresetIndex":5}. Tests also compare a file byte
// for byte with this text to prove it was never rewritten.
std::string settings(const std::string& mark, int input2Device = 0, int dir = 0, int slot = 0) {
    return "{\"load on default\":" + mark + ",\"input2 device id\":" + std::to_string(input2Device) +
           ",\"currentPresetDirectoryIndex\":" + std::to_string(dir) +
           ",\"currentPresetIndex\":" + std::to_string(slot) + "}";
}

// Parses the whole file and compares its "load on default" member with boolean true. parse throws
// on malformed text and at throws when the member is absent, so call this only on files that hold
// a readable mark.
bool marked(const testsupport::TempDataRoot& root, const std::string& name) {
    auto doc = nlohmann::json::parse(root.read("initFiles/" + name + ".json"));
    return doc.at("load on default") == true;
}

// Nine top-level .json names compete for eight slots. In natural order "9" sorts before "10" and
// digits sort before letters, so "my.set" comes ninth and is the one dropped.
TEST(InitFiles, ListingKeepsEightInNaturalOrder) {
    testsupport::TempDataRoot root;
    for (const char* n : {"b", "a", "10", "9", "my.set", "c", "d", "e", "f"}) root.write(std::string("initFiles/") + n + ".json", "{}");
    // Neither a file without the .json ending nor a file in the backup subfolder is listed.
    root.write("initFiles/readme.txt", "{}");
    root.write("initFiles/backup/abackup.json", "{}");
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    EXPECT_EQ(gui.initSettingNames, (std::array<std::string, 8>{"9", "10", "a", "b", "c", "d", "e", "f"}));
    // initSettingItems is filled alongside initSettingNames and holds the same eight entries.
    EXPECT_EQ(gui.initSettingItems, gui.initSettingNames);
    EXPECT_TRUE(console.contains("successfully loaded init 9.json into buffer"));
    EXPECT_TRUE(console.contains("successfully removed directory name and .json from 9"));
    EXPECT_TRUE(console.contains("successfully converted initFiles/9.json into c_string"));
    // The cap message and the line naming the dropped file both come from the one indexing pass.
    EXPECT_TRUE(console.contains("CAN ONLY HAVE 8 init settings!"));
    EXPECT_TRUE(console.contains("my.set.json was not loaded"));
}

// With only two files, the six slots left over hold the placeholder "blah blah". Only the last
// ".json" is stripped, so "my.set.json" is listed as "my.set", and the bare ".json" file sorts
// ahead of it.
TEST(InitFiles, FewFilesLeavePlaceholdersAndDotsStayInTheName) {
    testsupport::TempDataRoot root;
    root.write("initFiles/my.set.json", settings("false", 4));
    root.write("initFiles/.json", "{}");
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    EXPECT_EQ(gui.initSettingNames, (std::array<std::string, 8>{"", "my.set", "blah blah", "blah blah", "blah blah",
                                                                "blah blah", "blah blah", "blah blah"}));
    // Loading by the listed name finds the file and applies its input2 device id of 4.
    EXPECT_TRUE(gui.loadInitSettings("my.set"));
    EXPECT_EQ(gui.input2DeviceId, 4);
}

// Each mark text gets its own root and GuiApp, so nothing carries over between cases. Only the
// JSON boolean true makes the file the default: the number 1, false, null and the string "true"
// all leave the device id at its default.
TEST(InitFiles, OnlyABooleanTrueMarksAFile) {
    struct Case {
        const char* mark;
        bool applied;
    };
    for (Case c : {Case{"true", true}, Case{"1", false}, Case{"false", false}, Case{"null", false},
                   Case{"\"true\"", false}}) {
        testsupport::TempDataRoot root;
        root.write("initFiles/only.json", settings(c.mark, 7));
        GuiApp gui;
        kit::ConsoleCapture console;
        gui.indexInitFiles();
        gui.loadDefaultInitSettings();
        EXPECT_EQ(gui.input2DeviceId == 7, c.applied) << c.mark;
        // The "is default" line is logged only when the file is actually applied.
        EXPECT_EQ(console.contains("only is default"), c.applied) << c.mark;
    }
}

// Both b and c are marked, and the first marked file in listing order wins. Its directory index 1
// and slot 5 then pick the preset that is loaded with it.
TEST(InitFiles, LaunchAppliesTheFirstMarkedFileThenItsPreset) {
    testsupport::TempDataRoot root;
    root.write("initFiles/a.json", settings("false", 1));
    root.write("initFiles/b.json", settings("true", 2, 1, 5));
    root.write("initFiles/c.json", settings("true", 3));
    // Creating p0 puts p1 at directory index 1, once preset indexing sorts the folders.
    root.write("presets/p0/x.json", "{}");
    root.write("presets/p1/slot_5_five.json", "{\"slot\":5,\"NAME\":\"five\",\"MACROS\":{\"macroData\":[0.5]}}");
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    // Preset folders and names are indexed before the default is applied, so the directory and
    // slot numbers from b.json resolve to a real file.
    gui.indexPresetDirectories();
    gui.reindexAllPresetNames();
    // These request flags are cleared first, so the assertions below show that applying the
    // default raises them.
    gui.input1ChangeRequest = 0;
    gui.processingSizeChangeRequest = false;
    gui.appWindowReshapeRequest = false;
    gui.loadDefaultInitSettings();
    EXPECT_EQ(gui.input2DeviceId, 2);
    EXPECT_EQ(gui.defaultInitName, "b");
    EXPECT_EQ(gui.currentPresetDirectoryIndex, 1);
    EXPECT_EQ(gui.currentPresetIndex, 5);
    EXPECT_EQ(gui.input1ChangeRequest, 1);
    EXPECT_TRUE(gui.processingSizeChangeRequest);
    EXPECT_TRUE(gui.appWindowReshapeRequest);
    // The value 0.5 comes from the preset's MACROS.macroData, which proves the preset file was
    // read and not just named.
    EXPECT_EQ(gui.macroData[0], 0.5f);
    EXPECT_TRUE(console.contains("b is default"));
    EXPECT_TRUE(console.contains("loading from presets/p1/slot_5_five.json, directory no: 1, slot no : 5"));
    EXPECT_FALSE(console.contains("c is default"));
}

// With no files at all, every one of the eight placeholder slots is tried and reported missing.
// The preset falls back to the dummy directory name and the "no preset found" slot name, and no
// default name is set.
TEST(InitFiles, EmptyDataFolderReportsEveryPlaceholderAndTheMissingPreset) {
    testsupport::TempDataRoot root;
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    gui.indexPresetDirectories();
    gui.reindexAllPresetNames();
    gui.loadDefaultInitSettings();
    int missing = 0;
    // A bool adds as 0 or 1, so this counts exact matching lines.
    for (const auto& l : console.lines()) missing += l == "initFiles/blah blah.jsondoesn't seem to exist";
    EXPECT_EQ(missing, 8);
    EXPECT_TRUE(console.contains(
        "loading from presets/dummy name/slot_0_no preset found.json, directory no: 0, slot no : 0"));
    EXPECT_TRUE(console.contains("presets/dummy name/slot_0_no preset found.jsondoesn't seem to exist"));
    EXPECT_EQ(gui.defaultInitName, "");
}

// A default save clears the mark only in readable listed files that come before the saved name
// (here a). Files after it (e) keep their mark. Unreadable or non-object files are left byte for
// byte, and no file is ever created for a placeholder slot.
TEST(InitFiles, SavingAsDefaultClearsOnlyTheFilesBeforeIt) {
    testsupport::TempDataRoot root;
    for (const char* n : {"a", "b", "c", "d", "e"}) root.write(std::string("initFiles/") + n + ".json", settings("true"));
    root.write("initFiles/b.json", "{\"load on default\":true,");   // malformed: never overwritten
    root.write("initFiles/c.json", "[true]");                       // no object: never overwritten
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    // This device id is what the saved file d records.
    gui.input2DeviceId = 6;
    ASSERT_TRUE(gui.saveInitSettings("d", true));
    EXPECT_FALSE(marked(root, "a"));
    EXPECT_EQ(root.read("initFiles/b.json"), "{\"load on default\":true,");
    EXPECT_EQ(root.read("initFiles/c.json"), "[true]");
    EXPECT_TRUE(marked(root, "d"));
    EXPECT_TRUE(marked(root, "e"));
    EXPECT_EQ(gui.defaultInitName, "d");
    // Every other member of a cleared file is kept.
    EXPECT_EQ(nlohmann::json::parse(root.read("initFiles/a.json")).at("currentPresetIndex"), 0);
    // The placeholder slots are skipped during clearing instead of being written as files.
    EXPECT_FALSE(fs::exists(root.path() / "initFiles/blah blah.json"));

    // A name not in the list clears every listed file that can be read.
    ASSERT_TRUE(gui.saveInitSettings("new", true));
    EXPECT_FALSE(marked(root, "d"));
    EXPECT_FALSE(marked(root, "e"));
    EXPECT_TRUE(marked(root, "new"));

    // Without the mark nothing else changes.
    gui.indexInitFiles();
    // A save without the mark neither clears other marks nor moves defaultInitName.
    ASSERT_TRUE(gui.saveInitSettings("a", false));
    EXPECT_TRUE(marked(root, "new"));
    EXPECT_EQ(gui.defaultInitName, "new");
}

// On a case-sensitive disk two spellings that read alike once case is
// folded are two files: saving one as the default clears the mark of the
// other, listed before it, and the next launch applies the saved one.
TEST(InitFiles, SavingAsDefaultClearsTheMarkOfAnotherSpelling) {
    // In each pair the uppercase spelling sorts first by bytes, so it is listed before the saved
    // spelling and its mark gets cleared. The ASSERTs below confirm that order.
    for (const auto& [listed, saved] : {std::pair{"A", "a"}, std::pair{"ΦΩΣ", "φως"}}) {
        SCOPED_TRACE(std::string(listed) + " then " + saved);
        testsupport::TempDataRoot root;
        root.write(std::string("initFiles/") + listed + ".json", settings("true", 7));
        root.write(std::string("initFiles/") + saved + ".json", settings("false", 9));
        GuiApp gui;
        kit::ConsoleCapture console;
        gui.indexInitFiles();
        ASSERT_EQ(gui.initSettingNames[0], listed);
        ASSERT_EQ(gui.initSettingNames[1], saved);
        // The device id 4 written with the saved spelling is what the next launch must apply.
        gui.input2DeviceId = 4;
        ASSERT_TRUE(gui.saveInitSettings(saved, true));
        EXPECT_FALSE(marked(root, listed)) << console.text();
        EXPECT_TRUE(marked(root, saved));
        const auto other = nlohmann::json::parse(root.read(std::string("initFiles/") + listed + ".json"));
        EXPECT_EQ(other.at("input2 device id"), 7) << "the other spelling is still its own file";

        // A fresh GuiApp that indexes and applies the default plays the part of the next launch.
        GuiApp next;
        next.indexInitFiles();
        next.loadDefaultInitSettings();
        EXPECT_EQ(next.input2DeviceId, 4);
        EXPECT_EQ(next.defaultInitName, saved);
    }
}

// The new file cannot be written, so the save fails. The earlier mark on a, which is listed before
// b, must survive, because clearing it would leave the next launch with no default.
TEST(InitFiles, AFailedDefaultSaveLeavesEveryMarkWhereItWas) {
    testsupport::TempDataRoot root;
    root.write("initFiles/a.json", settings("true"));
    root.write("initFiles/c.json", settings("false"));
    // A folder where the new file should go: its write fails.
    fs::create_directories(root.path() / "initFiles/b.json/inside");
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    // Set by hand because this test never calls loadDefaultInitSettings.
    gui.defaultInitName = "a";
    EXPECT_FALSE(gui.saveInitSettings("b", true));
    EXPECT_TRUE(console.contains("Error saving json to initFiles/b.json"));
    EXPECT_TRUE(marked(root, "a")) << "the default of the next launch is kept";
    EXPECT_EQ(root.read("initFiles/c.json"), settings("false"));
    EXPECT_EQ(gui.defaultInitName, "a");
}

// The dialog save takes the chosen name, the new name, whether to mark it, and whether this is a
// rename. After each call defaultInitName must match what a fresh launch would pick.
TEST(InitFiles, AfterEveryDialogSaveTheDefaultNameIsTheFileTheNextLaunchApplies) {
    testsupport::TempDataRoot root;
    root.write("initFiles/a.json", settings("false"));
    root.write("initFiles/live.json", settings("true"));
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    gui.loadDefaultInitSettings();
    ASSERT_EQ(gui.defaultInitName, "live");

    // Saving another file without the mark keeps the default.
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("a", "a", false, false));
    EXPECT_EQ(gui.defaultInitName, "live");
    // Saving the default file without the mark leaves no file marked.
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("live", "live", false, false));
    EXPECT_FALSE(marked(root, "live"));
    EXPECT_EQ(gui.defaultInitName, "");
    // A rename of a marked file carries the mark to the new name.
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("live", "stage", true, true));
    EXPECT_EQ(gui.defaultInitName, "stage");
    // ... and a rename without it leaves none.
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("stage", "show", false, true));
    EXPECT_EQ(gui.defaultInitName, "");

    // A marked file beyond the eighth is never applied at launch.
    for (const char* n : {"b", "c", "d", "e", "f", "g"}) root.write(std::string("initFiles/") + n + ".json", "{}");
    gui.indexInitFiles();
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("blah blah", "zz", true, false));
    EXPECT_TRUE(marked(root, "zz"));
    EXPECT_EQ(gui.defaultInitName, "");
}

// A fresh GuiApp supplies the window size defaults of 640 by 480. The written object has its keys
// in sorted order and 24 members. A MIDI name that contains quotes survives the round trip through
// a second GuiApp.
TEST(InitFiles, WrittenDocumentAndItsRoundTrip) {
    testsupport::TempDataRoot root;
    GuiApp gui;
    gui.input1DeviceId = 1;
    gui.input2DeviceId = 2;
    gui.appXPosition = -1280;
    gui.guiScale = 2;
    gui.selectedMidiDeviceName = "Knobs \"8\"";
    gui.currentPresetDirectoryIndex = 2;
    gui.currentPresetIndex = 127;
    // Queue entry i holds directory i % 3 (0, 1, 2, 0, ...) and slot 100 + i, so each pair is
    // distinct.
    for (int i = 0; i < 8; ++i) gui.presetQueue[static_cast<std::size_t>(i)] = {i % 3, 100 + i};
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    ASSERT_TRUE(gui.saveInitSettings("live", false));
    const std::string text = root.read("initFiles/live.json");
    EXPECT_EQ(text.rfind("{\"app height\":480,\"app width\":640,\"app x position\":-1280,", 0), 0u) << text;
    // Each preset queue entry is written as an object with "first" and "second" members.
    EXPECT_NE(text.find("\"load on default\":false,\"preset queue\":[{\"first\":0,\"second\":100},"),
              std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(text).size(), 24u);

    GuiApp other;
    ASSERT_TRUE(other.loadInitSettings("live"));
    EXPECT_EQ(other.input2DeviceId, 2);
    EXPECT_EQ(other.appXPosition, -1280);
    EXPECT_EQ(other.selectedMidiDeviceName, "Knobs \"8\"");
    EXPECT_EQ(other.currentPresetIndex, 127);
    EXPECT_EQ(other.presetQueue, gui.presetQueue);
}

// The loader takes members one at a time. 2.9 is accepted as 2. Members of the wrong type (the
// string "3", the boolean guiScale, the numeric name) are skipped and keep their defaults. A queue
// entry whose first is null becomes {0, 0}. None of this adds any error line.
TEST(InitFiles, LoaderSkipsBadMembersAndRefusesNonObjects) {
    testsupport::TempDataRoot root;
    root.write("initFiles/odd.json",
               "{\"input1 device id\":2.9,\"input2 device id\":\"3\",\"guiScale\":true,"
               "\"selectedMidiDeviceName\":5,\"preset queue\":[{\"first\":1,\"second\":2},{\"first\":null}]}");
    root.write("initFiles/list.json", "[1,2]");
    GuiApp gui;
    kit::ConsoleCapture console;
    ASSERT_TRUE(gui.loadInitSettings("odd"));
    EXPECT_EQ(gui.input1DeviceId, 2);
    EXPECT_EQ(gui.input2DeviceId, 0);
    EXPECT_EQ(gui.guiScale, 1);
    EXPECT_EQ(gui.selectedMidiDeviceName, "default midi device name");
    EXPECT_EQ(gui.presetQueue[0], (std::pair<int, int>{1, 2}));
    EXPECT_EQ(gui.presetQueue[1], (std::pair<int, int>{0, 0}));
    EXPECT_EQ(console.lines().size(), 1u) << console.text();

    // A file that is not a JSON object, or is missing, makes the load return false with one line
    // each. input1ChangeRequest stays 0, so nothing is requested for those files.
    console.clear();
    gui.input1ChangeRequest = 0;
    EXPECT_FALSE(gui.loadInitSettings("list"));
    EXPECT_FALSE(gui.loadInitSettings("absent"));
    EXPECT_EQ(gui.input1ChangeRequest, 0);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"initFiles/list.json holds no settings object, nothing loaded from it",
                                                         "initFiles/absent.jsondoesn't seem to exist"}));
}

TEST(InitFiles, RefusedNamesAndTheDialogSequence) {
    testsupport::TempDataRoot root;
    root.write("initFiles/live.json", settings("false", 9));
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexInitFiles();
    // name + "backup.json" holds at most 255 bytes.
    for (const std::string& bad : {std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3),
                                   std::string(245, 'n'), std::string(1 << 20, 'n')}) {
        console.clear();
        EXPECT_FALSE(gui.saveInitSettings(bad, true));
        ASSERT_EQ(console.lines().size(), 1u);
        // Even the one-MiB name yields a line under 300 characters, so the name must be shortened
        // in the message.
        EXPECT_LT(console.lines()[0].size(), 300u);
    }
    // A refused default save touches no mark and sets no default name.
    EXPECT_EQ(gui.defaultInitName, "");
    EXPECT_EQ(root.read("initFiles/live.json"), settings("false", 9));
    console.clear();
    // 244 + 11 = 255 bytes, the longest name whose backup name still fits.
    EXPECT_TRUE(gui.saveInitSettings(std::string(244, 'n'), false)) << console.text();
    EXPECT_TRUE(fs::exists(root.path() / "initFiles" / (std::string(244, 'n') + ".json")));
    fs::remove(root.path() / "initFiles" / (std::string(244, 'n') + ".json"));

    // A backup goes in initFiles/backup with "backup" appended to the name.
    EXPECT_EQ(GuiApp::initSettingsBackupPath("live"), "initFiles/backup/livebackup.json");
    // A refused rename keeps the chosen file beside its fresh backup.
    EXPECT_FALSE(gui.saveInitSettingsFromDialog("live", "st/age", false, true));
    EXPECT_TRUE(fs::exists(root.path() / "initFiles/live.json"));
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), settings("false", 9));
    // A confirmed rename moves the file once the new one is written.
    gui.input2DeviceId = 1;
    // The new name gets the current device id of 1, and the old file is gone.
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("live", "stage", false, true));
    EXPECT_FALSE(fs::exists(root.path() / "initFiles/live.json"));
    EXPECT_EQ(nlohmann::json::parse(root.read("initFiles/stage.json")).at("input2 device id"), 1);
    // The same name: saved in place and kept.
    EXPECT_TRUE(gui.saveInitSettingsFromDialog("stage", "stage", true, true));
    EXPECT_TRUE(marked(root, "stage"));
    EXPECT_TRUE(fs::exists(root.path() / "initFiles/backup/stagebackup.json"));
}

// The dialog backs a file up as name + "backup.json": a name is usable only
// when that name fits in 255 bytes too. Longer names are refused by the
// writer with one line and not listed when such a file lies in the folder.
TEST(InitFiles, ANameIsUsableOnlyWhenItsBackupNameFits) {
    // Only 244 bytes is usable. From 245 bytes on, name + "backup.json" passes 255.
    const struct {
        std::size_t bytes;
        bool usable;
    } cases[] = {{244, true},  {245, false}, {246, false}, {247, false},
                 {248, false}, {249, false}, {250, false}, {251, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        testsupport::TempDataRoot root;
        const std::string name(c.bytes, 'n');
        root.write("initFiles/live.json", settings("false", 3));
        GuiApp gui;
        kit::ConsoleCapture console;
        gui.indexInitFiles();
        // Output from indexing is cleared, so the assertion below counts only the refusal line.
        console.clear();
        EXPECT_EQ(gui.saveInitSettings(name, true), c.usable);
        if (!c.usable) {
            ASSERT_EQ(console.lines().size(), 1u) << console.text();
            EXPECT_NE(console.lines()[0].find("refused to save start-up settings"), std::string::npos);
            EXPECT_LT(console.lines()[0].size(), 300u) << "a long name is shown cut";
            EXPECT_EQ(root.read("initFiles/live.json"), settings("false", 3)) << "its mark stays";
        }
        std::error_code ec;  // a name past 255 bytes cannot even be looked up
        // The error_code overload reports failure through ec instead of throwing. An over-long
        // path then simply reads as absent.
        EXPECT_EQ(fs::exists(root.path() / "initFiles" / (name + ".json"), ec), c.usable);

        // A file of that name put there by other means (it can exist up to
        // 250 bytes) is listed only when usable.
        if (c.bytes + 5 > 255) continue;
        root.write("initFiles/" + name + ".json", settings("true", 7));
        console.clear();
        gui.indexInitFiles();
        // "live" sorts before any run of 'n', so the long name, if listed, takes slot 1.
        EXPECT_EQ(gui.initSettingNames[0], "live");
        EXPECT_EQ(gui.initSettingNames[1], c.usable ? name : std::string("blah blah"));
        EXPECT_EQ(console.contains(" is not listed: the file name of its backup would be"), !c.usable)
            << console.text();
        if (c.usable) {
            // The longest usable name backs up and renames like any other.
            EXPECT_TRUE(gui.saveInitSettingsFromDialog(name, "short", false, true)) << console.text();
            EXPECT_EQ(root.read(GuiApp::initSettingsBackupPath(name)), settings("true", 7));
            EXPECT_FALSE(fs::exists(root.path() / "initFiles" / (name + ".json")));
        } else {
            // Never applied at launch although it carries the mark.
            gui.loadDefaultInitSettings();
            // The file carries the mark and device id 7, yet because it is not listed the device
            // id stays at 0.
            EXPECT_EQ(gui.input2DeviceId, 0);
        }
    }
}

// What sits at `p`, to tell that nothing changed: a small file's contents,
// else its type and size (a FIFO is never opened, a large file never read).
std::string stateOf(const fs::path& p) {
    // lstat does not follow links, so a link is described by its own type and size. A path that
    // lstat cannot reach reads as "nothing".
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "nothing";
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The S_IFMT bits keep the file type and drop the permission bits.
    return "type " + std::to_string(st.st_mode & S_IFMT) + ", " + std::to_string(st.st_size) + " bytes";
}

// A chosen file that cannot be backed up is never overwritten or renamed:
// the save stops before anything changes, with one line that says why.
TEST(InitFiles, ADialogSaveWhoseBackupFailsChangesNothing) {
    const struct {
        const char* what;
        // These cases rely on permission bits and are run through runUnprivileged, where those
        // bits are enforced.
        bool asUser;  // the case needs permissions to apply
        void (*prepare)(const testsupport::TempDataRoot&);
        const char* cause;  // in the line's parentheses
    } cases[] = {
        {"the backup folder is a file", false,
         [](const testsupport::TempDataRoot& r) { r.write("initFiles/backup", "a file"); }, ""},
        {"the backup folder may not be written", true,
         [](const testsupport::TempDataRoot& r) {
             fs::create_directories(r.path() / "initFiles/backup");
             r.write("initFiles/backup/livebackup.json", "older backup");
             // Read and execute only: nothing can be created in the folder, and the old backup in
             // it cannot be replaced.
             fs::permissions(r.path() / "initFiles/backup", fs::perms::owner_read | fs::perms::owner_exec);
         },
         ""},
        {"the old backup may not be written", true,
         [](const testsupport::TempDataRoot& r) {
             r.write("initFiles/backup/livebackup.json", "older backup");
             // The old backup exists but cannot be overwritten.
             fs::permissions(r.path() / "initFiles/backup/livebackup.json", fs::perms::owner_read);
         },
         ""},
        // Listed while small, it grew past the read limit before the save.
        {"the chosen file grew past the read limit", false,
         [](const testsupport::TempDataRoot& r) {
             // The file starts with valid settings but is made sparse at kLimit + 1 bytes, one
             // past the limit the reported cause names.
             filenodes::makeSparse(r.path() / "initFiles/live.json", settings("true", 9), filenodes::kLimit + 1);
         },
         "(it is 16777217 bytes, more than the 16777216 bytes a file read whole may hold)"},
        // Opening it to read would wait for a writer that never comes.
        {"a FIFO took the chosen file's place", false,
         [](const testsupport::TempDataRoot& r) {
             fs::remove(r.path() / "initFiles/live.json");
             filenodes::makeFifo(r.path() / "initFiles/live.json");
         },
         "(it is a FIFO, not a regular file)"},
        {"the chosen file is a loop of links", false,
         [](const testsupport::TempDataRoot& r) {
             fs::remove(r.path() / "initFiles/live.json");
             // The two links point at each other, so resolving either one fails. The cause is the
             // end of the system's message for that error.
             fs::create_symlink("loop.json", r.path() / "initFiles/live.json");
             fs::create_symlink("live.json", r.path() / "initFiles/loop.json");
         },
         "Too many levels of symbolic links)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDataRoot root;
        root.write("initFiles/live.json", settings("true", 9));
        root.write("initFiles/other.json", settings("false", 4));
        c.prepare(root);
        // stage.json is watched too, so a rename that creates it counts as a change.
        const fs::path watched[] = {root.path() / "initFiles/live.json", root.path() / "initFiles/other.json",
                                    root.path() / "initFiles/backup/livebackup.json",
                                    root.path() / "initFiles/stage.json"};
        std::vector<std::string> before;
        for (const fs::path& p : watched) before.push_back(stateOf(p));
        // Both an in-place save and a rename must fail with exactly one line that starts with the
        // fixed prefix and holds the case's cause. No watched path may change, and defaultInitName
        // must stay "live".
        const auto check = [&] {
            GuiApp gui;
            kit::ConsoleCapture console;
            gui.indexInitFiles();
            gui.defaultInitName = "live";
            gui.input2DeviceId = 1;
            for (bool rename : {false, true}) {
                console.clear();
                EXPECT_FALSE(gui.saveInitSettingsFromDialog("live", rename ? "stage" : "live", false, rename));
                ASSERT_EQ(console.lines().size(), 1u) << console.text();
                EXPECT_EQ(console.lines()[0].rfind("start-up settings not saved, nothing changed: the backup of "
                                                   "initFiles/live.json to initFiles/backup/livebackup.json failed",
                                                   0),
                          0u)
                    << console.lines()[0];
                EXPECT_NE(console.lines()[0].find(c.cause), std::string::npos) << console.lines()[0];
                for (std::size_t i = 0; i < std::size(watched); ++i)
                    EXPECT_EQ(stateOf(watched[i]), before[i]) << watched[i];
                EXPECT_EQ(gui.defaultInitName, "live");
            }
        };
        if (c.asUser)
            testsupport::runUnprivileged(check, {root.path()});
        else
            check();
        std::error_code ec;
        // Write permission is restored so TempDataRoot can remove the tree. The error_code form
        // keeps this from throwing when the folder is missing or is a file.
        fs::permissions(root.path() / "initFiles/backup", fs::perms::owner_all, ec);  // so it can be cleaned up
    }
}

// Every entry under `folder`, links as links: what each holds, or where it leads.
std::vector<std::string> treeOf(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // Without follow_directory_symlink the iterator does not descend through links. Any error ends
    // the walk quietly.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(folder);
        if (it->is_symlink())
            out.push_back(relative.string() + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_directory())
            out.push_back(relative.string() + "/");
        else
            out.push_back(relative.string() + ": " + stateOf(it->path()));
    }
    // Sorting makes two snapshots comparable whatever order the directory yields entries in.
    std::sort(out.begin(), out.end());
    return out;
}

// The backup is the one copy of the chosen file's last settings that a save
// keeps. A link planted under the new name, the chosen name or the backup's
// own name can make the save write over the backup, or make the backup land
// on the file that the save replaces: such a save is refused with one line
// before anything is backed up, written or removed.
TEST(InitFiles, ADialogSaveThatWouldLoseTheBackupChangesNothing) {
    const struct {
        const char* what;
        // Each case plants links so that the write target, the chosen file and the backup path can
        // lead to the same file.
        const char* target;  // the chosen file is always "live"
        void (*plant)(const fs::path& initFiles);
        const char* problem;  // after "start-up settings not saved, nothing changed: "
    } cases[] = {
        {"the new name links to the backup", "stage",
         [](const fs::path& d) { fs::create_symlink("backup/livebackup.json", d / "stage.json"); },
         "the save to initFiles/stage.json would write over the backup initFiles/backup/livebackup.json (the two "
         "names lead to one file)"},
        {"the new name links to the backup before there is one", "stage",
         [](const fs::path& d) {
             // With the backup folder removed the link dangles. The overlap must be caught even
             // though the backup does not exist yet.
             fs::remove_all(d / "backup");
             fs::create_symlink("backup/livebackup.json", d / "stage.json");
         },
         "the save to initFiles/stage.json would write over the backup initFiles/backup/livebackup.json (the two "
         "names lead to one file)"},
        {"the chosen file is a link to its own backup, saved in place", "live",
         [](const fs::path& d) {
             // The live data now sits in the backup's place, and live.json only links to it.
             fs::rename(d / "live.json", d / "backup/livebackup.json");
             fs::create_symlink("backup/livebackup.json", d / "live.json");
         },
         "the save to initFiles/live.json would write over the backup initFiles/backup/livebackup.json (the two "
         "names lead to one file)"},
        {"the backup links to the new name", "stage",
         [](const fs::path& d) {
             fs::remove(d / "backup/livebackup.json");
             // The link is relative to the backup folder, so it leads to initFiles/stage.json.
             fs::create_symlink("../stage.json", d / "backup/livebackup.json");
         },
         "the save to initFiles/stage.json would write over the backup initFiles/backup/livebackup.json (the two "
         "names lead to one file)"},
        {"the backup links to the chosen file", "stage",
         [](const fs::path& d) {
             fs::remove(d / "backup/livebackup.json");
             fs::create_symlink("../live.json", d / "backup/livebackup.json");
         },
         "the backup initFiles/backup/livebackup.json leads to initFiles/live.json itself, so it would keep nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDataRoot root;
        root.write("initFiles/live.json", settings("true", 9));
        root.write("initFiles/backup/livebackup.json", settings("false", 2));
        const fs::path initFiles = root.path() / "initFiles";
        c.plant(initFiles);
        const std::vector<std::string> before = treeOf(initFiles);
        GuiApp gui;
        kit::ConsoleCapture console;
        gui.indexInitFiles();
        gui.defaultInitName = "live";
        gui.input2DeviceId = 1;
        console.clear();
        const bool rename = std::string(c.target) != "live";
        // The free function in storage reports the refusal as DialogSave::NotBackedUp, which the
        // GuiApp wrapper shows only as false.
        EXPECT_EQ(storage::saveInitSettingsFromDialog(gui, "live", c.target, true, rename),
                  storage::DialogSave::NotBackedUp);
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{std::string("start-up settings not saved, nothing changed: ") + c.problem});
        // The whole tree, links included, must match the snapshot, so nothing was backed up,
        // written or removed.
        EXPECT_EQ(treeOf(initFiles), before);
        EXPECT_EQ(gui.defaultInitName, "live");
    }
}

// A rename replaces the chosen file only when the user may write it, as a
// save in place does: otherwise nothing is written, backed up or removed.
TEST(InitFiles, ARenameKeepsAChosenFileTheUserMayNotWrite) {
    testsupport::TempDataRoot root;
    root.write("initFiles/live.json", settings("false", 9));
    // Read-only for owner and group. Once privileges are dropped, the user cannot write the file.
    fs::permissions(root.path() / "initFiles/live.json", fs::perms::owner_read | fs::perms::group_read);
    testsupport::runUnprivileged(
        [&] {
            GuiApp gui;
            kit::ConsoleCapture console;
            gui.indexInitFiles();
            gui.input2DeviceId = 1;
            // In place it is refused by the writer...
            EXPECT_FALSE(gui.saveInitSettingsFromDialog("live", "live", false, false));
            EXPECT_EQ(root.read("initFiles/live.json"), settings("false", 9));
            // ... and so is a rename, before anything is written.
            console.clear();
            EXPECT_FALSE(gui.saveInitSettingsFromDialog("live", "stage", false, true));
            EXPECT_EQ(root.read("initFiles/live.json"), settings("false", 9));
            EXPECT_FALSE(fs::exists(root.path() / "initFiles/stage.json"));
            // The rename is refused with this single line before stage.json is created or
            // live.json is backed up.
            EXPECT_EQ(console.lines(),
                      std::vector<std::string>{
                          "refused to save over initFiles/live.json: the user may not write it, so it is kept as it is"});
            // Indexing was unaffected: live.json is the only file, so slot 1 holds the
            // placeholder.
            EXPECT_EQ(gui.initSettingNames[0], "live");
            EXPECT_EQ(gui.initSettingNames[1], "blah blah");
        },
        {root.path()});
}

}  // namespace
