// GuiApp::mergePresets on a temporary data folder: the files it writes and
// removes, the name table it refreshes, and every way it refuses to start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"
#include "support/Unprivileged.h"

using nlohmann::json;

namespace {

// Each test gets its own temporary data folder, console capture and GuiApp; root is declared
// first, so it is built before app and destroyed after it.
struct MergePresets : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;

    void SetUp() override {
        // The three folders exist before indexPresetDirectories runs, and the tests address them
        // as directories 0, 1 and 2: dirA, dirB and dirC.
        for (const char* d : {"presets/dirA", "presets/dirB", "presets/dirC"})
            std::filesystem::create_directories(root.path() / d);
        app.indexPresetDirectories();
        // dirA slot 1 "alpha", dirB slot 2 "beta", dirB slot 4 "delta".
        save(0, 1, "alpha", 0.25f, 1, 0.5f);
        save(1, 2, "beta", 0.5f, 3, -0.5f);
        save(1, 4, "delta", -0.75f, 0, 0.75f);
        // The name table is rebuilt after the saves so the ASSERT below sees beta in directory 1,
        // slot 2; slots with no file hold the placeholder "no preset found".
        app.reindexAllPresetNames();
        ASSERT_EQ(app.presetNameTable[1][2], "beta");
        // The live state the merge must leave alone.
        app.ch1Adjust.values[0] = 0.125f;
        app.fb1DelayTime = 7;
        app.macroData[3] = -0.25f;
        app.currentPresetDirectoryIndex = 1;
        app.currentPresetIndex = 4;
        console.clear();
    }

    void save(int d, int s, const std::string& name, float value, int delay, float macro) {
        // Every group's 16 values are filled through the table's pointer-to-member, so one number
        // stands for the whole preset: alpha 0.25, beta 0.5, delta -0.75.
        for (const GroupInfo& g : kGroups) std::fill_n((app.*(g.member)).values, 16, value);
        app.fb1DelayTime = delay;
        // ch1HMirror is on only when delay exceeds 2, which among the three presets is beta alone
        // (delay 3).
        app.ch1HMirror = delay > 2;
        std::fill_n(app.macroData, 16, macro);
        ASSERT_TRUE(app.savePreset(d, s, name));
    }

    // Maps each regular file's path, relative to the root, to its content; comparing two such maps
    // shows whether any file was written, added or removed.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
            if (e.is_regular_file())
                out[std::filesystem::relative(e.path(), root.path()).string()] =
                    root.read(std::filesystem::relative(e.path(), root.path()).string());
        return out;
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(root.path() / relative); }
    json readJson(const std::string& relative) const { return json::parse(root.read(relative)); }
    std::vector<std::string> lines() const { return console.lines(); }
    // Gives the position of the first line equal to the text, or lines().size() when none is,
    // which hasLine turns into a yes or no.
    std::size_t lineIndex(const std::string& line) const {
        auto l = lines();
        return static_cast<std::size_t>(std::find(l.begin(), l.end(), line) - l.begin());
    }
    bool hasLine(const std::string& line) const { return lineIndex(line) < lines().size(); }
};

