// Macro state, the selector slot layout and the sixteen binders.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "MidiTestSupport.h"
#include "app/GroupTable.h"
#include "midi/MacroSlots.h"

namespace {

class Macros : public ::testing::Test {
protected:
    // Fills the labels that the binders copy into macroLabels as captions, such as "fb1 rotate
    // <->".
    void SetUp() override { app.fillParameterLabels(); }
    // Runs the 16 binders in macro order, so where two macros share a target, the higher-numbered
    // one writes last.
    void applyAll() {
        for (int m = 0; m < 16; ++m) app.applyMacro(m);
    }
    GuiApp app;
};

// There are 47 slots: 45 group slots plus the two delay-time slots at 14 and 25. macroSelectorSlot
// skips those two: groups 0..13 keep their index, 14..23 move up one and 24..44 move up two, so
// group 44 sits in slot 46.
TEST(MacroSlots, LayoutAndKeys) {
    std::set<int> groups;
    int blockCounts[3] = {};
    for (const MacroSlot& s : kMacroSlots) {
        // The block enum is used as an index 0..2, and the counts 15, 11 and 21 add up to the 47
        // slots.
        blockCounts[static_cast<int>(s.block)]++;
        if (s.kind == MacroSlotKind::Group) {
            groups.insert(s.group);
            EXPECT_EQ(macroSelectorSlot(s.group), s.slot);
        }
    }
    EXPECT_EQ(groups.size(), 45u);
    EXPECT_EQ(blockCounts[0], 15);
    EXPECT_EQ(blockCounts[1], 11);
    EXPECT_EQ(blockCounts[2], 21);
    EXPECT_EQ(kMacroSlots[14].kind, MacroSlotKind::Fb1DelayTime);
    EXPECT_EQ(kMacroSlots[14].keySuffix, "Fb1DelayTime");
    EXPECT_EQ(kMacroSlots[14].block, PresetBlock::Block1);
    EXPECT_EQ(kMacroSlots[25].kind, MacroSlotKind::Fb2DelayTime);
    EXPECT_EQ(kMacroSlots[25].keySuffix, "Fb2DelayTime");
    EXPECT_EQ(kMacroSlots[25].block, PresetBlock::Block2);
    EXPECT_EQ(macroSelectorSlot(13), 13);
    EXPECT_EQ(macroSelectorSlot(14), 15);
    EXPECT_EQ(macroSelectorSlot(23), 24);
    EXPECT_EQ(macroSelectorSlot(24), 26);
    EXPECT_EQ(macroSelectorSlot(44), 46);
    // A selector's key is "selectMacro", then the macro number, then the slot's suffix.
    EXPECT_EQ("selectMacro0" + std::string(kMacroSlots[0].keySuffix), "selectMacro0Ch1Adjust");
    EXPECT_EQ("selectMacro15" + std::string(kMacroSlots[46].keySuffix), "selectMacro15FinalMixAndKeyLfo");
    // The 45 groups use 432 elements between them, and no group uses more than 16.
    EXPECT_EQ(std::accumulate(std::begin(GuiApp::macroGroupCounts), std::end(GuiApp::macroGroupCounts), 0), 432);
    for (int g = 0; g < 45; ++g) {
        const bool all16 = g == 3 || g == 5 || g == 15;  // the three adjust oscillator groups
        EXPECT_EQ(GuiApp::macroGroupCounts[g] == 16, all16) << g;
        EXPECT_EQ(GuiApp::macroGroupCounts[g], kGroups[static_cast<std::size_t>(g)].used) << g;
    }
}

TEST_F(Macros, StateAtStart) {
    EXPECT_FALSE(app.macrosOn);
    EXPECT_FALSE(app.macroReset);
    EXPECT_FALSE(app.macroResetAssignments);
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(app.macroData[m], 0.0f);
        EXPECT_FALSE(app.macroLatch[m]);
        EXPECT_TRUE(app.macroLabels[m].empty());
        for (int s = 0; s < 47; ++s) EXPECT_EQ(app.selectMacro[m][s], 0);
    }
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.0f);
    EXPECT_EQ(app.fb2DelayTimeMacroValue, 0.0f);
}

