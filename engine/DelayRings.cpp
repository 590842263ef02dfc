#include "engine/DelayRings.h"

#include <cmath>

// Deliberately never destroyed: the rings must not be released after the
// kit's own process-wide state during static destruction. By then every GL
// context is gone and the memory goes back with the process.
DelayRing& fb1DelayRing = *new DelayRing;
DelayRing& fb2DelayRing = *new DelayRing;
ofTexture& block3GeometryTexture = *new ofTexture;
int delayFrameIndex = 0;

namespace delayslots {
namespace {
// Magnitudes far beyond any ring index, small enough that sums of a few of
// them never overflow 64 bits.
constexpr std::int64_t kLimit = std::int64_t{1} << 40;

std::int64_t clampMagnitude(std::int64_t v) { return v > kLimit ? kLimit : (v < -kLimit ? -kLimit : v); }

int wrap(std::int64_t v) {
    const std::int64_t m = (v < 0 ? -v : v) % kDelayRingSize;
    return static_cast<int>(m);
}
}  // namespace

int writeSlot(std::int64_t n) {
    n = clampMagnitude(n);
    const std::int64_t d = 120 - n;
    const std::int64_t w = (d < 0 ? -d : d) - 1;
    // In range for every n the counter takes; wrapped for any other.
    return w < 0 ? 0 : static_cast<int>(w % kDelayRingSize);
}

int delaySlot(std::int64_t n, std::int64_t d) { return wrap(clampMagnitude(n) - clampMagnitude(d) - 119); }

int oldestSlot(std::int64_t n) { return wrap(clampMagnitude(n) - 119); }

std::int64_t delayFrames(float macroValue, int delayTime) {
    const double product = static_cast<double>(macroValue) * 119.0;
    std::int64_t macroFrames = 0;
    if (std::isnan(product))
        macroFrames = 0;
    else if (product >= static_cast<double>(kLimit))
        macroFrames = kLimit;
    else if (product <= -static_cast<double>(kLimit))
        macroFrames = -kLimit;
    else
        macroFrames = static_cast<std::int64_t>(product);  // truncates toward zero
    return macroFrames + delayTime;
}

}  // namespace delayslots
