// The "midi macro" section: its widgets and their layout, the switches, and
// the order of reset requests, MIDI take-over and binders within a frame.
#include <gtest/gtest.h>

#include <string>

#include "MacroStripHelpers.h"
#include "midi/MacroSlots.h"
#include "panel/MacroStrip.h"

using macrostrip::inPanel;
using macrostrip::MacroStripFixture;

namespace {

// Each macro slider carries a hidden-label ID made only of its index, e.g. "##3".
std::string sliderId(int k) {
    return "##" + std::to_string(k);
}
std::string selectId(int k) {
    return "select ##macro" + std::to_string(k);
}

// macroValueText formats with default float formatting, then cuts the text. The cases show
// positive values kept to five characters and negative values to six. For example, 123456 becomes
// "12345" and -2.5e9 becomes "-2.5e+".
TEST(MacroValueText, DefaultFormattingCutToFiveOrSixCharacters) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"}, {0.123456f, "0.123"}, {-0.123456f, "-0.123"}, {-1.0f, "-1"},        {1.0f, "1"},
        {0.0f, "0"},   {-0.5f, "-0.5"},      {1e-5f, "1e-05"},       {123456.0f, "12345"}, {-2.5e9f, "-2.5e+"},
    };
    for (const auto& c : cases) EXPECT_EQ(panel::macroValueText(c.value), c.text) << c.value;
}

using MacroStrip = MacroStripFixture;

// While the "midi macro" tree node is closed, no binder, caption or take-over runs. The parameter,
// the delay share, the label and the latch all keep their initial values.
TEST_F(MacroStrip, ClosedAtStartAndWhileClosedNoMacroWritesAnything) {
    app.selectMacro[0][0] = 1;
    app.selectMacro[1][kFb1DelaySlot] = 1;
    app.macroData[0] = 0.7f;
    app.macroData[1] = 0.2f;
    app.macrosOn = true;
    // The MIDI value equals macroData[0], so it would latch at once if take-over were running.
    midiCC[0] = 0.7f;
    h.frame(3);
    EXPECT_FALSE(h.nodeOpen(inPanel({"midi macro"})));
    EXPECT_EQ(app.ch1Adjust.values[0], 0.0f);
    EXPECT_EQ(app.fb1DelayTimeMacroValue, 0.0f);
    EXPECT_EQ(app.macroLabels[0], "");
    EXPECT_FALSE(app.macroLatch[0]) << "no take-over while the section is closed";

    // Opening applies every macro at once.
    h.click(inPanel({"midi macro"}));
    EXPECT_FLOAT_EQ(app.ch1Adjust.values[0], 0.7f);
    // 0.6 comes from macroData[1] = 0.2 mapped through (v + 1) * 0.5.
    EXPECT_FLOAT_EQ(app.fb1DelayTimeMacroValue, 0.6f);
    EXPECT_EQ(app.macroLabels[0], "ch1 x <->");
    EXPECT_EQ(app.macroLabels[1], "fb1 delay time");

    // Closed again: the parameter can be moved freely.
    closeStrip();
    app.ch1Adjust.values[0] = -0.4f;
    h.frame(2);
    EXPECT_FLOAT_EQ(app.ch1Adjust.values[0], -0.4f);
}