// (m + s) % 5 - 1 fills the rows with values from -1 to 3, so negative, zero and positive
// selectors must all come back as 0.
TEST_F(Macros, ClearAssignmentsTouchesOnlySelectors) {
    for (int m = 0; m < 16; ++m)
        for (int s = 0; s < 47; ++s) app.selectMacro[m][s] = (m + s) % 5 - 1;
    app.macroData[3] = 0.7f;
    app.macroLatch[3] = true;
    app.macroLabels[3] = "fb1 x <->";
    app.fb1DelayTimeMacroValue = 0.8f;
    app.fb2DelayTimeMacroValue = 0.2f;
    app.clearMacroAssignments();
    for (auto& row : app.selectMacro)
        for (int s : row) EXPECT_EQ(s, 0);
    EXPECT_EQ(app.macroData[3], 0.7f);
    EXPECT_TRUE(app.macroLatch[3]);
    EXPECT_EQ(app.macroLabels[3], "fb1 x <->");
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.8f);
    EXPECT_EQ(app.fb2DelayTimeMacroValue, 0.2f);
}

// resetAll clears every part of the macro state and the assignments request. It leaves the
// macrosOn and macroReset flags as they were set.
TEST_F(Macros, ResetAllClearsTheMacroState) {
    app.selectMacro[2][7] = 4;
    app.macroData[2] = 0.6f;
    app.macroLatch[2] = true;
    app.macroLabels[2] = "fb1 rotate <->";
    app.fb1DelayTimeMacroValue = app.fb2DelayTimeMacroValue = 0.8f;
    app.macrosOn = app.macroReset = app.macroResetAssignments = true;
    app.resetAll();
    EXPECT_EQ(app.selectMacro[2][7], 0);
    EXPECT_EQ(app.macroData[2], 0.0f);
    EXPECT_FALSE(app.macroLatch[2]);
    EXPECT_TRUE(app.macroLabels[2].empty());
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.0f);
    EXPECT_EQ(app.fb2DelayTimeMacroValue, 0.0f);
    EXPECT_FALSE(app.macroResetAssignments);
    EXPECT_TRUE(app.macrosOn);
    EXPECT_TRUE(app.macroReset);
}

// A snapshot of everything a binder may write.
struct Written {
    // Holds every element of the 45 groups in group order, so element k of group g sits at g * 16
    // + k.
    std::vector<float> values;
    float fb1, fb2;
    std::vector<std::string> labels;
    bool operator==(const Written&) const = default;
};
Written snapshot(GuiApp& app) {
    Written w;
    for (int g = 0; g < 45; ++g)
        for (float v : app.group(g).values) w.values.push_back(v);
    w.fb1 = app.fb1DelayTimeMacroValue;
    w.fb2 = app.fb2DelayTimeMacroValue;
    w.labels.assign(std::begin(app.macroLabels), std::end(app.macroLabels));
    return w;
}

struct Target {
    // slot indexes a row of selectMacro, and selector is the value stored there.
    int slot, selector;
};
// v is the macro's value, fb1 and fb2 are the expected delay values with keep meaning unwritten,
// and caption is macro 5's expected label.
struct BinderCase {
    const char* name;
    std::vector<Target> targets;
    float v;
    // Expected writes: (group, element) pairs, delay values (NaN = unchanged), caption.
    std::vector<std::pair<int, int>> elements;
    float fb1, fb2;
    std::string caption;
};

