// Ring slot arithmetic: every delay the panel, a file or a macro can produce
// lands in the ring, and in-range delays read the frame stored that many
// frames ago.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/DelayRings.h"

using namespace delayslots;

namespace {

struct SlotCase {
    std::int64_t n;
    std::int64_t d;
    int slot;
};

TEST(DelaySlots, KnownCases) {
    const SlotCase cases[] = {
        {0, 1, 0},      // first frame: delay 1 reads slot 0, the write slot is 119
        {0, 120, 119},  // delay 120: the oldest frame, this frame's write slot
        {0, 0, 119},    // delay 0 reads the write slot too
        {0, 121, 0},    // 121 reads what 1 reads
        {0, 239, 118},  // macro +1 with delay 120 reads what 119 reads
        {0, 119, 118},
        {5, 1, 115},
        {119, 1, 1},
        {119, 120, 0},
        {60, 5, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " d " << c.d);
        EXPECT_EQ(delaySlot(c.n, c.d), c.slot);
    }
    EXPECT_EQ(writeSlot(0), 119);
    EXPECT_EQ(writeSlot(119), 0);
    EXPECT_EQ(oldestSlot(0), 119);
    EXPECT_EQ(oldestSlot(119), 0);
}

TEST(DelaySlots, EveryCounterAndPanelDelayReadsTheFrameThatManyFramesBack) {
    for (int n = 0; n < kDelayRingSize; ++n) {
        EXPECT_EQ(oldestSlot(n), writeSlot(n));
        EXPECT_EQ(writeSlot(n), 119 - n);
        for (int d = 1; d <= 120; ++d) ASSERT_EQ(delaySlot(n, d), (writeSlot(n) + d) % 120) << n << " " << d;
    }
    // Walk the counter as the engine does: the slot read with delay d holds
    // the frame written d frames earlier.
    int storedFrame[kDelayRingSize];
    for (int& f : storedFrame) f = -1;
    int n = 0;
    for (int frame = 0; frame < 400; ++frame) {
        for (int d : {1, 5, 37, 120}) {
            if (frame - d >= 0) {
                ASSERT_EQ(storedFrame[delaySlot(n, d)], frame - d) << frame << " " << d;
            }
        }
        storedFrame[writeSlot(n)] = frame;
        n = (n + 1) % kDelayRingSize;
    }
    EXPECT_EQ(n, 400 % 120);
}

TEST(DelaySlots, ExtremeDelaysAndCountersStayInTheRing) {
    const std::int64_t values[] = {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, -1, -119, -120, 1'000'000'007,
                                   std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t d : values) {
        for (std::int64_t n : {std::int64_t{0}, std::int64_t{119}, d}) {
            const int s = delaySlot(n, d);
            EXPECT_GE(s, 0);
            EXPECT_LT(s, kDelayRingSize);
        }
        EXPECT_GE(writeSlot(d), 0);
        EXPECT_LT(writeSlot(d), kDelayRingSize);
        EXPECT_GE(oldestSlot(d), 0);
        EXPECT_LT(oldestSlot(d), kDelayRingSize);
    }
    // Int delays are exact, not clamped: INT_MAX = 17895697 x 120 + 7.
    EXPECT_EQ(delaySlot(0, INT_MAX), static_cast<int>((std::int64_t{INT_MAX} + 119) % 120));
    EXPECT_EQ(delaySlot(0, INT_MIN), static_cast<int>(std::llabs(std::int64_t{INT_MIN} + 119) % 120));
}

TEST(DelaySlots, DelayFramesTruncatesTheMacroAndSaturatesNonFiniteValues) {
    struct Case {
        float macro;
        int time;
        std::int64_t frames;
    };
    const Case cases[] = {
        {0.0f, 1, 1},      {1.0f, 120, 239},  {0.5f, 1, 60},  // 59.5 truncates to 59
        {-0.5f, 1, -58},   {0.999f, 0, 118},  {-1.0f, INT_MIN, std::int64_t{INT_MIN} - 119},
        {1.0f, INT_MAX, std::int64_t{INT_MAX} + 119},
        {std::numeric_limits<float>::quiet_NaN(), 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.macro << " " << c.time);
        EXPECT_EQ(delayFrames(c.macro, c.time), c.frames);
    }
    for (float m : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(), -3.0e38f}) {
        for (int t : {INT_MIN, 1, 120, INT_MAX}) {
            const int s = delaySlot(37, delayFrames(m, t));
            EXPECT_GE(s, 0);
            EXPECT_LT(s, kDelayRingSize);
        }
    }
    EXPECT_GT(delayFrames(std::numeric_limits<float>::infinity(), 1), INT_MAX);
    EXPECT_LT(delayFrames(-std::numeric_limits<float>::infinity(), 1), INT_MIN);
}

}  // namespace
