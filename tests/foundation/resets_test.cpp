// Each reset gives its own fields their neutral values (a value 0, a latch
// false, a switch false, a mode 0, a delay time of 1 frame) and keeps
// everything else.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "support/FieldTable.h"

namespace {

// Field name -> the value a reset gives it. Groups are named "group:<key>"
// (value 0: every element 0 and every latch false); the macro arrays by their
// member names (every entry 0, false or empty).
using NewValues = std::map<std::string, double>;

NewValues withSuffixes(const std::string& p, std::initializer_list<const char*> suffixes, double value) {
    NewValues n;
    for (const char* s : suffixes) n[p + s] = value;
    return n;
}
NewValues adjustSwitchesOff(const std::string& p) {
    return withSuffixes(p,
                        {"HMirror", "VMirror", "HueInvert", "SaturationInvert", "BrightInvert", "HFlip", "VFlip",
                         "RGBInvert", "Solarize"},
                        0);
}
NewValues geoSwitchesOff(const std::string& p) {
    return withSuffixes(p, {"HMirror", "VMirror", "HFlip", "VFlip", "RotateMode"}, 0);
}
NewValues colorSwitchesOff(const std::string& p) {
    return withSuffixes(p, {"HueInvert", "SaturationInvert", "BrightInvert"}, 0);
}
NewValues colorizeSwitchesOff(const std::string& p) { return withSuffixes(p, {"ColorizeSwitch", "ColorizeHSB_RGB"}, 0); }
NewValues mixKeyModesZero(const std::string& p) { return withSuffixes(p, {"KeyOrder", "MixType", "MixOverflow", "KeyMode"}, 0); }
NewValues groupsCleared(int first, int last) {
    NewValues n;
    for (int g = first; g <= last; ++g) n["group:" + std::string(kGroups[static_cast<std::size_t>(g)].key)] = 0;
    return n;
}
NewValues join(std::initializer_list<NewValues> parts) {
    NewValues all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all;
}

// "reset all" empties the whole macro state, the two delay-time shares too.
const NewValues kMacroStateCleared = {{"macroData", 0},      {"macroLatch", 0},
                                      {"macroLabels", 0},    {"selectMacro", 0},
                                      {"macroResetAssignments", 0}, {"fb1DelayTimeMacroValue", 0},
                                      {"fb2DelayTimeMacroValue", 0}};

// Markers are never a neutral value: ints 7, switches on, floats 0.75, group
// elements 0.5 with their latches raised, macros 0.5 / latched / "marker" / 3.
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

// Every field holds either its new value (when the reset names it) or its
// marker.
void expectNewValuesAndMarkers(const GuiApp& app, const NewValues& expected) {
    const auto resets = [&](const std::string& name) { return expected.count(name) != 0; };
    for (const auto& f : discreteFields()) {
        if (resets(f.name))
            EXPECT_EQ(f.read(app), expected.at(f.name)) << f.name << " takes its neutral value";
        else
            EXPECT_TRUE(f.marked(app)) << f.name << " is kept";
    }
    for (int g = 0; g < kGroupCount; ++g) {
        const ParameterGroup& group = app.group(g);
        const std::string key(kGroups[static_cast<std::size_t>(g)].key);
        EXPECT_TRUE(group.midiGui && group.reset) << "midiGui and reset are never reset: " << key;
        const bool cleared = resets("group:" + key);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(group.values[k], cleared ? 0.0f : 0.5f) << key << "[" << k << "]";
            EXPECT_EQ(group.latch[k], !cleared) << key << " latch " << k;
        }
    }
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(app.macroData[m], resets("macroData") ? 0.0f : 0.5f) << m;
        EXPECT_EQ(app.macroLatch[m], !resets("macroLatch")) << m;
        EXPECT_EQ(app.macroLabels[m], resets("macroLabels") ? "" : "marker") << m;
        for (int s = 0; s < 47; ++s)
            EXPECT_EQ(app.selectMacro[m][s], resets("selectMacro") ? 0 : 3) << m << ", " << s;
    }
}