TEST_F(MergePresets, WritesTheMergedPresetThenRemovesTheSlotsOldFileAndReindexes) {
    const auto row0 = app.presetNameTable[0];
    const auto row2 = app.presetNameTable[2];
    // The sources are directory 0 slot 1 (alpha) and directory 1 slot 2 (beta), and the target is
    // directory 1 slot 2 under the name gamma; with the last argument 1, the MACROS come from the
    // second source.
    app.mergePresets(0, 1, 1, 2, 1, 2, "gamma", 1);

    EXPECT_TRUE(exists("presets/dirB/slot_2_gamma.json"));
    EXPECT_FALSE(exists("presets/dirB/slot_2_beta.json"));
    EXPECT_TRUE(exists("presets/dirA/slot_1_alpha.json"));

    const json merged = readJson("presets/dirB/slot_2_gamma.json");
    EXPECT_EQ(merged["NAME"], "gamma");
    EXPECT_EQ(merged["slot"], 2);
    // Continuous values add: 0.25 from alpha plus 0.5 from beta gives 0.75.
    EXPECT_EQ(merged["BLOCK_1"]["ch1Adjust"][0].get<double>(), 0.75);
    // This entry reads 3, not a sum of the two sources; beta's merge with itself in a later test
    // gives 3 as well.
    EXPECT_EQ(merged["BLOCK_1"]["b1_extraWhatever"][0], 3);
    EXPECT_EQ(merged["BLOCK_1"]["ch1AdjustDiscrete"][1], true);
    EXPECT_EQ(merged["MACROS"]["macroData"][0].get<double>(), -0.5) << "macros of the second preset";

    // Written before the old file goes, then the re-index of the destination.
    const std::size_t saved = lineIndex("saved gamma");
    const std::size_t deleted = lineIndex("deleted presets/dirB/slot_2_beta.json");
    const std::size_t reindex = lineIndex(" RE INDEXING THE PRESETS AFTER SAVING");
    const std::size_t looking = lineIndex("loooking in directory dirB");
    ASSERT_LT(looking, lines().size());
    EXPECT_LT(saved, deleted);
    EXPECT_LT(deleted, reindex);
    EXPECT_LT(reindex, looking);
    // The re-index prints one line per slot right after the directory line, slot j at looking + 1
    // + j: slot 0 at +1, slot 2 at +3 and slot 127 at +128, so all 128 slots are listed.
    EXPECT_EQ(lineIndex("added no preset found to (i , j )  = 1 , 0"), looking + 1);
    EXPECT_EQ(lineIndex("added gamma to (i , j )  = 1 , 2"), looking + 3);
    EXPECT_EQ(lineIndex("added delta to (i , j )  = 1 , 4"), looking + 5);
    EXPECT_EQ(lineIndex("added no preset found to (i , j )  = 1 , 127"), looking + 128);

    EXPECT_EQ(app.presetNameTable[1][2], "gamma");
    // Rows 0 and 2 are compared with copies taken before the merge: only the target directory's
    // row is refreshed.
    EXPECT_EQ(app.presetNameTable[0], row0);
    EXPECT_EQ(app.presetNameTable[2], row2);
    // The live state and the current preset stay as they were.
    EXPECT_EQ(app.ch1Adjust.values[0], 0.125f);
    EXPECT_EQ(app.fb1DelayTime, 7);
    EXPECT_EQ(app.macroData[3], -0.25f);
    EXPECT_EQ(app.currentPresetDirectoryIndex, 1);
    EXPECT_EQ(app.currentPresetIndex, 4);

    // The merged preset loads like any other.
    ASSERT_TRUE(app.loadPresetSlot(1, 2));
    EXPECT_EQ(app.fb2Geo1.values[5], 0.75f);
    EXPECT_EQ(app.fb1DelayTime, 3);
}

TEST_F(MergePresets, AFailedWriteKeepsTheSlotsOldFile) {
    // A folder where the merged file should go: the write cannot replace it.
    std::filesystem::create_directories(root.path() / "presets/dirB/slot_2_gamma.json");
    const std::string before = root.read("presets/dirB/slot_2_beta.json");
    app.mergePresets(0, 1, 1, 2, 1, 2, "gamma", 0);
    EXPECT_EQ(root.read("presets/dirB/slot_2_beta.json"), before);
    EXPECT_FALSE(hasLine("saved gamma"));
    EXPECT_FALSE(hasLine("deleted presets/dirB/slot_2_beta.json"));
    // The failure is reported on the console, and with no re-index the table still names beta.
    EXPECT_TRUE(console.contains("could not be written"));
    EXPECT_EQ(app.presetNameTable[1][2], "beta");
}

