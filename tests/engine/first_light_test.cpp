// The shipped "first light" preset, the one the shipped start-up settings
// open, run with no camera through the real programs, judged on what the
// output window shows: the feedback tunnel fed by the overlays must fill the
// window by ten seconds in, keep moving, and stay a picture for five minutes:
// never a one-colour flood, never faded to black.
//
// The overlays take their sizes from the output window, not from the frame,
// and the lasting drawing colour they leave tints every trip round the loop
// and the window. So the run keeps the shipped proportions: the frame a
// quarter of 1280 x 720 each way, the window three quarters of the frame
// (as 960 x 540 is of 1280 x 720), and the block-3 layout the panel selects.
// The oscillators and the overlays step once per frame, so at the program's
// 30 frames a second 300 frames are ten seconds and 9000 five minutes.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "storage/PresetDocument.h"
#include "support/GlWindow.h"

namespace {

constexpr int kFrameWidth = 320, kFrameHeight = 180;
constexpr int kWindowWidth = 240, kWindowHeight = 135;

class FirstLight : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        // This program's shared window is made by its first user, here at the
        // output window's proportions.
        if (testsupport::sharedGlWindow(kWindowWidth, kWindowHeight) == nullptr) GTEST_SKIP() << "no display";
        ASSERT_EQ(ofGetWidth(), kWindowWidth);
        ASSERT_EQ(ofGetHeight(), kWindowHeight);
        realShaders = true;
        width = kFrameWidth;
        height = kFrameHeight;
        EngineFixture::SetUp();
    }

    // What the output window shows after the frame just drawn, row 0 at the
    // bottom (the measures below do not mind).
    static std::vector<unsigned char> readWindow() {
        std::vector<unsigned char> px(static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
};

// Grey is the mean of red, green and blue, 0..1.
double greyAt(const std::vector<unsigned char>& rgba, std::size_t pixel) {
    const unsigned char* p = &rgba[pixel * 4];
    return (p[0] + p[1] + p[2]) / (3.0 * 255.0);
}

struct Measures {
    double lit = 0.0;   // share of the pixels above 10 % grey
    double mean = 0.0;  // mean grey
    double sd = 0.0;    // standard deviation of grey
};

Measures measure(const std::vector<unsigned char>& rgba) {
    Measures m;
    double squares = 0.0;
    const std::size_t pixels = rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const double g = greyAt(rgba, i);
        if (g > 0.1) m.lit += 1.0;
        m.mean += g;
        squares += g * g;
    }
    const double n = static_cast<double>(pixels);
    m.lit /= n;
    m.mean /= n;
    m.sd = std::sqrt(std::max(0.0, squares / n - m.mean * m.mean));
    return m;
}

// Share of the pixels whose grey moved by more than 3 % between two frames.
double movedShare(const std::vector<unsigned char>& earlier, const std::vector<unsigned char>& now) {
    int moved = 0;
    const std::size_t pixels = now.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i)
        if (std::fabs(greyAt(now, i) - greyAt(earlier, i)) > 0.03) ++moved;
    return moved / static_cast<double>(pixels);
}

TEST_F(FirstLight, TheOutputWindowShowsAMovingTunnelFromTenSecondsToFiveMinutes) {
    const std::string path = std::string(SYNTH_DATA_DIR) + "/presets/factory/slot_1_first light.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object()) << path;
    storage::ApplyReport report;
    storage::applyPresetDocument(*gui, document, report);
    EXPECT_EQ(report.problems, 0) << report.first;
    gui->drawSelection = 2;  // the panel's output menu: block 3 alone

    // The worst of each measure over the run, and the frame it came at.
    struct Worst {
        double value;
        int frame = 0;
        void low(double v, int f) {
            if (v < value) value = v, frame = f;
        }
        void high(double v, int f) {
            if (v > value) value = v, frame = f;
        }
    };
    Worst leastLit{2.0}, darkest{2.0}, brightest{-1.0}, flattest{2.0}, stillest{2.0};

    int drawn = 0;
    auto framesUpTo = [&](int n) {
        for (; drawn < n; ++drawn) frame();
        return readWindow();
    };
    // Every two seconds from ten seconds to five minutes, and five frames
    // before each to see it move.
    for (int checked = 300; checked <= 9000; checked += 60) {
        const std::vector<unsigned char> earlier = framesUpTo(checked - 5);
        const std::vector<unsigned char> now = framesUpTo(checked);
        const Measures m = measure(now);
        const double moved = movedShare(earlier, now);
        if (checked % 900 == 300)
            std::printf("first light at %3d s (frame %4d): lit %.2f, mean grey %.2f, sd %.3f, moved %.2f\n",
                        checked / 30, checked, m.lit, m.mean, m.sd, moved);
        leastLit.low(m.lit, checked);
        darkest.low(m.mean, checked);
        brightest.high(m.mean, checked);
        flattest.low(m.sd, checked);
        stillest.low(moved, checked);
    }
    std::printf("first light, worst from frame 300 to 9000: lit %.2f (frame %d), mean grey %.2f (frame %d) to %.2f "
                "(frame %d), sd %.3f (frame %d), moved %.2f (frame %d)\n",
                leastLit.value, leastLit.frame, darkest.value, darkest.frame, brightest.value, brightest.frame,
                flattest.value, flattest.frame, stillest.value, stillest.frame);
    EXPECT_GE(leastLit.value, 0.40) << "at frame " << leastLit.frame;
    EXPECT_GE(darkest.value, 0.10) << "at frame " << darkest.frame;
    EXPECT_LE(brightest.value, 0.80) << "at frame " << brightest.frame;
    // Bright echoes and dark gaps, not one flat colour (a flood has under 0.04).
    EXPECT_GE(flattest.value, 0.08) << "at frame " << flattest.frame;
    // The tunnel runs: within five frames a good part of the picture changes.
    EXPECT_GE(stillest.value, 0.20) << "at frame " << stillest.frame;
}

}  // namespace
