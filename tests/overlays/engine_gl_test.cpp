// The overlays inside the engine on the GPU: a figure drawn into block 1's
// framebuffer, stored in the feedback ring, and the output tinted by the last
// overlay colour. The shader programs are left out (an empty data folder), so
// the passes draw their geometry through the kit's plain texture drawing and
// nothing but the overlay lights a pixel in the first frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/GuiApp.h"
#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/gl/Draw.h"
#include "support/TestSupport.h"

namespace {

// Output window and processing size alike, so that the figure (sized by the
// window) lies inside the framebuffer and the output shows it one to one.
constexpr int kW = 128;
constexpr int kH = 72;

struct Lit {
    int x, y, r, g, b;
};

// Pixels that are not black, in an RGBA buffer whose row 0 is the top.
std::vector<Lit> litPixels(const std::vector<unsigned char>& px) {
    std::vector<Lit> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char* p = &px[static_cast<size_t>((y * kW + x) * 4)];
            if (p[0] || p[1] || p[2]) out.push_back({x, y, p[0], p[1], p[2]});
        }
    return out;
}

class OverlayEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
        ofGLFWWindowSettings s;
        s.setSize(kW, kH);
        s.visible = false;
        window_ = ofCreateWindow(s);
        kit::setCurrentWindow(window_.get());
        window_->makeCurrent();
        kit::resetDrawState();
        root_ = std::make_unique<testsupport::TempDataRoot>();

        gui = std::make_shared<GuiApp>();
        gui->drawSelection = 0;  // block 1 alone, fitted to the window
        app = std::make_shared<ofApp>();
        app->gui = gui;
        app->processingWidth = kW;
        app->processingHeight = kH;
        app->setup();
    }
    void TearDown() override {
        app.reset();
        gui.reset();
        kit::setCurrentWindow(nullptr);
        kit::resetDrawState();
    }

    // The window's part of a frame as the kit's loop does it, then the draw.
    void drawFrame() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        kit::setupScreen(kW, kH, false);
        app->draw();
    }

    static std::vector<unsigned char> read(const ofFbo& fbo) {
        std::vector<unsigned char> px(static_cast<size_t>(kW * kH * 4));
        EXPECT_TRUE(fbo.readPixels(px.data()));
        return px;
    }
    // The window's back buffer, turned so that row 0 is the top.
    static std::vector<unsigned char> readWindow() {
        std::vector<unsigned char> px(static_cast<size_t>(kW * kH * 4)), top(px.size());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (int y = 0; y < kH; ++y)
            std::copy_n(&px[static_cast<size_t>((kH - 1 - y) * kW * 4)], kW * 4, &top[static_cast<size_t>(y * kW * 4)]);
        return top;
    }

    std::shared_ptr<ofAppBaseWindow> window_;
    std::unique_ptr<testsupport::TempDataRoot> root_;
    std::shared_ptr<GuiApp> gui;
    std::shared_ptr<ofApp> app;
};

// First step of the dancing line: its colour, and where it lies about the
// framebuffer's centre: offset (H/8 cos 0.01, H/8 cos 0.0079), half length
// (W/16, H/16), the rotations too small to move it by a pixel.
constexpr int kLineR = 180, kLineG = 128, kLineB = 180;

double distanceToFirstLine(double x, double y) {
    const double cx = kW / 2.0 + kH / 8.0 * std::cos(0.01), cy = kH / 2.0 + kH / 8.0 * std::cos(0.0079);
    const double ax = cx - kW / 16.0, ay = cy - kH / 16.0, bx = cx + kW / 16.0, by = cy + kH / 16.0;
    const double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) /
                                    ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)), 0.0, 1.0);
    return std::hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay)));
}

TEST_F(OverlayEngineTest, DancingLineIsDrawnIntoBlockOneAfterItsProgram) {
    gui->b1DancingLine = true;
    app->evaluation.evaluate(*gui);
    app->renderPass1();
    const auto lit = litPixels(read(app->block1Fbo));
    ASSERT_GE(lit.size(), 10u);
    for (const Lit& p : lit) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_LT(distanceToFirstLine(p.x + 0.5, p.y + 0.5), 1.5);
        EXPECT_EQ(p.r, kLineR);
        EXPECT_EQ(p.g, kLineG);
        EXPECT_EQ(p.b, kLineB);
    }
    EXPECT_FLOAT_EQ(app->overlays.lineAngleZ, 0.01f);
}

TEST_F(OverlayEngineTest, LineEntersTheRingAndTheOutputTintedByItsOwnColour) {
    gui->b1DancingLine = true;
    drawFrame();
    // Both the output and the ring copy are drawn in the kit's current
    // colour, which the line left at its own.
    const int tr = kLineR * kLineR / 255, tg = kLineG * kLineG / 255, tb = kLineB * kLineB / 255;
    auto expectTinted = [&](const std::vector<Lit>& lit) {
        ASSERT_GE(lit.size(), 10u);
        for (const Lit& p : lit) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_LT(distanceToFirstLine(p.x + 0.5, p.y + 0.5), 1.5);
            EXPECT_NEAR(p.r, tr, 2);
            EXPECT_NEAR(p.g, tg, 2);
            EXPECT_NEAR(p.b, tb, 2);
        }
    };
    {
        SCOPED_TRACE("output window");
        expectTinted(litPixels(readWindow()));
    }
    {
        // What the next frame reads with a delay of one frame.
        SCOPED_TRACE("feedback ring");
        const int slot = delayslots::delaySlot(delayFrameIndex, 1);
        expectTinted(litPixels(read(fb1DelayRing[static_cast<size_t>(slot)])));
    }
    // Block 1 starts the next frame on black; the figure lives on only
    // through the ring.
    EXPECT_TRUE(litPixels(read(app->block1Fbo)).empty());
}

TEST_F(OverlayEngineTest, FigureInBothBlocksStepsTwiceAndNoFigureLeavesTheColour) {
    gui->b1DancingLine = gui->b2DancingLine = true;
    drawFrame();
    EXPECT_FLOAT_EQ(app->overlays.lineAngleZ, 0.02f);

    gui->b1DancingLine = gui->b2DancingLine = false;
    ofSetColor(255);
    const Overlays before = app->overlays;
    drawFrame();
    EXPECT_EQ(kit::currentColor(), glm::vec4(1.0f));
    EXPECT_EQ(app->overlays.lineAngleZ, before.lineAngleZ);
}

}  // namespace
