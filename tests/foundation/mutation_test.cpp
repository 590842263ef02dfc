// Random mutation: the fixed draw order (elements outer, groups inner) and the
// rules for probability, amount and range.
#include <gtest/gtest.h>

#include <map>
#include <utility>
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

// Position v of the 720 visits -> (group, element).
struct Visit {
    int position, group, element;
};

TEST_F(Mutation, EachDrawLandsOnItsElementInTheFixedOrder) {
    const std::vector<Visit> hits = {
        {0, 24, 0},   // first BLOCK_3 group
        {21, 14, 0},  // first BLOCK_2 group
        {31, 0, 0},   // BLOCK_1 starts with ch1Adjust ...
        {32, 3, 0},   // ... then ch1AdjustLfo
        {45, 24, 1},  // the next element of the first group
        {719, 13, 15},
    };
    std::map<int, float> amountAt;
    std::vector<float> script;
    for (int v = 0; v < 720; ++v) {
        bool hit = false;
        for (std::size_t i = 0; i < hits.size(); ++i)
            if (hits[i].position == v) {
                float r2 = 0.1f * float(i + 1);
                script.push_back(0.0f);  // |0| < probability: a hit
                script.push_back(r2);
                amountAt[v] = r2;
                hit = true;
            }
        if (!hit) script.push_back(-1.0f);  // |-1| is not below probability 1
    }
    kit::scriptRandom(script);
    app.mutateParameters(1.0f, 2.0f);
    EXPECT_EQ(kit::randomDrawCount(), 720u + hits.size());

    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k) {
            float expected = 0.0f;
            for (const auto& h : hits)
                if (h.group == g && h.element == k) expected = amountAt[h.position] * 2.0f;
            EXPECT_EQ(app.group(g).values[k], expected) << kGroups[g].key << "[" << k << "]";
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
