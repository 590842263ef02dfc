// The shipped "first light" preset, the one the shipped start-up settings
// open, run with no camera through the real programs: the feedback tunnel
// (zoom, rotation and hue drift) fed by the overlays must fill the output
// within the first ten seconds, keep moving, and stay a picture for as long
// as it runs: never a flat colour, never faded to black. The lasting
// drawing colour scales the loop's gain on every trip, so a loop tuned for
// one moment can saturate or die out later; the later frames catch that.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "storage/PresetDocument.h"

namespace {

class FirstLight : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        realShaders = true;
        EngineFixture::SetUp();
    }
};

struct Coverage {
    double lit = 0.0;         // share of pixels with a component above 1/8
    double brightness = 0.0;  // mean of the brightest component, 0..1
    double spread = 0.0;      // standard deviation of the brightest component
    double commonest = 0.0;   // share of the pixels in the most common colour box
};

// Colour boxes: each component cut into four ranges, 64 boxes in all.
Coverage coverageOf(const std::vector<unsigned char>& rgba) {
    Coverage c;
    std::vector<int> boxes(64, 0);
    double squares = 0.0;
    const std::size_t pixels = rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = &rgba[i * 4];
        const int most = std::max({p[0], p[1], p[2]});
        if (most > 32) c.lit += 1.0;
        c.brightness += most / 255.0;
        squares += (most / 255.0) * (most / 255.0);
        ++boxes[static_cast<std::size_t>((p[0] >> 6) * 16 + (p[1] >> 6) * 4 + (p[2] >> 6))];
    }
    const double n = static_cast<double>(pixels);
    c.lit /= n;
    c.brightness /= n;
    c.spread = std::sqrt(std::max(0.0, squares / n - c.brightness * c.brightness));
    c.commonest = *std::max_element(boxes.begin(), boxes.end()) / n;
    return c;
}

// Share of the pixels that changed by more than a few steps between two frames.
double changedShare(const std::vector<unsigned char>& earlier, const std::vector<unsigned char>& now) {
    int changed = 0;
    for (std::size_t i = 0; i < now.size(); i += 4)
        if (std::abs(now[i] - earlier[i]) + std::abs(now[i + 1] - earlier[i + 1]) + std::abs(now[i + 2] - earlier[i + 2]) > 24)
            ++changed;
    return changed / static_cast<double>(now.size() / 4);
}

// 300 frames are ten seconds at 30 frames a second; 1200 frames, forty.
TEST_F(FirstLight, TheTunnelFillsTheOutputWithinTenSecondsAndStaysAPicture) {
    const std::string path = std::string(SYNTH_DATA_DIR) + "/presets/factory/slot_1_first light.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object()) << path;
    storage::ApplyReport report;
    storage::applyPresetDocument(*gui, document, report);
    EXPECT_EQ(report.problems, 0) << report.first;

    int drawn = 0;
    auto framesUpTo = [&](int n) {
        for (; drawn < n; ++drawn) frame();
        return read(app->block3Fbo);
    };
    for (const int checked : {300, 900, 1200}) {
        const std::vector<unsigned char> earlier = framesUpTo(checked - 5);
        const std::vector<unsigned char> now = framesUpTo(checked);
        const Coverage c = coverageOf(now);
        std::printf("first light after %d frames: %.0f%% of the pixels lit, mean brightness %.2f, spread %.2f, "
                    "commonest colour %.0f%%\n",
                    checked, 100.0 * c.lit, c.brightness, c.spread, 100.0 * c.commonest);
        SCOPED_TRACE(checked);
        EXPECT_GE(c.lit, 0.5);
        EXPECT_GE(c.brightness, 0.25);
        // Not one flat colour: brightness levels and colours differ across it.
        EXPECT_GE(c.spread, 0.05);
        EXPECT_LE(c.commonest, 0.85);
        // And it moves: five frames later much of the picture has changed.
        EXPECT_GT(changedShare(earlier, now), 0.25);
    }
}

}  // namespace