// The three switches share one row, left to right. Below them come two rows of eight macro
// columns. The first row has its buttons under the sliders and the second row has them above, so
// the buttons meet at the separator.
TEST_F(MacroStrip, SwitchesInARowThenTwoRowsOfEightColumnsMeetingAtTheSeparator) {
    openStrip();
    const ImRect on = pressAndMeasure(inPanel({"macros on ##midimacro"}));
    const ImRect reset = pressAndMeasure(inPanel({"reset ##midimacro"}));
    const ImRect resetAll = pressAndMeasure(inPanel({"reset assignments ##midimacro"}));
    EXPECT_FLOAT_EQ(on.Min.y, reset.Min.y);
    EXPECT_FLOAT_EQ(reset.Min.y, resetAll.Min.y);
    EXPECT_LT(on.Max.x, reset.Min.x);
    EXPECT_LT(reset.Max.x, resetAll.Min.x);

    ImRect slider[16], button[16];
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        slider[k] = pressAndMeasure(inPanel({sliderId(k)}));
        button[k] = pressAndMeasure(inPanel({selectId(k)}));
        // Every slider measures 10 by 80 pixels.
        EXPECT_FLOAT_EQ(slider[k].GetWidth(), 10.0f);
        EXPECT_FLOAT_EQ(slider[k].GetHeight(), 80.0f);
        EXPECT_GT(slider[k].Min.y, on.Max.y);
        if (k < 8) {
            EXPECT_LT(slider[k].Max.y, button[k].Min.y) << "first row: button under the slider";
        } else {
            EXPECT_LT(button[k].Max.y, slider[k].Min.y) << "second row: button above the slider";
        }
        if (k % 8 != 0) {
            EXPECT_GT(slider[k].Min.x, slider[k - 1].Max.x) << "one column per macro, in order";
            EXPECT_FLOAT_EQ(slider[k].Min.y, slider[k - 1].Min.y);
        }
    }
    EXPECT_GT(button[8].Min.y, button[0].Max.y);
    // The gap between the two rows of buttons is smaller than the gap from a first-row button down
    // to a second-row slider. This shows the buttons sit next to the separator.
    EXPECT_LT(button[8].Min.y - button[0].Max.y, slider[8].Min.y - button[0].Max.y)
        << "the two rows' buttons face each other across the separator";
    EXPECT_EQ(app.macroData[0], 0.0f) << "pressing a slider without moving it keeps its value";
}

TEST_F(MacroStrip, ColumnsShowEachMacrosCaptionAndValueAsPlainText) {
    app.selectMacro[3][0] = 1;              // "ch1 x <->"
    app.selectMacro[9][kFb2DelaySlot] = 1;  // "fb2 delay time"
    app.macroData[3] = 0.123456f;
    app.macroData[9] = -0.123456f;
    app.macroData[12] = -1.0f;
    // Drawing the caption must not treat '%' or '##' as format codes or an ID; the raw string has
    // to appear in the drawn text.
    app.macroLabels[12] = "50%s %d ##odd";  // a caption is data: never a format
    openStrip();
    const std::string texts = drawnTexts();
    for (const char* t : {"ch1 x <->", "fb2 delay time", "0.123", "-0.123", "-1", "50%s %d ##odd", "select"})
        EXPECT_NE(texts.find(t), std::string::npos) << t << "\n" << texts;
    // The caption is drawn before the value within a column.
    EXPECT_LT(texts.find("ch1 x <->"), texts.find("0.123")) << "caption, then value";
    EXPECT_LT(texts.find("macros on"), texts.find("ch1 x <->"));
    EXPECT_LT(texts.find("reset assignments"), texts.find("ch1 x <->"));
}

// "reset" zeroes every macro value and latch and resets the delay shares. It leaves selectors and
// captions as they are.
TEST_F(MacroStrip, ResetZeroesValuesAndDelaySharesButKeepsTargetsAndCaptions) {
    // Macro 2 at 0.6 drives the feedback 1 delay time and fb1Geo1 element 3.
    app.selectMacro[2][kFb1DelaySlot] = 1;
    app.selectMacro[2][macroSelectorSlot(7)] = 4;
    app.macroData[2] = 0.6f;
    app.macroLatch[2] = true;
    app.fb2DelayTimeMacroValue = 0.9f;
    openStrip();
    EXPECT_FLOAT_EQ(app.fb1Geo1.values[3], 0.6f);
    // The delay share is (0.6 + 1) * 0.5 = 0.8.
    EXPECT_FLOAT_EQ(app.fb1DelayTimeMacroValue, 0.8f);
    EXPECT_EQ(app.macroLabels[2], "fb1 delay time");

    h.click(inPanel({"reset ##midimacro"}));
    EXPECT_FALSE(app.macroReset) << "performed and lowered in the frame it was raised";
    EXPECT_EQ(app.macroData[2], 0.0f);
    EXPECT_FALSE(app.macroLatch[2]);
    EXPECT_EQ(app.fb1Geo1.values[3], 0.0f) << "the binders write the reset value at once";
    // After the reset, the driven fb1 share is recomputed from 0 to 0.5. The undriven fb2 share is
    // set to 0.
    EXPECT_FLOAT_EQ(app.fb1DelayTimeMacroValue, 0.5f);
    EXPECT_EQ(app.fb2DelayTimeMacroValue, 0.0f);
    EXPECT_EQ(app.macroLabels[2], "fb1 delay time");
    EXPECT_EQ(app.selectMacro[2][kFb1DelaySlot], 1);
    EXPECT_EQ(app.selectMacro[2][macroSelectorSlot(7)], 4);
}

