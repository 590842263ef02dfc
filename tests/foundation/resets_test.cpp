// Each reset changes exactly its own set of fields and keeps everything else.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "support/FieldTable.h"

namespace {

using Names = std::set<std::string>;

Names adjustSwitches(const std::string& p) {
    Names n;
    for (const char* s : {"HMirror", "VMirror", "HueInvert", "SaturationInvert", "BrightInvert", "HFlip", "VFlip",
                          "RGBInvert", "Solarize"})
        n.insert(p + s);
    return n;
}
Names geoSwitches(const std::string& p) {
    Names n;
    for (const char* s : {"HMirror", "VMirror", "HFlip", "VFlip", "RotateMode"}) n.insert(p + s);
    return n;
}
Names colorSwitches(const std::string& p) { return {p + "HueInvert", p + "SaturationInvert", p + "BrightInvert"}; }
Names colorizeSwitches(const std::string& p) { return {p + "ColorizeSwitch", p + "ColorizeHSB_RGB"}; }
Names mixKeyModes(const std::string& p) { return {p + "KeyOrder", p + "MixType", p + "MixOverflow", p + "KeyMode"}; }
Names groupRange(int first, int last) {
    Names n;
    for (int g = first; g <= last; ++g) n.insert("group:" + std::string(kGroups[static_cast<std::size_t>(g)].key));
    return n;
}
Names join(std::initializer_list<Names> parts) {
    Names all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all;
}

const Names kMacroState = {"macroData", "macroLatch", "macroLabels", "selectMacro", "macroResetAssignments",
                           "fb1DelayTimeMacroValue", "fb2DelayTimeMacroValue"};

void markEverything(GuiApp& app) {
    for (const auto& f : discreteFields()) f.mark(app);
    for (int g = 0; g < kGroupCount; ++g) {
        ParameterGroup& group = app.group(g);
        group.midiGui = true;
        group.reset = true;
        for (int k = 0; k < 16; ++k) {
            group.values[k] = 0.5f;
            group.latch[k] = true;
        }
    }
    for (int m = 0; m < 16; ++m) {
        app.macroData[m] = 0.5f;
        app.macroLatch[m] = true;
        app.macroLabels[m] = "marker";
        for (int s = 0; s < 47; ++s) app.selectMacro[m][s] = 3;
    }
}

// Names of everything that no longer holds its marker.
Names changedFields(const GuiApp& app) {
    Names changed;
    for (const auto& f : discreteFields())
        if (!f.marked(app)) changed.insert(f.name);
    for (int g = 0; g < kGroupCount; ++g) {
        const ParameterGroup& group = app.group(g);
        EXPECT_TRUE(group.midiGui && group.reset) << "midiGui and reset are never reset: " << kGroups[g].key;
        bool cleared = true, untouched = true;
        for (int k = 0; k < 16; ++k) {
            cleared = cleared && group.values[k] == 0.0f && !group.latch[k];
            untouched = untouched && group.values[k] == 0.5f && group.latch[k];
        }
        EXPECT_TRUE(cleared || untouched) << "a group is cleared whole or not at all: " << kGroups[g].key;
        if (cleared) changed.insert("group:" + std::string(kGroups[static_cast<std::size_t>(g)].key));
    }
    bool data = false, latch = false, labels = false, select = false;
    for (int m = 0; m < 16; ++m) {
        data = data || app.macroData[m] != 0.5f;
        latch = latch || !app.macroLatch[m];
        labels = labels || app.macroLabels[m] != "marker";
        for (int s = 0; s < 47; ++s) select = select || app.selectMacro[m][s] != 3;
    }
    if (data) changed.insert("macroData");
    if (latch) changed.insert("macroLatch");
    if (labels) changed.insert("macroLabels");
    if (select) changed.insert("selectMacro");
    return changed;
}

struct ResetCase {
    const char* name;
    std::function<void(GuiApp&)> run;
    Names expected;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class ResetScope : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetScope, ChangesExactlyItsFields) {
    const ResetCase& c = GetParam();
    GuiApp app;
    markEverything(app);
    c.run(app);
    Names changed = changedFields(app);
    Names extra, missing;
    for (const auto& n : changed)
        if (!c.expected.count(n)) extra.insert(n);
    for (const auto& n : c.expected)
        if (!changed.count(n)) missing.insert(n);
    std::string e, m;
    for (const auto& n : extra) e += n + " ";
    for (const auto& n : missing) m += n + " ";
    EXPECT_TRUE(extra.empty()) << "changed but should be kept: " << e;
    EXPECT_TRUE(missing.empty()) << "kept but should change: " << m;
}

const ResetCase kResetCases[] = {
    {"resetAllParameterGroups", [](GuiApp& a) { a.resetAllParameterGroups(); }, groupRange(0, 44)},
    {"resetBlock1Inputs", [](GuiApp& a) { a.resetBlock1Inputs(); },
     join({groupRange(0, 5), adjustSwitches("ch1"), adjustSwitches("ch2"), mixKeyModes("ch2")})},
    {"resetFb1Groups", [](GuiApp& a) { a.resetFb1Groups(); },
     join({groupRange(6, 13), mixKeyModes("fb1"), {"fb1DelayTime"}, geoSwitches("fb1"), colorSwitches("fb1")})},
    {"resetBlock2Input", [](GuiApp& a) { a.resetBlock2Input(); },
     join({groupRange(14, 15), adjustSwitches("block2Input")})},
    {"resetFb2Groups", [](GuiApp& a) { a.resetFb2Groups(); },
     join({groupRange(16, 23), mixKeyModes("fb2"), {"fb2DelayTime"}, geoSwitches("fb2"), colorSwitches("fb2")})},
    {"resetBlock3", [](GuiApp& a) { a.resetBlock3(); },
     join({groupRange(24, 44), geoSwitches("block1"), geoSwitches("block2"), colorizeSwitches("block1"),
           colorizeSwitches("block2"), {"matrixMixType", "matrixMixOverflow"}, mixKeyModes("final")})},
    {"resetAll", [](GuiApp& a) { a.resetAll(); },
     join({groupRange(0, 44), adjustSwitches("ch1"), adjustSwitches("ch2"), adjustSwitches("block2Input"),
           geoSwitches("fb1"), geoSwitches("fb2"), geoSwitches("block1"), geoSwitches("block2"),
           colorSwitches("fb1"), colorSwitches("fb2"), colorizeSwitches("block1"), colorizeSwitches("block2"),
           {"b1Hypercube", "b1DancingLine", "b1Septagram", "b1LissajousBall", "b2Hypercube", "b2DancingLine",
            "b2Septagram", "b2LissajousBall"},
           mixKeyModes("ch2"), mixKeyModes("fb1"), mixKeyModes("fb2"), mixKeyModes("final"),
           {"matrixMixType", "matrixMixOverflow", "fb1DelayTime", "fb2DelayTime"}, kMacroState})},
};

INSTANTIATE_TEST_SUITE_P(Resets, ResetScope, ::testing::ValuesIn(kResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resets, NeutralValuesAreTheOnesAPerformerExpects) {
    GuiApp app;
    markEverything(app);
    app.resetAll();
    EXPECT_EQ(app.fb1DelayTime, 1);
    EXPECT_EQ(app.fb2DelayTime, 1);
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.0f);
    EXPECT_FALSE(app.b2LissajousBall);
    EXPECT_EQ(app.finalKeyMode, 0);
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(app.macroData[m], 0.0f);
        EXPECT_FALSE(app.macroLatch[m]);
        EXPECT_EQ(app.macroLabels[m], "");
        for (int s = 0; s < 47; ++s) EXPECT_EQ(app.selectMacro[m][s], 0);
    }
    // macrosOn and macroReset are the strip's own switches: kept.
    EXPECT_TRUE(app.macrosOn);
    EXPECT_TRUE(app.macroReset);
    // Geometry overflow modes and sources survive every reset.
    EXPECT_EQ(app.ch1GeoOverflow, 7);
    EXPECT_EQ(app.block2GeoOverflow, 7);
    EXPECT_EQ(app.ch1Source, 7);
}

}  // namespace