// On a group slot, a selector s from 1 to 16 writes v into element s - 1; any other selector
// writes nothing and leaves the caption. On a delay slot, any selector of 1 or more writes (v + 1)
// / 2, so -1 gives 0, 0 gives 0.5 and 3 gives 2, with no clamping. The caption is the label of the
// last group target in slot order, replaced by the fb1 and then the fb2 delay caption when those
// slots are selected.
TEST_F(Macros, BinderCases) {
    const float keep = -7.0f;  // marks "unchanged" for the delay values
    const std::vector<BinderCase> cases = {
        {"no target", {}, 0.3f, {}, keep, keep, "old"},
        {"negative selectors", {{0, -1}, {14, -3}, {46, -100}}, 0.3f, {}, keep, keep, "old"},
        {"one target", {{0, 1}}, 0.25f, {{0, 0}}, keep, keep, "ch1 x <->"},
        {"several: caption of the last", {{macroSelectorSlot(7), 4}, {macroSelectorSlot(40), 9}}, -0.5f,
         {{7, 3}, {40, 8}}, keep, keep, "matrix b1 b -> b2 b"},
        {"fb1 delay at -1", {{14, 1}}, -1.0f, {}, 0.0f, keep, "fb1 delay time"},
        {"fb1 delay at 0, selector 7", {{14, 7}}, 0.0f, {}, 0.5f, keep, "fb1 delay time"},
        {"fb1 delay at 1", {{14, 1}}, 1.0f, {}, 1.0f, keep, "fb1 delay time"},
        {"group then fb2 delay", {{46, 6}, {25, 1}}, 0.6f, {{44, 5}}, keep, 0.8f, "fb2 delay time"},
        {"both delays", {{14, 1}, {25, 1}}, 0.2f, {}, 0.6f, 0.6f, "fb2 delay time"},
        {"value outside -1..1 unchanged", {{14, 1}, {2, 15}}, 3.0f, {{2, 14}}, 2.0f, keep, "fb1 delay time"},
        {"spare element of a group", {{1, 7}}, 0.4f, {{1, 6}}, keep, keep, ""},
        {"sixteenth element of an adjust group", {{0, 16}}, 0.4f, {{0, 15}}, keep, keep, "null"},
        {"group selector beyond 16 is no target", {{0, 17}, {1, 1000}, {46, 2147483647}}, 0.4f, {}, keep, keep, "old"},
        {"fb1 delay selector 17", {{14, 17}}, 0.5f, {}, 0.75f, keep, "fb1 delay time"},
        {"fb2 delay selector at the int maximum", {{25, 2147483647}}, -0.5f, {}, keep, 0.25f, "fb2 delay time"},
        {"group beyond 16 beside a delay selector 1000", {{0, 17}, {14, 1000}}, 0.0f, {}, 0.5f, keep,
         "fb1 delay time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app per case, so no write from one case shows in the next.
        GuiApp fresh;
        fresh.fillParameterLabels();
        // -7 is outside anything (v + 1) / 2 yields for these values, so an unwritten delay value
        // stays distinct from a written 0.
        fresh.fb1DelayTimeMacroValue = fresh.fb2DelayTimeMacroValue = keep;
        // "old" marks the labels that no binder replaced.
        for (int m = 0; m < 16; ++m) fresh.macroLabels[m] = "old";
        const int m = 5;
        fresh.macroData[m] = c.v;
        // Only macro 5 gets selectors; the other 15 macros have none and write nothing.
        for (const auto& t : c.targets) fresh.selectMacro[m][t.slot] = t.selector;
        Written expected = snapshot(fresh);
        for (const auto& [g, k] : c.elements) expected.values[static_cast<std::size_t>(g * 16 + k)] = c.v;
        expected.fb1 = c.fb1;
        expected.fb2 = c.fb2;
        expected.labels[m] = c.caption;

        for (int i = 0; i < 16; ++i) fresh.applyMacro(i);
        const Written got = snapshot(fresh);
        EXPECT_EQ(got.fb1, expected.fb1);
        EXPECT_EQ(got.fb2, expected.fb2);
        EXPECT_EQ(got.labels, expected.labels);
        EXPECT_TRUE(got.values == expected.values);
        // Selectors stay as stored, whatever their value.
        for (const auto& t : c.targets) EXPECT_EQ(fresh.selectMacro[m][t.slot], t.selector);
    }
}

// Macros 2 and 9 both drive fb1Geo1 element 3 (group 7, selector 4) and the fb1 delay. Macro 9
// runs later, so the element holds -0.2 and the delay holds (-0.2 + 1) / 2 = 0.4. Each macro's
// caption is recomputed on every pass, so removing the delay selectors brings back the group
// label.
TEST_F(Macros, LaterMacroWinsOnASharedElement) {
    const int slot = macroSelectorSlot(7);
    app.selectMacro[2][slot] = 4;
    app.selectMacro[9][slot] = 4;
    app.selectMacro[2][kFb1DelaySlot] = 1;
    app.selectMacro[9][kFb1DelaySlot] = 1;
    app.macroData[2] = 0.6f;
    app.macroData[9] = -0.2f;
    applyAll();
    EXPECT_EQ(app.fb1Geo1.values[3], -0.2f);
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.4f);
    EXPECT_EQ(app.macroLabels[2], "fb1 delay time");
    EXPECT_EQ(app.macroLabels[9], "fb1 delay time");
    app.selectMacro[2][kFb1DelaySlot] = app.selectMacro[9][kFb1DelaySlot] = 0;
    applyAll();
    EXPECT_EQ(app.macroLabels[2], "fb1 rotate <->");
    EXPECT_EQ(app.macroLabels[9], "fb1 rotate <->");
}

// Clearing the selectors stops all writes. Group 33's element 1 and the fb2 delay keep what macro
// 0 wrote at 0.5, namely 0.5 and 0.75, and the caption stays.
TEST_F(Macros, RemovedTargetKeepsItsLastValueAndCaption) {
    app.selectMacro[0][kFb2DelaySlot] = 1;
    app.selectMacro[0][macroSelectorSlot(33)] = 2;
    app.macroData[0] = 0.5f;
    applyAll();
    EXPECT_EQ(app.block2Colorize.values[1], 0.5f);
    EXPECT_EQ(app.fb2DelayTimeMacroValue, 0.75f);
    app.clearMacroAssignments();
    app.macroData[0] = -0.5f;
    applyAll();
    EXPECT_EQ(app.block2Colorize.values[1], 0.5f);
    EXPECT_EQ(app.fb2DelayTimeMacroValue, 0.75f);
    EXPECT_EQ(app.macroLabels[0], "fb2 delay time");
}

