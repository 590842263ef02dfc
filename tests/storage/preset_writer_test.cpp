/*
 * Checks how a GuiApp saves presets. PresetWorld gives each test a temporary root whose
 * directories "basics" and "live" are indexed as 0 and 1. Files written by savePreset are compared
 * byte for byte against golden fixtures, and the tests cover repeat saves, file names and their
 * length limit, table bounds and failed writes. saveOverCurrentPreset is checked to delete the old
 * file only after the new one is written, and not at all when the user may not write the old file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "StorageTestSupport.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/ofJson.h"
#include "support/TestSupport.h"
#include "support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// The fixture is read in binary mode, so its bytes reach the exact comparison unchanged.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(STORAGE_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A data root with the preset directories "basics" and "live", indexed.
struct PresetWorld {
    testsupport::TempDataRoot root;
    GuiApp gui;
    PresetWorld() {
        fs::create_directories(root.path() / "presets/basics");
        fs::create_directories(root.path() / "presets/live");
        kit::ConsoleCapture quiet;
        gui.indexPresetDirectories();
        gui.reindexAllPresetNames();
    }
};

bool folderIsEmpty(const fs::path& dir) { return fs::is_empty(dir); }

// Counts the scalar values at any depth; an empty object or array counts 0, and {"a":[1,2],"b":3}
// counts 3.
int countLeaves(const nlohmann::json& j) {
    if (j.is_object() || j.is_array()) {
        int n = 0;
        for (const auto& e : j) n += countLeaves(e);
        return n;
    }
    return 1;
}

TEST(PresetWriter, DefaultStateMatchesTheGoldenFile) {
    PresetWorld w;
    kit::ConsoleCapture console;
    ASSERT_TRUE(w.gui.savePreset(0, 0, "defaultName00"));
    const std::string written = w.root.read("presets/basics/slot_0_defaultName00.json");
    const std::string golden = fixture("golden_default.json");
    // Checking the fixture's size first makes a damaged fixture fail here rather than as a long
    // text mismatch.
    ASSERT_EQ(golden.size(), 28329u);
    EXPECT_EQ(written.size(), golden.size());
    EXPECT_EQ(written, golden);
    // The second line reports the table's old name for the slot, here the placeholder, even though
    // no such file exists.
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "saving to presets/basics/slot_0_defaultName00.json, directory no: 0, slot no : 0",
                  "saving overpresets/basics/slot_0_no preset found.json"}));
}

TEST(PresetWriter, ChosenStateMatchesTheGoldenFile) {
    PresetWorld w;
    GuiApp& g = w.gui;
    g.ch1Adjust.values[0] = 0.1f;
    g.ch1Adjust.values[15] = 1.0f;
    g.ch1AdjustLfo.values[2] = -1.0f;
    g.block1Colorize.values[7] = 0.3f;
    // 2 to the power -20 is a tiny float that is stored exactly, which checks how very small
    // numbers are written.
    g.finalMixAndKeyLfo.values[5] = std::ldexp(1.0f, -20);
    g.finalMixAndKeyLfo.values[15] = 0.25f;
    g.matrixMix.values[8] = 1.0e16f;
    g.ch1HMirror = true;
    g.fb1DelayTime = 120;
    g.ch2MixOverflow = 2;
    g.ch2KeyMode = 1;
    g.finalKeyMode = 1;
    g.block2ColorizeHSB_RGB = true;
    g.b2LissajousBall = true;
    g.matrixMixOverflow = -3;
    g.block2InputSource = 0;
    g.macroData[0] = 0.1f;
    g.macroData[10] = -1.0f;
    g.macroData[2] = 0.5f;
    g.selectMacro[0][14] = 1;
    g.selectMacro[2][5] = 3;
    g.selectMacro[10][25] = 1;
    g.selectMacro[15][46] = 16;
    // The name holds non-ASCII UTF-8 bytes and double quotes, so both the file name and the JSON
    // string escaping are checked.
    const std::string name = "Dusk \xc3\xa5\xc3\x9f \"q\"";
    kit::ConsoleCapture console;
    // Directory 1 is "live", as the path read back shows.
    ASSERT_TRUE(g.savePreset(1, 7, name));
    const std::string written = w.root.read("presets/live/slot_7_" + name + ".json");
    EXPECT_EQ(written, fixture("golden_chosen.json"));

    // The file holds the whole document: 22 members, 1,585 values, one line.
    auto doc = nlohmann::json::parse(written);
    EXPECT_EQ(doc.size(), 22u);
    EXPECT_EQ(countLeaves(doc), 1585);
    EXPECT_EQ(written.find('\n'), std::string::npos);
    // Keys are written in byte order, so "MACRO1" < "MACRO10" < "MACRO15" < "MACRO2" and "MACRO9"
    // < "MACROS".
    EXPECT_LT(written.find("\"MACRO1\""), written.find("\"MACRO10\""));
    EXPECT_LT(written.find("\"MACRO15\""), written.find("\"MACRO2\""));
    EXPECT_LT(written.find("\"MACRO9\""), written.find("\"MACROS\""));
}

TEST(PresetWriter, SavesAreRepeatableAndDeleteNothing) {
    PresetWorld w;
    storagetest::fillDistinct(w.gui, 1);
    kit::ConsoleCapture console;
    ASSERT_TRUE(w.gui.savePreset(0, 5, "one"));
    const std::string first = w.root.read("presets/basics/slot_5_one.json");
    ASSERT_TRUE(w.gui.savePreset(0, 5, "one"));
    EXPECT_EQ(w.root.read("presets/basics/slot_5_one.json"), first);

    // The name table still says "one" for slot 5: a save under another name
    // reports the old path and leaves the old file beside the new one.
    w.gui.presetNameTable[0][5] = "one";
    console.clear();
    ASSERT_TRUE(w.gui.savePreset(0, 5, "two"));
    EXPECT_TRUE(console.contains("saving overpresets/basics/slot_5_one.json"));
    EXPECT_TRUE(fs::exists(w.root.path() / "presets/basics/slot_5_one.json"));
    EXPECT_TRUE(fs::exists(w.root.path() / "presets/basics/slot_5_two.json"));
}

TEST(PresetWriter, EmptyNameAndNewDirectory) {
    PresetWorld w;
    // No "presets/fresh" directory was created, so the save must create it; an empty name still
    // yields "slot_127_.json".
    w.gui.presetDirectoryNames[2] = "fresh";
    kit::ConsoleCapture console;
    ASSERT_TRUE(w.gui.savePreset(2, 127, ""));
    auto doc = nlohmann::json::parse(w.root.read("presets/fresh/slot_127_.json"));
    EXPECT_EQ(doc.at("NAME"), "");
    EXPECT_EQ(doc.at("slot"), 127);
}

TEST(PresetWriter, RefusesNamesThatLeaveTheDirectory) {
    // The NUL case uses the length constructor, since a plain literal would end at the embedded
    // NUL byte.
    for (const std::string& name : {std::string("a/b"), std::string("..\\up"), std::string("nul\0x", 5), std::string("../../etc")}) {
        PresetWorld w;
        kit::ConsoleCapture console;
        EXPECT_FALSE(w.gui.savePreset(0, 1, name));
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_EQ(console.text().find("saving to"), std::string::npos);
        EXPECT_TRUE(folderIsEmpty(w.root.path() / "presets/basics"));
    }
}

TEST(PresetWriter, SavesTheLongestNameThatFitsAFileNameAndRefusesLonger) {
    // "slot_" + slot + "_" + name + ".json" holds at most 255 bytes.
    const struct {
        int slot;
        std::size_t longest;
    } cases[] = {{1, 243}, {42, 242}, {127, 241}};
    for (const auto& c : cases) {
        PresetWorld w;
        kit::ConsoleCapture console;
        const std::string longest(c.longest, 'n');
        ASSERT_TRUE(w.gui.savePreset(0, c.slot, longest)) << console.text();
        const std::string file = "presets/basics/slot_" + std::to_string(c.slot) + "_" + longest + ".json";
        EXPECT_EQ(nlohmann::json::parse(w.root.read(file)).at("NAME"), longest);

        // One byte over the limit and a 1 MiB name are both refused with a single line.
        for (const std::string& name : {std::string(c.longest + 1, 'n'), std::string(1 << 20, 'n')}) {
            console.clear();
            EXPECT_FALSE(w.gui.savePreset(0, c.slot, name));
            ASSERT_EQ(console.lines().size(), 1u) << console.text();
            EXPECT_NE(console.lines()[0].find("refused to save the preset"), std::string::npos);
            EXPECT_LT(console.lines()[0].size(), 300u) << "a long name is shown cut";
        }
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(w.root.path() / "presets/basics")) ++files;
        // Only the longest accepted file exists: the refused saves wrote nothing.
        EXPECT_EQ(files, 1);
    }
}

TEST(PresetWriter, RefusesAddressesOutsideTheTables) {
    PresetWorld w;
    // INT_MAX for both values tests that the bounds check holds for extreme values, and
    // presetFilePath gives "" for each refused address.
    for (auto [d, s] : {std::pair{-1, 0}, {3, 0}, {0, 128}, {0, -1}, {2147483647, 2147483647}}) {
        kit::ConsoleCapture console;
        EXPECT_FALSE(w.gui.savePreset(d, s, "x"));
        EXPECT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(w.gui.presetFilePath(d, s), "");
    }
}

TEST(PresetWriter, AFailedWriteKeepsTheOldFileAndReportsIt) {
    PresetWorld w;
    // A folder sits where the file should go.
    fs::create_directories(w.root.path() / "presets/basics/slot_3_blocked.json/inner");
    w.root.write("presets/basics/slot_3_blocked.json/inner/keep", "kept");
    kit::ConsoleCapture console;
    EXPECT_FALSE(w.gui.savePreset(0, 3, "blocked"));
    EXPECT_TRUE(console.contains("Error saving json to presets/basics/slot_3_blocked.json"));
    EXPECT_EQ(w.root.read("presets/basics/slot_3_blocked.json/inner/keep"), "kept");

    // A name that is not UTF-8 cannot be serialised: the old file stays.
    w.root.write("presets/basics/slot_4_\xff.json", "old");
    EXPECT_FALSE(w.gui.savePreset(0, 4, "\xff"));
    EXPECT_EQ(w.root.read("presets/basics/slot_4_\xff.json"), "old");
}

TEST(PresetWriter, SavingOverTheCurrentPresetRemovesTheOldFileOnlyAfterTheWrite) {
    PresetWorld w;
    kit::ConsoleCapture console;
    ASSERT_TRUE(w.gui.savePreset(0, 6, "old"));
    w.gui.presetNameTable[0][6] = "old";

    console.clear();
    // Under the same name the file is replaced in place, so nothing is deleted.
    ASSERT_TRUE(w.gui.saveOverCurrentPreset(0, 6, "old"));  // same name: replaced in place, nothing deleted
    EXPECT_TRUE(fs::exists(w.root.path() / "presets/basics/slot_6_old.json"));
    EXPECT_FALSE(console.contains("deleted "));

    // The blocking directory makes the write under "stuck" fail, and the old file remains because
    // deletion comes only after a successful write.
    fs::create_directories(w.root.path() / "presets/basics/slot_6_stuck.json/x");
    EXPECT_FALSE(w.gui.saveOverCurrentPreset(0, 6, "stuck"));  // write fails: old stays
    EXPECT_TRUE(fs::exists(w.root.path() / "presets/basics/slot_6_old.json"));

    console.clear();
    ASSERT_TRUE(w.gui.saveOverCurrentPreset(0, 6, "new"));
    EXPECT_FALSE(fs::exists(w.root.path() / "presets/basics/slot_6_old.json"));
    EXPECT_TRUE(fs::exists(w.root.path() / "presets/basics/slot_6_new.json"));
    EXPECT_TRUE(console.contains("we are deleting the save file..."));
    EXPECT_TRUE(console.contains("deleted presets/basics/slot_6_old.json"));
}

// Saving over the current preset under a new name removes the old file only
// when the user may write it, as a save under its own name replaces it only then.
TEST(PresetWriter, SavingOverTheCurrentPresetKeepsAnOldFileTheUserMayNotWrite) {
    PresetWorld w;
    {
        kit::ConsoleCapture quiet;
        ASSERT_TRUE(w.gui.savePreset(0, 6, "old"));
    }
    w.gui.presetNameTable[0][6] = "old";
    const std::string oldFile = "presets/basics/slot_6_old.json";
    const std::string before = w.root.read(oldFile);
    // The old file is made read-only for its owner.
    fs::permissions(w.root.path() / oldFile, fs::perms::owner_read | fs::perms::group_read);
    // The state is changed so that any rewrite of the old file would alter its bytes and be
    // noticed.
    w.gui.macroData[0] = -0.75f;
    testsupport::runUnprivileged(
        [&] {
            kit::ConsoleCapture console;
            EXPECT_FALSE(w.gui.saveOverCurrentPreset(0, 6, "old")) << "in place it is refused";
            EXPECT_TRUE(w.root.read(oldFile) == before) << "the old file is kept";

            console.clear();
            EXPECT_FALSE(w.gui.saveOverCurrentPreset(0, 6, "new")) << "under a new name it is refused too";
            EXPECT_TRUE(w.root.read(oldFile) == before) << "the old file is kept";
            EXPECT_FALSE(fs::exists(w.root.path() / "presets/basics/slot_6_new.json"));
            // Refusing under a new name prints exactly this one line and creates no new file.
            EXPECT_EQ(console.lines(), std::vector<std::string>{"refused to save over " + oldFile +
                                                                ": the user may not write it, so it is kept as it is"});
        },
        {w.root.path()});
}

}  // namespace