// "reset assignments" zeroes values, latches, captions and every selector. It leaves the delay
// shares and the former target parameters with whatever they last received.
TEST_F(MacroStrip, ResetAssignmentsClearsEverythingButTheDelayShares) {
    app.selectMacro[2][kFb1DelaySlot] = 1;
    app.selectMacro[2][macroSelectorSlot(7)] = 4;
    // Selector 6 in slot 46 drove finalMixAndKeyLfo.values[5] with -0.3 during openStrip.
    app.selectMacro[15][46] = 6;
    app.macroData[2] = 0.6f;
    app.macroData[15] = -0.3f;
    app.macroLatch[15] = true;
    openStrip();
    ASSERT_FLOAT_EQ(app.fb1DelayTimeMacroValue, 0.8f);

    h.click(inPanel({"reset assignments ##midimacro"}));
    EXPECT_FALSE(app.macroResetAssignments);
    for (int m = 0; m < kMacroCount; ++m) {
        EXPECT_EQ(app.macroData[m], 0.0f);
        EXPECT_FALSE(app.macroLatch[m]);
        EXPECT_EQ(app.macroLabels[m], "");
        for (int s = 0; s < kMacroSlotCount; ++s) EXPECT_EQ(app.selectMacro[m][s], 0);
    }
    EXPECT_FLOAT_EQ(app.fb1DelayTimeMacroValue, 0.8f);
    EXPECT_FLOAT_EQ(app.fb1Geo1.values[3], 0.6f) << "former targets keep what they last received";
    EXPECT_FLOAT_EQ(app.finalMixAndKeyLfo.values[5], -0.3f);
}

// A knob must come within the latch threshold of the macro value before it takes over. From then
// on it follows the knob, and the binder writes the new value to the target within the same frame.
TEST_F(MacroStrip, AKnobTakenOverReachesItsTargetInTheSameFrame) {
    app.selectMacro[5][0] = 1;
    app.macroData[5] = -0.5f;
    openStrip();
    h.click(inPanel({"macros on ##midimacro"}));
    ASSERT_TRUE(app.macrosOn);

    // The knob at 0.6 is 1.1 away from the value of -0.5, so it is ignored.
    midiCC[5] = 0.6f;  // far from the value: not taken over yet
    h.frame();
    EXPECT_FALSE(app.macroLatch[5]);
    EXPECT_FLOAT_EQ(app.macroData[5], -0.5f);
    EXPECT_FLOAT_EQ(app.ch1Adjust.values[0], -0.5f);

    // -0.52 lies 0.02 from -0.5, close enough to latch. The value jumps to the knob's position.
    midiCC[5] = -0.52f;  // within the latch threshold
    h.frame();
    EXPECT_TRUE(app.macroLatch[5]);
    EXPECT_FLOAT_EQ(app.macroData[5], -0.52f);
    EXPECT_FLOAT_EQ(app.ch1Adjust.values[0], -0.52f);

    // Once latched, the macro follows even a large jump.
    midiCC[5] = 0.75f;
    h.frame();
    EXPECT_FLOAT_EQ(app.macroData[5], 0.75f);
    EXPECT_FLOAT_EQ(app.ch1Adjust.values[0], 0.75f);
}

TEST_F(MacroStrip, WithMacrosOffTheKnobsAreIgnoredButTheBindersStillRun) {
    app.selectMacro[4][macroSelectorSlot(40)] = 9;
    app.macroLatch[4] = true;
    openStrip();
    ASSERT_FALSE(app.macrosOn);
    // Opening the strip with macrosOn false clears any latch set earlier.
    EXPECT_FALSE(app.macroLatch[4]) << "take-over switched off clears the flags";
    midiCC[4] = 0.0f;
    app.macroData[4] = 0.35f;
    h.frame();
    EXPECT_FLOAT_EQ(app.macroData[4], 0.35f);
    // Selector 9 in group 40's slot sends macroData[4] to matrixMix.values[8], even with the knobs
    // off.
    EXPECT_FLOAT_EQ(app.matrixMix.values[8], 0.35f);
    EXPECT_EQ(app.macroLabels[4], "matrix b1 b -> b2 b");
}