// The slot's old file would be removed after the merged one is written: one
// the user may not write refuses the merge before anything is written.
TEST_F(MergePresets, ASlotWhoseOldFileTheUserMayNotWriteIsNotMergedInto) {
    const std::string before = root.read("presets/dirB/slot_2_beta.json");
    // Only read bits are left on beta's file; the merge runs inside runUnprivileged because file
    // mode bits do not stop the superuser.
    std::filesystem::permissions(root.path() / "presets/dirB/slot_2_beta.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    testsupport::runUnprivileged(
        [&] {
            console.clear();
            // The second source is delta (slot 4) this time, so beta's file matters only as the
            // one the merge would remove; the whole refusal is the single console line checked
            // below.
            app.mergePresets(0, 1, 1, 4, 1, 2, "gamma", 0);
            EXPECT_EQ(root.read("presets/dirB/slot_2_beta.json"), before);
            EXPECT_FALSE(exists("presets/dirB/slot_2_gamma.json"));
            EXPECT_EQ(lines(), std::vector<std::string>{"refused to save over presets/dirB/slot_2_beta.json: the "
                                                        "user may not write it, so it is kept as it is"});
            EXPECT_EQ(app.presetNameTable[1][2], "beta");
        },
        {root.path()});
}

TEST_F(MergePresets, UnderTheSlotsOwnNameTheFileIsReplacedInPlace) {
    // Target = second source: both were read before the file is replaced.
    app.mergePresets(1, 2, 1, 2, 1, 2, "beta", 0);
    const json merged = readJson("presets/dirB/slot_2_beta.json");
    EXPECT_EQ(merged["BLOCK_3"]["matrixMix"][0].get<double>(), 1.0) << "0.5 + 0.5";
    EXPECT_EQ(merged["BLOCK_1"]["b1_extraWhatever"][0], 3);
    EXPECT_FALSE(console.contains("is not a file that exists"));
    EXPECT_FALSE(console.contains("deleted ")) << "nothing was removed";
    EXPECT_EQ(app.presetNameTable[1][2], "beta");
}

TEST_F(MergePresets, AnEmptySlotAndAnEmptyName) {
    // No file claims slot 7: without a rename the placeholder becomes the name.
    app.mergePresets(0, 1, 1, 4, 2, 7, app.presetNameTable[2][7], 0);
    EXPECT_TRUE(exists("presets/dirC/slot_7_no preset found.json"));
    EXPECT_EQ(app.presetNameTable[2][7], "no preset found");
    console.clear();
    app.mergePresets(0, 1, 1, 4, 2, 6, "six", 0);
    EXPECT_TRUE(exists("presets/dirC/slot_6_six.json"));
    EXPECT_FALSE(console.contains("deleted ")) << "an empty slot had no file to remove";
    EXPECT_FALSE(console.contains("is not a file that exists"));

    // An empty name still yields a file, slot_5_.json, whose NAME is the empty string.
    app.mergePresets(0, 1, 1, 4, 2, 5, "", 1);
    EXPECT_TRUE(exists("presets/dirC/slot_5_.json"));
    EXPECT_EQ(app.presetNameTable[2][5], "");
    EXPECT_EQ(readJson("presets/dirC/slot_5_.json")["NAME"], "");
}

TEST_F(MergePresets, ANameThatCannotBeAFileNameIsRefusedBeforeAnythingIsRead) {
    // Snapshot of every file, used to show that the refused calls leave the folder unchanged.
    const auto before = files();
    // "slot_2_" + name + ".json" may hold 255 bytes: 243 for the name.
    for (const std::string& name : {std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3),
                                    std::string(244, 'n'), std::string(1 << 20, 'n')}) {
        console.clear();
        // Both sources are empty slots: reading them would print their own lines.
        app.mergePresets(2, 0, 2, 1, 1, 2, name, 0);
        ASSERT_EQ(lines().size(), 1u) << console.text();
        EXPECT_NE(lines()[0].find("refused to merge"), std::string::npos);
        EXPECT_LT(lines()[0].size(), 300u) << "a long name is shown cut";
    }
    EXPECT_TRUE(files() == before) << "a preset file changed";
    EXPECT_EQ(app.presetNameTable[1][2], "beta");
    // The longest name that fits is merged.
    app.mergePresets(0, 1, 1, 4, 1, 2, std::string(243, 'n'), 0);
    EXPECT_EQ(app.presetNameTable[1][2], std::string(243, 'n'));
}

