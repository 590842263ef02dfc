// The control state right after construction, and the group table.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/app.h"
#include "kit/core/log.h"
#include "support/FieldTable.h"
#include "support/TestSupport.h"

namespace {

// Every field whose value after construction is not 0 / false.
const std::map<std::string, double> kNonZeroDefaults = {
    {"input1ChangeRequest", 1}, {"input1CustomXRes", 640}, {"input1CustomYRes", 480},
    {"input2ChangeRequest", 1}, {"input2CustomXRes", 640}, {"input2CustomYRes", 480},
    {"processingXRes", 1280},   {"processingYRes", 720},   {"processingSizeChangeRequest", 1},
    {"guiScale", 3},            {"guiYPosition", 40},      {"guiWidth", 640},
    {"guiHeight", 480},         {"guiWindowReshapeRequest", 1}, {"appYPosition", 40},
    {"appWidth", 640},          {"appHeight", 480},        {"appWindowReshapeRequest", 1},
    {"settingsItemWidth", 80},  {"firstFrame", 1},         {"fb1DelayTime", 1},
    {"fb2DelayTime", 1},        {"ch2Source", 1},          {"block2InputSource", 2},
    {"hypercubeSize", 1.0},     {"hypercubeThetaRate", double(0.01f)}, {"hypercubePhiRate", double(0.01f)},
    {"drawSelection", 3},
};

// A fresh GuiApp is read through the shared field table: each field the map does not name must
// read 0, and each field it names must read the mapped number.
TEST(ControlState, EveryDiscreteFieldHasItsValueAfterConstruction) {
    GuiApp app;
    for (const auto& field : discreteFields()) {
        auto it = kNonZeroDefaults.find(field.name);
        double expected = it == kNonZeroDefaults.end() ? 0.0 : it->second;
        EXPECT_EQ(field.read(app), expected) << field.name;
    }
    // The table above names only real fields.
    std::set<std::string> names;
    // A second pass collects the table's names, so a key in kNonZeroDefaults that is misspelled or
    // names no field fails here instead of going unchecked by the loop above.
    for (const auto& field : discreteFields()) names.insert(field.name);
    for (const auto& [name, value] : kNonZeroDefaults) EXPECT_TRUE(names.count(name)) << name;
}

TEST(ControlState, TextsListsAndMacroStateAfterConstruction) {
    GuiApp app;
    EXPECT_EQ(app.selectedMidiDeviceName, "default midi device name");
    EXPECT_EQ(app.presetSaveName, "defaultName00");
    EXPECT_EQ(app.currentPresetName, "defaultCurrentPresetName");
    EXPECT_EQ(app.saveDirectoryName, "defaultnewDirectorySaveName");
    EXPECT_EQ(app.loadDirectoryName, "defaultNewDirectoryLoadName");
    EXPECT_EQ(app.latchThreshold, 0.05f);
    EXPECT_TRUE(app.midiLatchEnabled);
    EXPECT_EQ(app.maxMessages, 10u);
    EXPECT_TRUE(app.midiMessages.empty());
    EXPECT_TRUE(app.midiDeviceNameString.empty());
    EXPECT_TRUE(app.videoDeviceNames.empty());
    EXPECT_EQ(app.currentPresetDirectoryIndex, 0);
    EXPECT_EQ(app.currentPresetIndex, 0);
    // presetQueue is walked, not sized: every entry, however many there are, must be the pair (0,
    // 0).
    for (const auto& entry : app.presetQueue) EXPECT_EQ(entry, std::make_pair(0, 0));
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(app.macroData[m], 0.0f);
        EXPECT_FALSE(app.macroLatch[m]);
        EXPECT_TRUE(app.macroLabels[m].empty());
        for (int s = 0; s < 47; ++s) EXPECT_EQ(app.selectMacro[m][s], 0);
    }
    // Every group starts with both flags off, all 16 values at 0 and every latch down; these are
    // the same values the reset tests expect a cleared group to take.
    for (int g = 0; g < kGroupCount; ++g) {
        const ParameterGroup& group = app.group(g);
        EXPECT_FALSE(group.midiGui);
        EXPECT_FALSE(group.reset);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(group.values[k], 0.0f);
            EXPECT_FALSE(group.latch[k]);
        }
    }
    // The two delay-time labels follow the 45 x 16 parameter labels.
    ASSERT_GE(app.parameterLabels.size(), 2u);
    // Only the last two labels are checked, indexed from the end, so the check holds whatever
    // length the part before them has.
    EXPECT_EQ(app.parameterLabels[app.parameterLabels.size() - 2], "fb1 delay time");
    EXPECT_EQ(app.parameterLabels[app.parameterLabels.size() - 1], "fb2 delay time");
}