struct ResetCase {
    const char* name;
    std::function<void(GuiApp&)> run;
    NewValues expected;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class ResetValues : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetValues, GiveItsFieldsTheirNeutralValuesAndKeepTheRest) {
    const ResetCase& c = GetParam();
    GuiApp app;
    markEverything(app);
    c.run(app);
    expectNewValuesAndMarkers(app, c.expected);
    // The table names only real fields.
    for (const auto& [name, value] : c.expected) {
        bool known = name.rfind("group:", 0) == 0 || kMacroStateCleared.count(name) != 0;
        for (const auto& f : discreteFields()) known = known || f.name == name;
        EXPECT_TRUE(known) << name;
    }
}

const ResetCase kResetCases[] = {
    {"resetAllParameterGroups", [](GuiApp& a) { a.resetAllParameterGroups(); }, groupsCleared(0, 44)},
    {"resetBlock1Inputs", [](GuiApp& a) { a.resetBlock1Inputs(); },
     join({groupsCleared(0, 5), adjustSwitchesOff("ch1"), adjustSwitchesOff("ch2"), mixKeyModesZero("ch2")})},
    {"resetFb1Groups", [](GuiApp& a) { a.resetFb1Groups(); },
     join({groupsCleared(6, 13), mixKeyModesZero("fb1"), {{"fb1DelayTime", 1}}, geoSwitchesOff("fb1"),
           colorSwitchesOff("fb1")})},
    // The panel's "reset BLOCK_1": the feedback half, then the inputs half.
    {"reset BLOCK_1", [](GuiApp& a) { a.resetFb1Groups(); a.resetBlock1Inputs(); },
     join({groupsCleared(0, 13), adjustSwitchesOff("ch1"), adjustSwitchesOff("ch2"), mixKeyModesZero("ch2"),
           mixKeyModesZero("fb1"), {{"fb1DelayTime", 1}}, geoSwitchesOff("fb1"), colorSwitchesOff("fb1")})},
    {"resetBlock2Input", [](GuiApp& a) { a.resetBlock2Input(); },
     join({groupsCleared(14, 15), adjustSwitchesOff("block2Input")})},
    {"resetFb2Groups", [](GuiApp& a) { a.resetFb2Groups(); },
     join({groupsCleared(16, 23), mixKeyModesZero("fb2"), {{"fb2DelayTime", 1}}, geoSwitchesOff("fb2"),
           colorSwitchesOff("fb2")})},
    {"resetBlock3", [](GuiApp& a) { a.resetBlock3(); },
     join({groupsCleared(24, 44), geoSwitchesOff("block1"), geoSwitchesOff("block2"), colorizeSwitchesOff("block1"),
           colorizeSwitchesOff("block2"), {{"matrixMixType", 0}, {"matrixMixOverflow", 0}},
           mixKeyModesZero("final")})},
    // macrosOn and macroReset are the strip's own switches, the geometry
    // overflow modes and the sources belong to the performer's set-up: kept.
    {"resetAll", [](GuiApp& a) { a.resetAll(); },
     join({groupsCleared(0, 44), adjustSwitchesOff("ch1"), adjustSwitchesOff("ch2"), adjustSwitchesOff("block2Input"),
           geoSwitchesOff("fb1"), geoSwitchesOff("fb2"), geoSwitchesOff("block1"), geoSwitchesOff("block2"),
           colorSwitchesOff("fb1"), colorSwitchesOff("fb2"), colorizeSwitchesOff("block1"),
           colorizeSwitchesOff("block2"), withSuffixes("b1", {"Hypercube", "DancingLine", "Septagram", "LissajousBall"}, 0),
           withSuffixes("b2", {"Hypercube", "DancingLine", "Septagram", "LissajousBall"}, 0), mixKeyModesZero("ch2"),
           mixKeyModesZero("fb1"), mixKeyModesZero("fb2"), mixKeyModesZero("final"),
           {{"matrixMixType", 0}, {"matrixMixOverflow", 0}, {"fb1DelayTime", 1}, {"fb2DelayTime", 1}},
           kMacroStateCleared})},
};

INSTANTIATE_TEST_SUITE_P(Resets, ResetValues, ::testing::ValuesIn(kResetCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
});

}  // namespace
