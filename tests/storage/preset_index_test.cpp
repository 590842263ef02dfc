/*
 * Tests GuiApp's preset index. indexPresetDirectories puts the first three subdirectories of
 * presets, in natural order, into presetDirectoryNames and fills any gaps with "dummy name".
 * indexPresetNames lists a directory's .json files and takes "slot" and "NAME" from each file's
 * contents to fill presetNamesBySlot and presetNamesByFileOrder. reindexAllPresetNames and
 * refreshPresetNameRow fill presetNameTable by directory row, so the directories must be indexed
 * first. ConsoleCapture collects log lines so messages and their counts can be checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Both fragments are spliced in as raw JSON, so tests can pass non-string names, fractional slots
// or other odd values.
std::string preset(const std::string& slotJson, const std::string& nameJson) {
    return "{\"slot\":" + slotJson + ",\"NAME\":" + nameJson + "}";
}

// Only directories count, so readme.txt and 0.json are skipped. In natural order "9", "10" and "a"
// come first and "b" falls off as the fourth. Success logs nothing.
TEST(PresetDirectories, FirstThreeDirectoriesInListingOrder) {
    testsupport::TempDataRoot root;
    for (const char* d : {"b", "a", "10", "9"}) fs::create_directories(root.path() / "presets" / d);
    root.write("presets/readme.txt", "x");
    root.write("presets/0.json", "{}");
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetDirectories();
    EXPECT_EQ(gui.presetDirectoryNames, (std::array<std::string, 3>{"9", "10", "a"}));
    EXPECT_TRUE(console.lines().empty()) << console.text();
}

// The two missing rows read "dummy name", and reindexing fills every entry of those rows with "no
// preset found". Indexing is framed by the two fixed banner lines.
TEST(PresetDirectories, MissingDirectoriesReadAsPlaceholders) {
    testsupport::TempDataRoot root;
    fs::create_directories(root.path() / "presets/basics");
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetDirectories();
    EXPECT_EQ(gui.presetDirectoryNames, (std::array<std::string, 3>{"basics", "dummy name", "dummy name"}));
    gui.reindexAllPresetNames();
    for (int d = 1; d < 3; ++d)
        for (const auto& name : gui.presetNameTable[static_cast<std::size_t>(d)]) EXPECT_EQ(name, "no preset found");
    auto lines = console.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "B E G I N N I N G ** T H E ** B E T T E R ** PPRESSETT INDEXING");
    EXPECT_EQ(lines.back(), " F I N I SHE DDD  ** T H E ** B E T T E R ** PPRESSETT INDEXING");
}

// Slots follow the typed accessor rule: 5.9 truncates to 5 and true gives 1. Slots 128, -1 and
// 1e300 are not entered. Names containing '/' or '\', a missing NAME or a numeric NAME are not
// entered, and .txt files are never read. A malformed file is logged and indexing continues with
// the next file. Of two files with slot 7, slot_7_second lists later and wins. The ten names found
// are slots 1, 2, 4, 5, 7, 10, 22, 31, 32 and 33.
TEST(PresetNames, IndexComesFromTheFilesContents) {
    testsupport::TempDataRoot root;
    const std::string d = "presets/set/";
    root.write(d + "slot_2_b.json", preset("2", "\"b\""));
    root.write(d + "slot_10_a.json", preset("10", "\"a\""));
    root.write(d + "x.json", preset("4", "\"y\""));                      // file name plays no part
    root.write(d + "slot_7_first.json", preset("7", "\"first\""));
    root.write(d + "slot_7_second.json", preset("7", "\"second\""));    // later in listing: wins
    root.write(d + "frac.json", preset("5.9", "\"five\""));
    root.write(d + "bool.json", preset("true", "\"one\""));
    root.write(d + "high.json", preset("128", "\"high\""));
    root.write(d + "neg.json", preset("-1", "\"neg\""));
    root.write(d + "huge.json", preset("1e300", "\"huge\""));
    root.write(d + "slash.json", preset("20", "\"a/b\""));
    root.write(d + "backslash.json", preset("21", "\"a\\\\b\""));
    root.write(d + "empty.json", preset("22", "\"\""));
    root.write(d + "m1_broken.json", "{\"slot\":30,");                   // malformed ...
    root.write(d + "m2_good.json", preset("31", "\"good\""));            // ... then a good one
    root.write(d + "trail.json", preset("32", "\"trail\"") + " and then some text {");
    root.write(d + "UPPER.JSON", preset("33", "\"upper\""));
    root.write(d + "noname.json", "{\"slot\":34}");
    root.write(d + "numname.json", preset("35", "12"));
    root.write(d + "notes.txt", preset("36", "\"txt\""));
    fs::create_directories(root.path() / d / "sub.json");

    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetNames(std::string("set"));
    const auto& s = gui.presetNamesBySlot;
    EXPECT_EQ(s[2], "b");
    EXPECT_EQ(s[10], "a");
    EXPECT_EQ(s[4], "y");
    EXPECT_EQ(s[7], "second");
    EXPECT_EQ(s[5], "five");
    EXPECT_EQ(s[1], "one");
    EXPECT_EQ(s[20], "no preset found");
    EXPECT_EQ(s[21], "no preset found");
    EXPECT_EQ(s[22], "");
    EXPECT_EQ(s[30], "no preset found");
    EXPECT_EQ(s[31], "good");
    EXPECT_EQ(s[32], "trail");
    EXPECT_EQ(s[33], "upper");
    EXPECT_EQ(s[34], "no preset found");
    EXPECT_EQ(s[35], "no preset found");
    EXPECT_EQ(s[36], "no preset found");
    int found = 0;
    for (const auto& n : s) found += n != "no preset found";
    EXPECT_EQ(found, 10);
    // Listing order: "UPPER.JSON" first (upper case before lower), slot files by text.
    EXPECT_EQ(gui.presetNamesByFileOrder[0], "upper");
    // The 19 .json files fill positions 0 to 18, so position 19 holds the filler text.
    EXPECT_EQ(gui.presetNamesByFileOrder[19], "blah blah");
    EXPECT_TRUE(console.contains("presets/set/m1_broken.json is not valid JSON"));
    EXPECT_TRUE(console.contains("[notice] presets/set/x.json"));
}

// "slot_10_a" lists before "slot_2_b" by bytes, and every position from 2 to 127 keeps the filler.
TEST(PresetNames, TwoFilesInTheDocumentedOrder) {
    testsupport::TempDataRoot root;
    root.write("presets/d/slot_2_b.json", preset("2", "\"b\""));
    root.write("presets/d/slot_10_a.json", preset("10", "\"a\""));
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetNames(std::string("d"));
    EXPECT_EQ(gui.presetNamesByFileOrder[0], "a");
    EXPECT_EQ(gui.presetNamesByFileOrder[1], "b");
    for (std::size_t i = 2; i < 128; ++i) EXPECT_EQ(gui.presetNamesByFileOrder[i], "blah blah");
}

TEST(PresetNames, ANameWhoseFileNameCouldNotExistIsNotEntered) {
    testsupport::TempDataRoot root;
    // "slot_1_" + name + ".json" holds at most 255 bytes: 243 for the name;
    // "slot_100_" leaves 241.
    root.write("presets/d/a.json", preset("1", "\"" + std::string(243, 'a') + "\""));
    root.write("presets/d/b.json", preset("2", "\"" + std::string(244, 'b') + "\""));
    root.write("presets/d/c.json", preset("100", "\"" + std::string(242, 'c') + "\""));
    // A name of 1 << 20 bytes is refused too. The per-line limit below shows that no refused name
    // is echoed in full.
    root.write("presets/d/d.json", preset("3", "\"" + std::string(1 << 20, 'd') + "\""));
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetNames(std::string("d"));
    EXPECT_EQ(gui.presetNamesBySlot[1], std::string(243, 'a'));
    EXPECT_EQ(gui.presetNamesBySlot[2], "no preset found");
    EXPECT_EQ(gui.presetNamesBySlot[100], "no preset found");
    EXPECT_EQ(gui.presetNamesBySlot[3], "no preset found");
    // One short line for each refused name, beside the four notice lines.
    const auto lines = console.lines();
    // Four notice lines plus one refusal each for b, c and d.
    ASSERT_EQ(lines.size(), 7u) << console.text();
    for (const char* file : {"b", "c", "d"}) {
        const std::string path = std::string("presets/d/") + file + ".json";
        EXPECT_TRUE(console.contains(path + " is not indexed by its \"NAME\": its file name would be")) << path;
    }
    for (const std::string& line : lines) EXPECT_LT(line.size(), 200u);
}

TEST(PresetNames, OnlyTheFirst128FilesAreIndexed) {
    testsupport::TempDataRoot root;
    // 130 files named by integers list by value; the 129th is reported.
    for (int i = 0; i < 128; ++i) root.write(std::string("presets/d/") + std::to_string(i) + ".json", preset(std::to_string(i), std::string("\"n") + std::to_string(i) + "\""));
    root.write("presets/d/slot_99_x.json", preset("99", "\"late\""));
    root.write("presets/d/zz.json", preset("98", "\"later\""));
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetNames(std::string("d"));
    EXPECT_TRUE(console.contains(" can't load slot_99_x.jsonat i = 128"));
    EXPECT_TRUE(console.contains(" can't load zz.jsonat i = 129"));
    EXPECT_TRUE(console.contains("[notice] presets/d/zz.json"));
    EXPECT_EQ(gui.presetNamesBySlot[99], "n99");
    EXPECT_EQ(gui.presetNamesBySlot[98], "n98");
}

// Sorted, row 0 is "a" (empty) and row 1 is "b". The refresh re-reads row 1 after a file is added,
// while row 0 stays unfilled. Row 3 is out of range, so refreshing it returns false. Together the
// two out-of-range calls log two lines.
TEST(PresetNames, RefreshingARowAndOutOfRangeRows) {
    testsupport::TempDataRoot root;
    fs::create_directories(root.path() / "presets/a");
    root.write("presets/b/slot_3_q.json", preset("3", "\"q\""));
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetDirectories();
    gui.reindexAllPresetNames();
    EXPECT_EQ(gui.presetNameTable[1][3], "q");
    root.write("presets/b/slot_4_r.json", preset("4", "\"r\""));
    EXPECT_TRUE(gui.refreshPresetNameRow(1));
    EXPECT_EQ(gui.presetNameTable[1][4], "r");
    EXPECT_EQ(gui.presetNameTable[0][4], "no preset found");
    console.clear();
    EXPECT_FALSE(gui.refreshPresetNameRow(3));
    gui.indexPresetNames(-1);
    EXPECT_EQ(console.lines().size(), 2u);
}

TEST(JsonLoader, MissingFileLine) {
    testsupport::TempDataRoot root;
    GuiApp gui;
    kit::ConsoleCapture console;
    EXPECT_TRUE(gui.loadJsonFile("initFiles/none.json").is_null());
    // Adjacent string literals join, so the expected single line is the path followed at once by
    // "doesn't seem to exist". A missing file yields a null json.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"initFiles/none.json" "doesn't seem to exist"}));
}

}  // namespace
