#pragma once
// The two feedback rings, their shared frame counter, the pass-3 geometry
// texture, and the slot arithmetic that picks a ring frame for a delay.
//
// The frame drawn now goes to the write slot at the end of the draw and the
// counter then advances, so successive frames fill slots 119, 118, ..., 0,
// 119, ... A delay of d frames reads the frame stored d frames ago.
//
// Delays come from the panel, from files and from macros, so the arithmetic
// is done in 64 bits and the macro's float is converted with saturation:
// every int and every float (NaN and infinities included) lands in a slot.
#include <array>
#include <cstdint>

#include "kit/gl/ofFbo.h"
#include "kit/gl/ofTexture.h"

inline constexpr int kDelayRingSize = 120;

using DelayRing = std::array<ofFbo, kDelayRingSize>;

// Process-wide: they outlive the output application and are never torn down
// before the GL contexts are gone, so their release makes no GL call.
extern DelayRing& fb1DelayRing;
extern DelayRing& fb2DelayRing;
extern ofTexture& block3GeometryTexture;
extern int delayFrameIndex;  // 0..119, one counter for both rings

namespace delayslots {

// |120 - n| - 1: 119 - n for n in 0..119.
int writeSlot(std::int64_t n);
// |n - d - 119| mod 120: the frame stored d frames ago (d = 1 the previous
// frame, d = 0 and d = 120 the oldest, which is this frame's write slot).
int delaySlot(std::int64_t n, std::int64_t d);
// |n - 119| mod 120: the slot about to be overwritten.
int oldestSlot(std::int64_t n);

// trunc(macroValue x 119) in double precision, saturated so that NaN gives 0
// and infinities or huge values stay finite, plus the delay time in frames.
std::int64_t delayFrames(float macroValue, int delayTime);

}  // namespace delayslots
