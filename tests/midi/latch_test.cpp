// Soft take-over: when a knob takes an element over, and what it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MidiTestSupport.h"

namespace {

// Maps a controller value 0..127 onto -1..1 the way the app stores knobs: 0 gives -1, 127 gives 1
// and 93 gives 29.5 / 63.5 ≈ 0.465. No value gives exactly 0, because 63 and 64 land at about
// ∓0.0079.
float knob(int value) { return (static_cast<float>(value) - 63.5f) / 63.5f; }

class Latch : public ::testing::Test {
protected:
    // midiCC is shared by every test, so it is zeroed before and after each one. A zero entry is
    // what a step with knob -1 relies on.
    void SetUp() override { miditest::clearMidiCC(); }
    void TearDown() override { miditest::clearMidiCC(); }
    // Element 0 of a block, the others kept far from every knob.
    void setElement0(float value) {
        // 5 lies outside -1..1 and is at least 4 from any knob value, so with a threshold of 1 or
        // less elements 1..15 can never latch.
        for (float& v : values) v = 5.0f;
        values[0] = value;
    }
    // Works on the fixture's own flag and value arrays. Passing active as false stands for the
    // section being switched off, which clears the flags.
    void apply(bool active = true) { app.applyMidiLatch(latch, values, active); }
    GuiApp app;
    bool latch[16] = {};
    float values[16] = {};
};

struct Step {
    int knob;          // -1: no knob value (0.0, as before any message)
    bool active;
    bool latched;      // flag after the call
    float value;       // element after the call
};

struct Sequence {
    const char* name;
    // threshold is copied into app.latchThreshold, and start is element 0's value before the first
    // step.
    float threshold;
    float start;
    std::vector<Step> steps;
};

TEST_F(Latch, Sequences) {
    // NaN never compares equal, not even to itself, so steps expecting NaN are checked with isnan
    // instead of EXPECT_EQ.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Traced with threshold 0.05 and start 0.5: knob 93 is 0.035 away and latches, while knob 100
    // is 0.075 away and stays free. Knobs 82 and 108 lie on either side of 0.5 but are each more
    // than 0.05 off, so latching depends on closeness, not on crossing. A difference equal to the
    // threshold stays free.
    const std::vector<Sequence> sequences = {
        {"close knob latches in the same call", 0.05f, 0.5f, {{93, true, true, knob(93)}}},
        {"far knob stays free", 0.05f, 0.5f, {{100, true, false, 0.5f}}},
        {"knob approaches then follows", 0.05f, 0.5f,
         {{100, true, false, 0.5f}, {95, true, true, knob(95)}, {20, true, true, knob(20)}}},
        {"jump over the value never latches", 0.05f, 0.5f,
         {{82, true, false, 0.5f}, {108, true, false, 0.5f}, {82, true, false, 0.5f}}},
        {"centre positions snap to zero", 0.05f, 0.0f,
         {{63, true, true, 0.0f}, {64, true, true, 0.0f}, {62, true, true, knob(62)}, {65, true, true, knob(65)}}},
        {"before any message: near zero latches to 0", 0.05f, 0.04f, {{-1, true, true, 0.0f}}},
        {"before any message: far from zero stays", 0.05f, 0.06f, {{-1, true, false, 0.06f}}},
        {"difference equal to threshold does not latch", 0.05f, 0.05f, {{-1, true, false, 0.05f}}},
        {"switching off clears the flag and keeps the value", 0.05f, 0.5f,
         {{93, true, true, knob(93)}, {10, false, false, knob(93)}, {10, true, false, knob(93)},
          {92, true, true, knob(92)}}},
        {"NaN value never latches", 0.05f, nan, {{64, true, false, nan}, {-1, true, false, nan}}},
        {"threshold 1: wide take-over", 1.0f, 0.5f, {{37, true, true, knob(37)}}},
        {"threshold 1: difference exactly 1 stays free", 1.0f, 1.0f, {{-1, true, false, 1.0f}}},
        {"threshold 1: 0.99 latches and becomes 0", 1.0f, 0.99f, {{-1, true, true, 0.0f}}},
        {"threshold 1: far knob stays free", 1.0f, -0.6f, {{127, true, false, -0.6f}}},
    };
    // The fixture's app is reused across sequences. Each sequence resets the threshold, the flags
    // and the elements, so none inherits a latch from the one before.
    for (const auto& seq : sequences) {
        SCOPED_TRACE(seq.name);
        app.latchThreshold = seq.threshold;
        for (bool& f : latch) f = false;
        setElement0(seq.start);
        for (std::size_t i = 0; i < seq.steps.size(); ++i) {
            const Step& step = seq.steps[i];
            SCOPED_TRACE(i);
            midiCC[0] = step.knob < 0 ? 0.0f : knob(step.knob);
            apply(step.active);
            EXPECT_EQ(latch[0], step.latched);
            if (std::isnan(step.value))
                EXPECT_TRUE(std::isnan(values[0]));
            else
                EXPECT_EQ(values[0], step.value);
            // Elements far from their knobs are untouched either way.
            for (int k = 1; k < 16; ++k) {
                EXPECT_FALSE(latch[k]);
                EXPECT_EQ(values[k], 5.0f);
            }
        }
    }
}

// Every comparison with NaN is false, so a NaN knob is never close enough to latch, and element 0
// keeps 0.
TEST_F(Latch, NaNKnobNeverLatches) {
    setElement0(0.0f);
    midiCC[0] = std::numeric_limits<float>::quiet_NaN();
    apply();
    EXPECT_FALSE(latch[0]);
    EXPECT_EQ(values[0], 0.0f);
}

// knob(95) ≈ 0.496 is 0.004 from 0.5, so the first call latches. While latched, each call writes
// the knob's value again, whatever was written in between.
TEST_F(Latch, LatchedElementOverridesOtherWriters) {
    setElement0(0.5f);
    midiCC[0] = knob(95);
    apply();
    ASSERT_TRUE(latch[0]);
    values[0] = -0.9f;  // a slider, a macro or a preset load in between
    apply();
    EXPECT_EQ(values[0], knob(95));
}

// Each element starts 0.01 from its own knob, inside 0.05, so all sixteen latch in one call. Entry
// 8 is knob(64) ≈ 0.0079, which snaps to 0.
TEST_F(Latch, WorksOnAllSixteenElementsAndItsOwnArraysOnly) {
    for (int k = 0; k < 16; ++k) {
        midiCC[k] = knob(k * 8);
        values[k] = midiCC[k] + 0.01f;
    }
    // Read before the call, to show that applyMidiLatch writes only the arrays it is given.
    const float groupBefore = app.ch1Adjust.values[3];
    apply();
    for (int k = 0; k < 16; ++k) {
        EXPECT_TRUE(latch[k]) << k;
        EXPECT_EQ(values[k], k == 8 ? 0.0f : knob(k * 8)) << k;  // 64 is a centre position
    }
    EXPECT_EQ(app.ch1Adjust.values[3], groupBefore);

    // Driving a group and the macros through their own fields.
    app.ch1Adjust.midiGui = true;
    app.applyMidiLatch(app.ch1Adjust.latch, app.ch1Adjust.values, app.ch1Adjust.midiGui);
    EXPECT_TRUE(app.ch1Adjust.latch[8]);  // knob 8 at 64, value 0: snapped to 0
    EXPECT_EQ(app.ch1Adjust.values[8], 0.0f);
    // This equals midiCC[1], a difference of 0, so macro 1 latches.
    app.macroData[1] = knob(8);
    app.macrosOn = true;
    app.applyMidiLatch(app.macroLatch, app.macroData, app.macrosOn);
    EXPECT_TRUE(app.macroLatch[1]);
    // With the active argument false, every flag is cleared while the macro's value stays where
    // the knob left it.
    app.macrosOn = false;
    app.applyMidiLatch(app.macroLatch, app.macroData, app.macrosOn);
    for (bool f : app.macroLatch) EXPECT_FALSE(f);
    EXPECT_EQ(app.macroData[1], knob(8));
}

}  // namespace