// Selector 3 on slot 0 writes only ch1Adjust element 2. The group's latch, midiGui and reset
// fields are left as they were.
TEST_F(Macros, BinderLeavesGroupFlagsAlone) {
    app.selectMacro[1][0] = 3;
    app.ch1Adjust.latch[2] = true;
    app.ch1Adjust.midiGui = true;
    app.macroData[1] = 0.9f;
    app.applyMacro(1);
    EXPECT_EQ(app.ch1Adjust.values[2], 0.9f);
    EXPECT_TRUE(app.ch1Adjust.latch[2]);
    EXPECT_TRUE(app.ch1Adjust.midiGui);
    EXPECT_FALSE(app.ch1Adjust.reset);
    const Written before = snapshot(app);
    // Macro indices outside 0..15 write nothing.
    app.applyMacro(-1);
    app.applyMacro(16);
    EXPECT_TRUE(snapshot(app) == before);
}

}  // namespace

namespace {

// Macro 2 at 0.6 on the feedback 1 delay time and fb1Geo1 element 3, after a
// frame of the macro section.
class MacroRequests : public ::testing::Test {
protected:
    // Macro 2 selects the fb1 delay with selector 1 and group 7 element 3 with selector 4. After
    // the first updateMacros, the delay holds (0.6 + 1) / 2 = 0.8, and the latch set here has been
    // cleared.
    void SetUp() override {
        miditest::clearMidiCC();
        app.fillParameterLabels();
        app.selectMacro[2][kFb1DelaySlot] = 1;
        app.selectMacro[2][macroSelectorSlot(7)] = 4;
        app.macroData[2] = 0.6f;
        app.macroLatch[2] = true;
        app.updateMacros();  // macros off: no take-over, binders still run
        ASSERT_EQ(app.fb1Geo1.values[3], 0.6f);
        ASSERT_EQ(app.fb1DelayTimeMacroValue, 0.8f);
        ASSERT_EQ(app.macroLabels[2], "fb1 delay time");
        ASSERT_FALSE(app.macroLatch[2]);  // switched off: flags cleared
        // Set again so that each test can see whether its request clears it.
        app.macroLatch[2] = true;
    }
    GuiApp app;
};

// A reset request is consumed in one call. Values go to 0 and flags clear before the binders run,
// so the selected element receives 0 and the delay 0.5, while the selectors and the caption stay.
TEST_F(MacroRequests, ResetZeroesValuesAndTheBindersWriteZero) {
    app.macroReset = true;
    app.updateMacros();
    EXPECT_FALSE(app.macroReset);
    EXPECT_EQ(app.macroData[2], 0.0f);
    EXPECT_FALSE(app.macroLatch[2]);
    EXPECT_EQ(app.fb1Geo1.values[3], 0.0f);
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.5f);  // 59 frames again
    EXPECT_EQ(app.macroLabels[2], "fb1 delay time");
    EXPECT_EQ(app.selectMacro[2][kFb1DelaySlot], 1);
}

// The assignments request clears data, flags, captions and every selector of all 16 macros. With
// nothing selected, the binders write nothing, so the element and the delay keep 0.6 and 0.8.
TEST_F(MacroRequests, ResetAssignmentsKeepsTheDelayValueAndTheElement) {
    app.macroResetAssignments = true;
    app.updateMacros();
    EXPECT_FALSE(app.macroResetAssignments);
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(app.macroData[m], 0.0f);
        EXPECT_FALSE(app.macroLatch[m]);
        EXPECT_TRUE(app.macroLabels[m].empty());
        for (int s = 0; s < 47; ++s) EXPECT_EQ(app.selectMacro[m][s], 0);
    }
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.8f);
    EXPECT_EQ(app.fb1Geo1.values[3], 0.6f);
}

// knob(100) ≈ 0.575 is 0.025 from 0.55, so the macro latches. The binder writes the knob's value
// into fb1Geo1 in the same call, which means take-over runs before the binders.
TEST_F(MacroRequests, TakeOverReachesTargetsInTheSameFrame) {
    app.macrosOn = true;
    midiCC[2] = (100.0f - 63.5f) / 63.5f;
    app.macroData[2] = 0.55f;  // within 0.05 of the knob
    app.updateMacros();
    EXPECT_TRUE(app.macroLatch[2]);
    EXPECT_EQ(app.fb1Geo1.values[3], midiCC[2]);
    // This fixture has no TearDown, so the shared knob values are cleared here.
    miditest::clearMidiCC();
}

}  // namespace
