// The variant key: which stages of each program the control state can take
// away from neutral. It must change when, and only when, a stage can become
// active, so a program never misses a stage the picture needs and the
// engine does not build variants for nothing.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "engine/eval/ParameterEvaluation.h"
#include "engine/variants/StageTable.h"
#include "midi/MacroSlots.h"

namespace {

// The key of program `pass` holding exactly the named stages.
StageMask keyOf(int pass, std::initializer_list<const char*> stages) {
    StageMask key = 0;
    const auto table = programStages(pass);
    for (const char* name : stages) {
        bool found = false;
        for (std::size_t i = 0; i < table.size(); ++i)
            if (std::string(table[i].leaveOut) == std::string("NO_") + name) {
                key |= StageMask{1} << i;
                found = true;
            }
        EXPECT_TRUE(found) << name;
    }
    return key;
}

struct KeyCase {
    const char* what;
    std::function<void(GuiApp&)> set;
    StageMask pass1, pass2, pass3;
};

class VariantKey : public ::testing::Test {
protected:
    StageMask key(int pass) {
        targets.collect(gui);
        evaluation.evaluate(gui);
        return variantKey(pass, gui, targets, evaluation);
    }
    GuiApp gui;
    MacroTargets targets;
    ParameterEvaluation evaluation;
};

TEST_F(VariantKey, EachStageJoinsTheKeyWhenItsControlsCanLeaveNeutral) {
    const KeyCase cases[] = {
        {"neutral", [](GuiApp&) {}, 0, 0, 0},
        {"ch1 blur", [](GuiApp& g) { g.ch1Adjust.values[10] = 0.5f; }, keyOf(0, {"CH1_FILTERS", "CH1_AVERAGE"}), 0, 0},
        // Boost alone reads no average.
        {"ch1 boost", [](GuiApp& g) { g.ch1Adjust.values[14] = -0.1f; }, keyOf(0, {"CH1_FILTERS"}), 0, 0},
        {"ch1 kaleidoscope", [](GuiApp& g) { g.ch1Adjust.values[8] = 0.3f; },
         keyOf(0, {"CH1_GEOMETRY", "CH1_KALEIDOSCOPE"}), 0, 0},
        {"ch1 zoom", [](GuiApp& g) { g.ch1Adjust.values[2] = 0.3f; }, keyOf(0, {"CH1_GEOMETRY"}), 0, 0},
        {"ch1 mirrored", [](GuiApp& g) { g.ch1HMirror = true; }, keyOf(0, {"CH1_GEOMETRY"}), 0, 0},
        {"fb1 shear oscillating in the loop",
         [](GuiApp& g) {
             g.fb1MixAndKey.values[0] = 0.5f;
             g.fb1Geo1Lfo2.values[4] = 0.1f;
         },
         keyOf(0, {"FB1", "FB1_GEOMETRY"}), 0, 0},
        {"block 2 rotated but not mixed", [](GuiApp& g) { g.block2Geo.values[3] = 0.2f; }, 0, 0, 0},
        {"ch1 attenuation oscillating", [](GuiApp& g) { g.ch1AdjustLfo.values[10] = 0.2f; }, keyOf(0, {"CH1_COLOUR"}),
         0, 0},
        {"ch1 posterize", [](GuiApp& g) { g.ch1Adjust.values[7] = 0.5f; }, keyOf(0, {"CH1_COLOUR"}), 0, 0},
        {"ch1 posterize switched off by a negative knob", [](GuiApp& g) { g.ch1Adjust.values[7] = -0.5f; }, 0, 0, 0},
        {"ch1 solarize", [](GuiApp& g) { g.ch1Solarize = true; }, keyOf(0, {"CH1_COLOUR"}), 0, 0},
        {"ch2 blur while channel 2 is not mixed in", [](GuiApp& g) { g.ch2Adjust.values[10] = 0.5f; }, 0, 0, 0},
        {"ch2 mixed in with blur",
         [](GuiApp& g) {
             g.ch2MixAndKey.values[0] = 0.5f;
             g.ch2Adjust.values[10] = 0.5f;
         },
         keyOf(0, {"CH2", "CH2_FILTERS", "CH2_AVERAGE"}), 0, 0},
        {"ch2 keyed in by its threshold", [](GuiApp& g) { g.ch2MixAndKey.values[4] = 0.2f; }, keyOf(0, {"CH2"}), 0, 0},
        {"fb1 mix oscillating", [](GuiApp& g) { g.fb1MixAndKeyLfo.values[0] = 0.3f; }, keyOf(0, {"FB1"}), 0, 0},
        {"fb1 temporal filter 2 in the loop",
         [](GuiApp& g) {
             g.fb1MixAndKey.values[0] = 0.5f;
             g.fb1Filters.values[7] = 0.5f;
         },
         keyOf(0, {"FB1", "FB1_TEMPORAL2"}), 0, 0},
        {"fb1 hue drift in the loop",
         [](GuiApp& g) {
             g.fb1MixAndKey.values[0] = 0.5f;
             g.fb1Color1.values[0] = 0.02f;
         },
         keyOf(0, {"FB1", "FB1_COLOUR"}), 0, 0},
        {"fb2 in the loop with its filters",
         [](GuiApp& g) {
             g.fb2MixAndKey.values[0] = 0.5f;
             g.fb2Filters.values[2] = 0.5f;
         },
         0, keyOf(1, {"FB2", "FB2_FILTERS", "FB2_AVERAGE"}), 0},
        {"block-2 input inverted", [](GuiApp& g) { g.block2InputRGBInvert = true; }, 0, keyOf(1, {"INPUT_COLOUR"}), 0},
        {"block 1 colorized", [](GuiApp& g) { g.block1ColorizeSwitch = true; }, 0, 0, keyOf(2, {"BLOCK1_COLORIZE"})},
        {"block 2 colorized but not mixed", [](GuiApp& g) { g.block2ColorizeSwitch = true; }, 0, 0, 0},
        {"one matrix gain", [](GuiApp& g) { g.matrixMix.values[4] = 0.1f; }, 0, 0, keyOf(2, {"BLOCK2", "MATRIX"})},
        {"matrix gain oscillating", [](GuiApp& g) { g.matrixMixLfo2.values[2] = 0.1f; }, 0, 0,
         keyOf(2, {"BLOCK2", "MATRIX"})},
        {"final soft edge", [](GuiApp& g) { g.finalMixAndKey.values[5] = 0.1f; }, 0, 0,
         keyOf(2, {"BLOCK2", "FINAL_MIX"})},
        {"a macro targets ch1 sharpen",
         [](GuiApp& g) { g.selectMacro[5][macroSelectorSlot(groupIndexByKey("ch1Adjust"))] = 13; },
         keyOf(0, {"CH1_FILTERS", "CH1_AVERAGE"}), 0, 0},
        // Blur and sharpen cancel: the filter's weight, blur minus sharpen
        // as evaluated (sharpen's range is 1 on the channels and blocks), is
        // 0, so it reads no average; boost still needs the filters.
        {"ch1 blur cancelling sharpen, boost on",
         [](GuiApp& g) {
             g.ch1Adjust.values[10] = 0.5f;
             g.ch1Adjust.values[12] = 0.5f;
             g.ch1Adjust.values[14] = 0.3f;
         },
         keyOf(0, {"CH1_FILTERS"}), 0, 0},
        {"block 1 blur cancelling sharpen",
         [](GuiApp& g) {
             g.block1Filters.values[0] = 0.7f;
             g.block1Filters.values[2] = 0.7f;
         },
         0, 0, keyOf(2, {"BLOCK1_FILTERS"})},
        // On a feedback filter sharpen's range is 0.6: equal knobs leave a
        // weight of 0.2, and a sharpen knob of 5/3 the blur's cancels it.
        {"fb1 blur and sharpen knobs equal in the loop",
         [](GuiApp& g) {
             g.fb1MixAndKey.values[0] = 0.5f;
             g.fb1Filters.values[0] = 0.5f;
             g.fb1Filters.values[2] = 0.5f;
         },
         keyOf(0, {"FB1", "FB1_FILTERS", "FB1_AVERAGE"}), 0, 0},
        {"fb2 blur cancelling the scaled sharpen in the loop",
         [](GuiApp& g) {
             g.fb2MixAndKey.values[0] = 0.5f;
             g.fb2Filters.values[0] = 0.3f;
             g.fb2Filters.values[2] = 0.5f;
         },
         0, keyOf(1, {"FB2", "FB2_FILTERS"}), 0},
        // A macro may move one of them apart at any moment.
        {"ch1 blur cancelling sharpen, a macro targets sharpen",
         [](GuiApp& g) {
             g.ch1Adjust.values[10] = 0.5f;
             g.ch1Adjust.values[12] = 0.5f;
             g.selectMacro[2][macroSelectorSlot(groupIndexByKey("ch1Adjust"))] = 13;
         },
         keyOf(0, {"CH1_FILTERS", "CH1_AVERAGE"}), 0, 0},
        {"block 2 mixed in, blur cancelling sharpen, a macro targets blur",
         [](GuiApp& g) {
             g.matrixMix.values[4] = 0.1f;
             g.block2Filters.values[0] = 0.5f;
             g.block2Filters.values[2] = 0.5f;
             g.selectMacro[0][macroSelectorSlot(groupIndexByKey("block2Filters"))] = 1;
         },
         0, 0, keyOf(2, {"BLOCK2", "MATRIX", "BLOCK2_FILTERS", "BLOCK2_AVERAGE"})},
        {"a macro targets the final mix amount",
         [](GuiApp& g) { g.selectMacro[0][macroSelectorSlot(groupIndexByKey("finalMixAndKey"))] = 1; }, 0, 0,
         keyOf(2, {"BLOCK2", "FINAL_MIX"})},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        GuiApp fresh;
        c.set(fresh);
        MacroTargets t;
        t.collect(fresh);
        ParameterEvaluation evaluation;
        evaluation.evaluate(fresh);
        EXPECT_EQ(variantKey(0, fresh, t, evaluation), c.pass1);
        EXPECT_EQ(variantKey(1, fresh, t, evaluation), c.pass2);
        EXPECT_EQ(variantKey(2, fresh, t, evaluation), c.pass3);
    }
}

// Key colours, radii, slices and oscillator rates change the picture only
// through a stage that something else turns on: no knob of theirs may change
// the key.
TEST_F(VariantKey, ControlsThatAreNoStageLeaveTheKeyAlone) {
    struct Knob {
        const char* group;
        std::initializer_list<int> elements;
    };
    const Knob knobs[] = {
        {"ch1Adjust", {9, 11, 13}},
        {"ch1AdjustLfo", {1, 3, 9, 11, 14, 15}},
        {"fb1Geo1", {9}},
        {"fb1Geo1Lfo1", {1, 3, 5, 7}},
        {"fb1Geo1Lfo2", {1, 3, 8, 9}},
        {"fb1MixAndKey", {1, 2, 3}},
        {"fb1Filters", {1, 3}},
        {"block1Geo", {9}},
        {"block1Colorize", {0, 5, 14}},
        {"finalMixAndKey", {1, 2, 3}},
        {"matrixMixLfo1", {3, 4, 5}},
    };
    const StageMask before[] = {key(0), key(1), key(2)};
    for (const Knob& k : knobs)
        for (int e : k.elements) {
            SCOPED_TRACE(std::string(k.group) + " " + std::to_string(e));
            ParameterGroup& g = gui.group(groupIndexByKey(k.group));
            g.values[e] = 0.7f;
            for (int p = 0; p < kProgramCount; ++p) EXPECT_EQ(key(p), before[p]);
            g.values[e] = 0.0f;
        }
    // Moving a knob whose stage is already active keeps the key too, and so
    // does a rotate mode without a rotation.
    gui.fb1MixAndKey.values[0] = 0.2f;
    gui.fb1Geo1.values[2] = 0.04f;
    const StageMask active = key(0);
    gui.fb1MixAndKey.values[0] = 0.9f;
    gui.fb1Geo1.values[2] = -0.3f;
    gui.fb1RotateMode = true;
    EXPECT_EQ(key(0), active);
}

TEST_F(VariantKey, EveryStageNamesADefineAndComesAfterItsParent) {
    for (int p = 0; p < kProgramCount; ++p) {
        const auto stages = programStages(p);
        ASSERT_LE(stages.size(), 32u);
        for (std::size_t i = 0; i < stages.size(); ++i) {
            EXPECT_EQ(std::string(stages[i].leaveOut).rfind("NO_", 0), 0u) << stages[i].leaveOut;
            EXPECT_LT(stages[i].parent, static_cast<int>(i)) << stages[i].leaveOut;
        }
    }
}

// Other tables find a stage by its define (the filters' sites do, to tell
// whether a filter's layer is mixed in): a name the program has no stage
// for stops the program with a line naming it, as the table's own faults
// do, where a bit of 0 would leave what it marks off without a word.
TEST(StageBit, IsTheStagesBitAndANameThatIsNoStageIsAFault) {
    for (int p = 0; p < kProgramCount; ++p) {
        const auto stages = programStages(p);
        for (std::size_t i = 0; i < stages.size(); ++i)
            EXPECT_EQ(stageBit(p, stages[i].leaveOut), StageMask{1} << i) << stages[i].leaveOut;
    }
    EXPECT_DEATH(stageBit(0, "NO_SUCH_STAGE"), "stage table fault: no such stage: NO_SUCH_STAGE in program 0");
    EXPECT_DEATH(stageBit(2, "NO_CH1_FILTERS"), "stage table fault: no such stage: NO_CH1_FILTERS in program 2");
}

TEST(VariantSource, DefinesTheStagesLeftOutRightAfterTheVersionLine) {
    const std::string source = "#version 150\nvoid main() {}\n";
    EXPECT_EQ(variantSource(source, 2, fullKey(2)), source);
    const std::string variant = variantSource(source, 2, fullKey(2) & ~keyOf(2, {"MATRIX", "BLOCK1_FILTERS"}));
    EXPECT_EQ(variant, "#version 150\n#define NO_BLOCK1_FILTERS\n#define NO_MATRIX\n#line 2\nvoid main() {}\n");
}

}  // namespace
