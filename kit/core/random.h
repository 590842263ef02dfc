#pragma once
// The process-wide random generator behind ofRandomf. Tests seed it, or script
// the exact numbers it returns.
#include <cstdint>
#include <vector>

// Uniform in [-1, 1).
float ofRandomf();
// Uniform in [min, max).
float ofRandom(float min, float max);

namespace kit {
void seedRandom(std::uint32_t seed);
// The next calls of ofRandomf return these values in order; once they run
// out, the generator takes over again.
void scriptRandom(std::vector<float> values);
void clearRandomScript();
// How many numbers ofRandomf has handed out since the last seed or script.
std::uint64_t randomDrawCount();
}  // namespace kit
