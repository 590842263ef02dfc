#include "kit/core/random.h"

#include <deque>
#include <random>

namespace {
// Used on the main thread only, like the rest of the control state.
std::mt19937& generator() {
    static std::mt19937 g{std::random_device{}()};
    return g;
}
std::deque<float>& script() {
    static std::deque<float> s;
    return s;
}
std::uint64_t g_draws = 0;
}  // namespace

float ofRandomf() {
    ++g_draws;
    if (!script().empty()) {
        float v = script().front();
        script().pop_front();
        return v;
    }
    // 24 random bits give every float of [-1, 1) on a grid of 2^-23 and never 1.
    std::uint32_t bits = generator()() >> 8;
    return static_cast<float>(bits) * (2.0f / 16777216.0f) - 1.0f;
}

float ofRandom(float min, float max) { return min + (ofRandomf() + 1.0f) * 0.5f * (max - min); }

namespace kit {
void seedRandom(std::uint32_t seed) {
    generator().seed(seed);
    script().clear();
    g_draws = 0;
}
void scriptRandom(std::vector<float> values) {
    script().assign(values.begin(), values.end());
    g_draws = 0;
}
void clearRandomScript() { script().clear(); }
std::uint64_t randomDrawCount() { return g_draws; }
}  // namespace kit