TEST_F(MergePresets, AMissingOrMalformedSourceStopsBeforeAnyFileIsTouched) {
    // Each case picks or damages the first source, then expects its own console line and no change
    // to the files or the name table.
    struct Case {
        const char* what;
        int firstDir, firstSlot;
        void (*prepare)(const testsupport::TempDataRoot&);
        const char* expectedLine;
    };
    const Case cases[] = {
        {"first source is an empty slot", 2, 3, [](const testsupport::TempDataRoot&) {},
         "presets/dirC/slot_3_no preset found.jsondoesn't seem to exist"},
        {"first source is not JSON", 0, 1,
         [](const testsupport::TempDataRoot& r) { r.write("presets/dirA/slot_1_alpha.json", "{\"NAME\": ["); },
         "not valid JSON"},
        {"first source is no object", 0, 1,
         [](const testsupport::TempDataRoot& r) { r.write("presets/dirA/slot_1_alpha.json", "[1, 2]"); },
         "holds no preset"},
        {"first source lacks an element", 0, 1,
         [](const testsupport::TempDataRoot& r) {
             json d = json::parse(r.read("presets/dirA/slot_1_alpha.json"));
             // Erasing index 3 shortens the 16-element array to 15, so the merge finds index 15
             // missing: the reported path names that last index, not 3.
             d["BLOCK_2"]["fb2Filters"].erase(3);
             r.write("presets/dirA/slot_1_alpha.json", d.dump());
         },
         "BLOCK_2/fb2Filters/15 is missing"},
    };
    const std::string original = root.read("presets/dirA/slot_1_alpha.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Alpha's file is restored before each case, so every case starts from the saved preset
        // and not from the previous case's damage.
        root.write("presets/dirA/slot_1_alpha.json", original);
        c.prepare(root);
        const auto before = files();
        const auto table = app.presetNameTable;
        console.clear();
        app.mergePresets(c.firstDir, c.firstSlot, 1, 4, 1, 2, "gamma", 0);
        EXPECT_TRUE(files() == before) << "a preset file changed";
        EXPECT_EQ(app.presetNameTable, table);
        EXPECT_TRUE(console.contains(c.expectedLine)) << console.text();
        EXPECT_FALSE(console.contains("saved "));
        EXPECT_FALSE(console.contains("RE INDEXING"));
    }
}

TEST_F(MergePresets, AnAddressOutOfRangeIsRefusedWithOneLine) {
    // The six arguments alternate directory and slot; this set is valid, and one position at a
    // time is given a bad value.
    const int good[6] = {0, 1, 1, 2, 1, 2};
    const int badDirectories[] = {-1, 3, 1 << 30};
    const int badSlots[] = {-1, 128, 1 << 30};
    const auto before = files();
    for (int position = 0; position < 6; ++position) {
        // Even positions are directories, valid only from 0 to 2 with three folders; odd positions
        // are slots, valid from 0 to 127; each bad value lies just below, just above or far above
        // its range.
        for (int value : position % 2 == 0 ? badDirectories : badSlots) {
            int a[6];
            std::copy(std::begin(good), std::end(good), a);
            a[position] = value;
            console.clear();
            app.mergePresets(a[0], a[1], a[2], a[3], a[4], a[5], "gamma", 0);
            // Every bad address yields exactly one console line, and the check after the loop
            // shows that no file changed.
            EXPECT_EQ(lines().size(), 1u) << "argument " << position << " = " << value << "\n" << console.text();
        }
    }
    EXPECT_TRUE(files() == before) << "a preset file changed";
    EXPECT_EQ(app.presetNameTable[1][2], "beta");
}

}  // namespace
