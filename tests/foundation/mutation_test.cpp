// Random mutation: the fixed draw order (elements outer, groups inner) and the
// rules for probability, amount and range.
#include <gtest/gtest.h>

#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/random.h"

namespace {

class Mutation : public ::testing::Test {
protected:
    void TearDown() override { kit::clearRandomScript(); }
    GuiApp app;
};

// The inner order of the visits: BLOCK_3's groups, then BLOCK_2's, then
// BLOCK_1's in its own order (not group order). Written out by name so that a
// change of the engine's table cannot change what this test expects.
const char* const kVisitOrder[kGroupCount] = {
    // BLOCK_3, in group order
    "block1Geo", "block1Colorize", "block1Filters", "block1Geo1Lfo1", "block1Geo1Lfo2", "block1ColorizeLfo1",
    "block1ColorizeLfo2", "block1ColorizeLfo3", "block2Geo", "block2Colorize", "block2Filters", "block2Geo1Lfo1",
    "block2Geo1Lfo2", "block2ColorizeLfo1", "block2ColorizeLfo2", "block2ColorizeLfo3", "matrixMix",
    "finalMixAndKey", "matrixMixLfo1", "matrixMixLfo2", "finalMixAndKeyLfo",
    // BLOCK_2, in group order
    "block2InputAdjust", "block2InputAdjustLfo", "fb2MixAndKey", "fb2Geo1", "fb2Color1", "fb2Filters",
    "fb2MixAndKeyLfo", "fb2Geo1Lfo1", "fb2Geo1Lfo2", "fb2Color1Lfo1",
    // BLOCK_1: each channel's adjust group is followed by its oscillators
    "ch1Adjust", "ch1AdjustLfo", "ch2Adjust", "ch2AdjustLfo", "ch2MixAndKey", "ch2MixAndKeyLfo", "fb1MixAndKey",
    "fb1Geo1", "fb1Color1", "fb1Filters", "fb1MixAndKeyLfo", "fb1Geo1Lfo1", "fb1Geo1Lfo2", "fb1Color1Lfo1"};

// Visit v (0 to 719) is element v / 45 of group kVisitOrder[v % 45]: the
// elements are the outer loop. Every fourth visit misses and takes one number;
// a hit takes two, the second of which is (v + 1) / 1024, so the amount an
// element received names the visit that wrote it. Since 45 is 1 more than a
// multiple of 4, the misses move by one group from element to element: every
// group is hit at 12 of its 16 elements.
TEST_F(Mutation, VisitsAll720ElementsInTheFixedOrderAndDrawsASecondNumberOnlyOnAHit) {
    const auto hits = [](int v) { return v % 4 != 3; };
    const auto amountOf = [](int v) { return static_cast<float>(v + 1) / 1024.0f; };
    std::vector<float> script;
    int hitCount = 0;
    for (int v = 0; v < 720; ++v) {
        if (hits(v)) {
            script.push_back(-0.25f);  // |-0.25| < 0.5: a hit (the sign does not matter)
            script.push_back(amountOf(v));
            ++hitCount;
        } else {
            script.push_back(0.75f);  // 0.5 > 0.75 is false: a miss
        }
    }
    for (int g = 0; g < kGroupCount; ++g)
        for (float& value : app.group(g).values) value = 0.5f;
    kit::scriptRandom(script);
    app.mutateParameters(0.5f, 2.0f);
    EXPECT_EQ(kit::randomDrawCount(), 720u + static_cast<unsigned>(hitCount));  // 720 + 540

    for (int v = 0; v < 720; ++v) {
        const int g = groupIndexByKey(kVisitOrder[v % kGroupCount]);
        ASSERT_GE(g, 0) << kVisitOrder[v % kGroupCount];
        const int k = v / kGroupCount;
        // A hit adds its amount times 2 to the 0.5 the element held (exact in float).
        const float expected = hits(v) ? 0.5f + amountOf(v) * 2.0f : 0.5f;
        EXPECT_EQ(app.group(g).values[k], expected)
            << "visit " << v << ": " << kVisitOrder[v % kGroupCount] << "[" << k << "]";
    }
}

TEST_F(Mutation, ProbabilityZeroDrawsOncePerElementAndChangesNothing) {
    kit::seedRandom(1234);
    app.fb1Geo1.values[2] = 0.3f;
    app.mutateParameters(0.0f, 1.0f);
    EXPECT_EQ(kit::randomDrawCount(), 720u);
    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k) EXPECT_EQ(app.group(g).values[k], (g == 7 && k == 2) ? 0.3f : 0.0f);
}

TEST_F(Mutation, AmountZeroChangesNoValue) {
    kit::seedRandom(99);
    app.matrixMix.values[4] = -0.6f;
    app.mutateParameters(1.0f, 0.0f);
    EXPECT_EQ(app.matrixMix.values[4], -0.6f);
    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k) {
            if (!(g == 40 && k == 4)) {
                EXPECT_EQ(app.group(g).values[k], 0.0f);
            }
        }
}

TEST_F(Mutation, ResultsAreNotClampedAndTouchNothingElse) {
    float value = 0.9f;
    kit::scriptRandom({0.0f, 1.0f});
    app.mutateValue(1.0f, 0.25f, value);
    EXPECT_FLOAT_EQ(value, 1.15f);

    kit::seedRandom(7);
    app.ch1Adjust.latch[0] = true;
    app.macroData[0] = 0.5f;
    app.fb1DelayTime = 5;
    app.mutateParameters(1.0f, 1.0f);
    EXPECT_TRUE(app.ch1Adjust.latch[0]);
    EXPECT_EQ(app.macroData[0], 0.5f);
    EXPECT_EQ(app.fb1DelayTime, 5);
}

TEST_F(Mutation, SecondNumberIsDrawnOnlyAfterAHit) {
    float value = 0.0f;
    kit::scriptRandom({0.5f, -0.5f});
    app.mutateValue(0.5f, 1.0f, value);  // 0.5 > |0.5| is false: no hit
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(kit::randomDrawCount(), 1u);
    app.mutateValue(0.6f, 1.0f, value);  // next number -0.5: |-0.5| < 0.6, hit
    EXPECT_EQ(kit::randomDrawCount(), 3u);
}

}  // namespace
