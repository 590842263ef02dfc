/*
 * Checks how a GuiApp loads presets: what it restores, what it refuses and what it leaves alone.
 * LoaderWorld builds a temporary data root holding one preset directory and indexes it. Its saveP
 * writes the current state to slot 0 and refreshes the name table, so loadPresetSlot(0, 0) finds
 * that file. Tests may then rewrite the saved JSON through document and write before loading it
 * again. The shipped-preset test copies the real preset tree, then applies every indexed slot with
 * applyPresetDocument and expects a report with no problems.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>

#include "StorageTestSupport.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// root is declared before gui, so the temporary data root exists before the GuiApp is built and is
// destroyed after it.
struct LoaderWorld {
    testsupport::TempDataRoot root;
    GuiApp gui;
    LoaderWorld() {
        // The directory must exist before indexing; as the only one, it becomes directory 0, which
        // the expected paths "presets/basics/..." rely on.
        fs::create_directories(root.path() / "presets/basics");
        kit::ConsoleCapture quiet;
        gui.indexPresetDirectories();
        gui.reindexAllPresetNames();
    }
    // Saves the current state into slot 0 as "p" and indexes it.
    std::string saveP() {
        kit::ConsoleCapture quiet;
        EXPECT_TRUE(gui.savePreset(0, 0, "p"));
        // Without this refresh slot 0 would still carry the placeholder name, and loading would
        // look for "slot_0_no preset found.json", as the missing-file test shows.
        gui.refreshPresetNameRow(0);
        return "presets/basics/slot_0_p.json";
    }
    nlohmann::json document(const std::string& path) { return nlohmann::json::parse(root.read(path)); }
    void write(const std::string& path, const nlohmann::json& doc) { root.write(path, doc.dump()); }
};

TEST(PresetLoader, RoundTripRestoresEveryStoredValueAndNothingElse) {
    LoaderWorld w;
    storagetest::fillDistinct(w.gui, 3);
    w.gui.macroData[4] = 1.0e-7f;  // exponent form on disk
    w.gui.ch2Adjust.values[1] = -123456.78f;
    const auto saved = storagetest::storedValues(w.gui);
    w.saveP();

    // Every stored value now differs from the saved ones, and the values a preset does not store
    // get known contents, so the load can be shown to touch only the stored ones.
    storagetest::disturbStored(w.gui);
    storagetest::fillUntouched(w.gui);
    w.gui.fb1DelayTimeMacroValue = 0.5f;
    w.gui.fb2DelayTimeMacroValue = 0.25f;
    const auto untouched = storagetest::untouchedValues(w.gui);
    ASSERT_NE(storagetest::storedValues(w.gui), saved);

    kit::ConsoleCapture console;
    ASSERT_TRUE(w.gui.loadPresetSlot(0, 0));
    EXPECT_EQ(storagetest::storedValues(w.gui), saved);
    EXPECT_EQ(storagetest::untouchedValues(w.gui), untouched);
    // A successful load sets both delay-time macro values to 0 even though the file was saved
    // while they were 0 and they were changed afterwards.
    EXPECT_EQ(w.gui.fb1DelayTimeMacroValue, 0.0f);
    EXPECT_EQ(w.gui.fb2DelayTimeMacroValue, 0.0f);
    // Exactly one line is printed: the load reports no skipped or malformed values.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                   "loading from presets/basics/slot_0_p.json, directory no: 0, slot no : 0"}));
}

TEST(PresetLoader, AMissingFileChangesNothing) {
    LoaderWorld w;
    storagetest::fillDistinct(w.gui, 2);
    w.gui.fb1DelayTimeMacroValue = 0.5f;
    const auto before = storagetest::storedValues(w.gui);
    kit::ConsoleCapture console;
    // Slot 9 has no name, so the path is built from the placeholder "no preset found"; the failure
    // prints two lines and, unlike a successful load, leaves fb1DelayTimeMacroValue at 0.5.
    EXPECT_FALSE(w.gui.loadPresetSlot(0, 9));
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "loading from presets/basics/slot_9_no preset found.json, directory no: 0, slot no : 9",
                  "presets/basics/slot_9_no preset found.jsondoesn't seem to exist"}));
    EXPECT_EQ(storagetest::storedValues(w.gui), before);
    EXPECT_EQ(w.gui.fb1DelayTimeMacroValue, 0.5f);

    console.clear();
    // loadPresetJson prints only the missing-file line, without the "loading from" line, and
    // returns a null document.
    EXPECT_TRUE(w.gui.loadPresetJson(0, 9).is_null());
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"presets/basics/slot_9_no preset found.jsondoesn't seem to exist"}));
}

TEST(PresetLoader, MalformedOrForeignDocumentsChangeNothing) {
    // A truncated object, an array, a number, null and a string: none of them is a JSON object,
    // and each runs in a fresh world.
    for (const char* text : {"{\"BLOCK_1\":", "[1,2,3]", "17", "null", "\"text\""}) {
        LoaderWorld w;
        storagetest::fillDistinct(w.gui, 4);
        const std::string path = w.saveP();
        w.root.write(path, text);
        const auto before = storagetest::storedValues(w.gui);
        kit::ConsoleCapture console;
        EXPECT_FALSE(w.gui.loadPresetSlot(0, 0)) << text;
        EXPECT_EQ(storagetest::storedValues(w.gui), before) << text;
        // Two lines are expected: the "loading from" line and one complaint.
        EXPECT_EQ(console.lines().size(), 2u) << console.text();
    }
}

TEST(PresetLoader, ConvertsAndSkipsValuesByTheTypedRules) {
    LoaderWorld w;
    const std::string path = w.saveP();
    nlohmann::json doc = w.document(path);
    doc["MACRO0"]["BLOCK_1"]["selectMacro0Ch1Adjust"] = 3.7;
    doc["MACRO1"]["BLOCK_1"]["selectMacro1Ch1Adjust"] = true;
    doc["MACRO2"]["BLOCK_1"]["selectMacro2Ch1Adjust"] = 99;   // beyond 16: kept as stored
    doc["MACRO3"]["BLOCK_1"]["selectMacro3Ch1Adjust"] = -4;
    doc["MACRO4"]["BLOCK_1"]["selectMacro4Ch1Adjust"] = 1e300;  // wrong type: skipped
    doc["BLOCK_1"]["ch1Adjust"][0] = 1;                          // integer into a float
    doc["BLOCK_1"]["ch1Adjust"][1] = false;
    doc["BLOCK_1"]["ch1Adjust"][2] = nullptr;                    // wrong type
    doc["BLOCK_1"]["ch1Adjust"][3] = "0.5";                      // wrong type
    doc["BLOCK_1"]["ch1AdjustDiscrete"][1] = 1;                  // a switch as a number: wrong type
    doc["BLOCK_1"]["ch1AdjustDiscrete"][0] = -2.9;               // int cut toward zero
    doc["BLOCK_1"]["b1_extraWhatever"] = {44};                   // short array: two missing
    doc["BLOCK_2"].erase("fb2Geo1");                             // 16 missing
    doc["MACROS"]["macroData"][3] = 1e300;                       // beyond float: the largest float
    doc["BLOCK_1"]["ch1Adjust"][4] = -3.5e38;                    // ... of its sign, never an infinity
    doc["extra"] = {{"ignored", true}};
    w.write(path, doc);

    GuiApp& g = w.gui;
    // These values are set before the load so that each skipped entry shows up as a value left
    // unchanged.
    g.selectMacro[4][0] = 8;
    g.ch1Adjust.values[2] = 0.7f;
    g.ch1Adjust.values[3] = 0.8f;
    g.ch1HMirror = true;
    g.ch1Source = 2;
    g.ch2Source = 0;
    g.fb2Geo1.values[9] = 0.9f;
    g.macroData[3] = 0.6f;
    kit::ConsoleCapture console;
    ASSERT_TRUE(g.loadPresetSlot(0, 0));
    EXPECT_EQ(g.selectMacro[0][0], 3);
    EXPECT_EQ(g.selectMacro[1][0], 1);
    EXPECT_EQ(g.selectMacro[2][0], 99);
    EXPECT_EQ(g.selectMacro[3][0], -4);
    EXPECT_EQ(g.selectMacro[4][0], 8);
    EXPECT_EQ(g.ch1Adjust.values[0], 1.0f);
    EXPECT_EQ(g.ch1Adjust.values[1], 0.0f);
    EXPECT_EQ(g.ch1Adjust.values[2], 0.7f);
    EXPECT_EQ(g.ch1Adjust.values[3], 0.8f);
    EXPECT_TRUE(g.ch1HMirror);
    // The -2.9 written to ch1AdjustDiscrete[0] arrives here, cut toward zero.
    EXPECT_EQ(g.ch1GeoOverflow, -2);
    EXPECT_EQ(g.fb1DelayTime, 44);
    EXPECT_EQ(g.ch1Source, 2);
    EXPECT_EQ(g.ch2Source, 0);
    EXPECT_EQ(g.fb2Geo1.values[9], 0.9f);
    // 1e300 does not fit a float, so it becomes the largest finite float, and -3.5e38 becomes its
    // negative.
    EXPECT_EQ(g.macroData[3], std::numeric_limits<float>::max());
    EXPECT_EQ(g.ch1Adjust.values[4], -std::numeric_limits<float>::max());
    // One report for the whole file: 1 + 2 + 1 + 2 + 16 values skipped.
    ASSERT_EQ(console.lines().size(), 2u) << console.text();
    EXPECT_NE(console.lines()[1].find("22 values missing or of the wrong type"), std::string::npos)
        << console.lines()[1];

    // Kept, but no macro reaches past a group's sixteen elements with them.
    float before[16];
    // A snapshot of the group is taken to compare against after applying macros 2 and 3, whose
    // selections 99 and -4 lie outside the group.
    std::copy(std::begin(g.ch1Adjust.values), std::end(g.ch1Adjust.values), before);
    g.macroData[2] = 0.5f;
    g.macroData[3] = 0.5f;
    g.applyMacro(2);
    g.applyMacro(3);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(g.ch1Adjust.values)));
}

TEST(PresetLoader, RefusesAddressesOutsideTheTables) {
    LoaderWorld w;
    storagetest::fillDistinct(w.gui, 5);
    const auto before = storagetest::storedValues(w.gui);
    // The checked addresses are directory 3 past the three directories, directory -1, slot 128
    // past 0..127, and INT_MIN; INT_MIN is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in an int.
    for (auto [d, s] : {std::pair{3, 0}, {-1, 0}, {0, 128}, {0, -2147483647 - 1}}) {
        kit::ConsoleCapture console;
        EXPECT_FALSE(w.gui.loadPresetSlot(d, s));
        EXPECT_TRUE(w.gui.loadPresetJson(d, s).is_null());
        EXPECT_EQ(console.lines().size(), 2u);
    }
    EXPECT_EQ(storagetest::storedValues(w.gui), before);
}

// Loading goes by the name table, not by the file's own "NAME" and "slot", and it does not rewrite
// the table from them.
TEST(PresetLoader, FileWhoseNameDiffersFromTheTableStillLoads) {
    LoaderWorld w;
    w.gui.ch1Adjust.values[0] = 0.25f;
    const std::string path = w.saveP();
    nlohmann::json doc = w.document(path);
    doc["NAME"] = "something else";
    doc["slot"] = 100;
    w.write(path, doc);
    w.gui.ch1Adjust.values[0] = 0.0f;
    kit::ConsoleCapture console;
    ASSERT_TRUE(w.gui.loadPresetSlot(0, 0));
    EXPECT_EQ(w.gui.ch1Adjust.values[0], 0.25f);
    EXPECT_EQ(w.gui.presetNameTable[0][0], "p");
}

}  // namespace

#include "storage/PresetDocument.h"

namespace {

// The shipped presets are copied so the test runs on its own temporary root; report.first names
// the first problem found, for the failure message.
TEST(ShippedPresets, EveryShippedPresetIsCompleteAndIndexed) {
    testsupport::TempDataRoot root;
    std::filesystem::copy(std::string(STORAGE_DATA) + "/presets", root.path() / "presets",
                          std::filesystem::copy_options::recursive);
    GuiApp gui;
    kit::ConsoleCapture console;
    gui.indexPresetDirectories();
    gui.reindexAllPresetNames();
    int presets = 0;
    for (int d = 0; d < 3; ++d) {
        // Each of the three directories must be found on disk and not left with the placeholder
        // name.
        EXPECT_NE(gui.presetDirectoryNames[static_cast<std::size_t>(d)], "dummy name");
        for (int s = 0; s < 128; ++s) {
            if (gui.presetNameTable[static_cast<std::size_t>(d)][static_cast<std::size_t>(s)] == "no preset found")
                continue;
            ++presets;
            nlohmann::json doc = gui.loadPresetJson(d, s);
            storage::ApplyReport report;
            storage::applyPresetDocument(gui, doc, report);
            EXPECT_EQ(report.problems, 0) << gui.presetFilePath(d, s) << ": " << report.first;
        }
    }
    EXPECT_GE(presets, 1);
}

}  // namespace