TEST_F(MacroStrip, ASliderMovedReachesItsTargetsTheNextFrame) {
    app.selectMacro[1][macroSelectorSlot(1)] = 1;  // ch2MixAndKey element 0
    app.selectMacro[10][kFb2DelaySlot] = 1;
    app.macroData[1] = -0.9f;
    app.macroData[10] = -0.9f;
    openStrip();
    ASSERT_FLOAT_EQ(app.ch2MixAndKey.values[0], -0.9f);
    const ImRect s1 = pressAndMeasure(inPanel({sliderId(1)}));
    const ImRect s10 = pressAndMeasure(inPanel({sliderId(10)}));

    // Pressing one pixel below the slider's top sets the value close to the top of its range. The
    // binders ran earlier in this frame, so the target still holds -0.9.
    mouseDownFrame(ImVec2(s1.GetCenter().x, s1.Min.y + 1.0f));  // near the top: close to 1
    EXPECT_GT(app.macroData[1], 0.8f);
    EXPECT_FLOAT_EQ(app.ch2MixAndKey.values[0], -0.9f) << "the binders ran before the slider moved";
    h.frame();
    EXPECT_FLOAT_EQ(app.ch2MixAndKey.values[0], app.macroData[1]);

    mouseDownFrame(ImVec2(s10.GetCenter().x, s10.Min.y + 1.0f));
    EXPECT_GT(app.macroData[10], 0.8f);
    // 0.05 is (-0.9 + 1) * 0.5, the value from before the drag.
    EXPECT_FLOAT_EQ(app.fb2DelayTimeMacroValue, 0.05f);
    parkMouse();
    h.frame();
    // On the next frame, the share is recomputed from the dragged value with the same mapping,
    // evaluated in double.
    EXPECT_FLOAT_EQ(app.fb2DelayTimeMacroValue,
                    static_cast<float>((static_cast<double>(app.macroData[10]) + 1.0) * 0.5));
    EXPECT_EQ(app.macroLabels[10], "fb2 delay time");
}

TEST_F(MacroStrip, SelectButtonOpensThatMacrosPopupAndDunzoClosesIt) {
    openStrip();
    h.click(inPanel({selectId(6)}));
    EXPECT_TRUE(h.popupOpen(inPanel({selectId(6)})));
    EXPECT_FALSE(h.popupOpen(inPanel({selectId(7)})));
    h.click(macrostrip::inPopup(6, "dunzo"));
    EXPECT_FALSE(h.anyPopupOpen());
}

// Selectors 17 and -4 are not applied to ch1Adjust and give no caption. Selector 16 on
// ch2MixAndKey still reaches values[15]. None of these stored selectors is rewritten.
TEST_F(MacroStrip, OutOfRangeValuesAndSelectorsDrawSafely) {
    // Only a preset file brings these.
    app.macroData[0] = 1e30f;
    app.macroData[1] = -1e30f;
    app.selectMacro[0][0] = 17;
    app.selectMacro[1][0] = -4;
    app.selectMacro[2][macroSelectorSlot(1)] = 16;  // a spare element of ch2MixAndKey
    app.macroData[2] = 0.25f;
    openStrip();
    h.frame();
    EXPECT_EQ(app.ch1Adjust.values[0], 0.0f);
    EXPECT_EQ(app.macroLabels[0], "");
    EXPECT_EQ(app.macroLabels[1], "");
    EXPECT_FLOAT_EQ(app.ch2MixAndKey.values[15], 0.25f) << "1..16 applies";
    EXPECT_EQ(app.selectMacro[0][0], 17);
    EXPECT_EQ(app.selectMacro[1][0], -4);
    EXPECT_EQ(app.selectMacro[2][macroSelectorSlot(1)], 16);
    const std::string texts = drawnTexts();
    // Huge values are shown in exponent form, cut by the same character limits.
    EXPECT_NE(texts.find("1e+30"), std::string::npos);
    EXPECT_NE(texts.find("-1e+30"), std::string::npos);
}

}  // namespace