// Each kGroups entry must sit at its own index, carry the used count GuiApp::macroGroupCounts
// gives that group and be found again by its key; the used counts of all groups add up to 432.
TEST(GroupTable, FollowsGroupOrderAndUsedCounts) {
    GuiApp app;
    std::set<const ParameterGroup*> distinct;
    int total = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        const GroupInfo& info = kGroups[static_cast<std::size_t>(g)];
        EXPECT_EQ(info.index, g);
        EXPECT_EQ(info.used, GuiApp::macroGroupCounts[g]) << info.key;
        EXPECT_EQ(groupIndexByKey(info.key), g);
        distinct.insert(&app.group(g));
        total += info.used;
    }
    // Collecting addresses proves app.group hands out 45 separate objects: two indices returning
    // one group would shrink the set.
    EXPECT_EQ(distinct.size(), 45u);
    EXPECT_EQ(total, 432);
    // Groups 13/14 and 23/24 are the block edges: 13 is still BLOCK_1, 14 and 23 are BLOCK_2, and
    // 24 starts BLOCK_3.
    EXPECT_EQ(presetBlockKey(kGroups[13].block), "BLOCK_1");
    EXPECT_EQ(presetBlockKey(kGroups[14].block), "BLOCK_2");
    EXPECT_EQ(presetBlockKey(kGroups[23].block), "BLOCK_2");
    EXPECT_EQ(presetBlockKey(kGroups[24].block), "BLOCK_3");
    EXPECT_EQ(groupIndexByKey("noSuchGroup"), -1);
}

// The recording window is made current before setup so what setup paints lands on it; the empty
// data root gives setup nothing to load.
TEST(ControlState, SetupZeroesGroupsAndMacrosAndPaintsTheBackgroundBlack) {
    testsupport::TempDataRoot root;  // an empty data folder: nothing to load
    kit::ConsoleCapture console;
    kit::RecordingWindow window(1280, 720);
    kit::setCurrentWindow(&window);
    GuiApp app;
    for (int g = 0; g < kGroupCount; ++g) {
        // Element 3 of every group, and macro 5 below, get non-neutral values before setup so its
        // zeroing can be seen.
        app.group(g).values[3] = 0.5f;
        app.group(g).latch[3] = true;
    }
    app.macroData[5] = 0.25f;
    app.setup();
    for (int g = 0; g < kGroupCount; ++g) {
        EXPECT_EQ(app.group(g).values[3], 0.0f);
        EXPECT_FALSE(app.group(g).latch[3]);
    }
    EXPECT_EQ(app.macroData[5], 0.0f);
    const float* bg = window.background();
    EXPECT_EQ(bg[0], 0.0f);
    EXPECT_EQ(bg[1], 0.0f);
    EXPECT_EQ(bg[2], 0.0f);
    EXPECT_EQ(bg[3], 1.0f);
    app.exit();
    // The window is a local that dies with this test, so the current-window pointer is cleared
    // after exit instead of being left pointing at it.
    kit::setCurrentWindow(nullptr);
}

}  // namespace
