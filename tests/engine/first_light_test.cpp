// The shipped "first light" preset, the one the shipped start-up settings
// open, run with no camera through the real programs: the feedback tunnel
// (zoom, rotation and hue drift) fed by the overlays must fill the output
// within the first ten seconds, and keep moving.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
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
};

Coverage coverageOf(const std::vector<unsigned char>& rgba) {
    Coverage c;
    const std::size_t pixels = rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const int most = std::max({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]});
        if (most > 32) c.lit += 1.0;
        c.brightness += most / 255.0;
    }
    c.lit /= static_cast<double>(pixels);
    c.brightness /= static_cast<double>(pixels);
    return c;
}

// 300 frames are ten seconds at 30 frames a second.
TEST_F(FirstLight, TheTunnelFillsTheOutputWithinTenSeconds) {
    const std::string path = std::string(SYNTH_DATA_DIR) + "/presets/factory/slot_1_first light.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object()) << path;
    storage::ApplyReport report;
    storage::applyPresetDocument(*gui, document, report);
    EXPECT_EQ(report.problems, 0) << report.first;

    for (int i = 0; i < 295; ++i) frame();
    const std::vector<unsigned char> earlier = read(app->block3Fbo);
    for (int i = 295; i < 300; ++i) frame();
    const std::vector<unsigned char> now = read(app->block3Fbo);
    const Coverage c = coverageOf(now);
    std::printf("first light after 300 frames: %.0f%% of the pixels lit, mean brightness %.2f\n", 100.0 * c.lit,
                c.brightness);
    EXPECT_GE(c.lit, 0.5);
    EXPECT_GE(c.brightness, 0.25);
    // And it moves: five frames later most of the picture has changed.
    int changed = 0;
    for (std::size_t i = 0; i < now.size(); i += 4)
        if (std::abs(now[i] - earlier[i]) + std::abs(now[i + 1] - earlier[i + 1]) + std::abs(now[i + 2] - earlier[i + 2]) > 24)
            ++changed;
    EXPECT_GT(changed, static_cast<int>(now.size() / 4) / 4);
}

}  // namespace
