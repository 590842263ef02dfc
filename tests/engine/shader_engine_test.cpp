// The real shader programs inside the running engine: the feedback delay
// seen through them, the neutral chain from block 1 to block 3, and frames
// drawn without a GL error.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"

namespace {

using enginetest::Rgba;

class RealShaders : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string dir = std::string(SYNTH_DATA_DIR) + "/shadersGL3/";
        ASSERT_TRUE(app->shader1.load(dir + "shader1"));
        ASSERT_TRUE(app->shader2.load(dir + "shader2"));
        ASSERT_TRUE(app->shader3.load(dir + "shader3"));
        // Channel 1 shows the feedback-2 ring: a real picture of the
        // processing size, black while block 2 stays black.
        gui->ch1Source = 2;
    }

    // Block 1 is cleared at the end of each frame: its stored copy is read.
    bool block1White() {
        const Rgba c = lastStoredCentre(1);
        return c.r > 250 && c.g > 250 && c.b > 250;
    }
};

// A one-frame marker (channel 1 inverted to white) added to the feedback:
// with a delay of d frames it comes back every d frames and nowhere between.
TEST_F(RealShaders, FeedbackDelayShowsTheMarkerThatManyFramesLate) {
    for (int delay : {1, 5}) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        gui->clearFb1DelayRequest = true;
        frame();
        gui->clearFb1DelayRequest = false;
        gui->fb1DelayTime = delay;
        gui->fb1MixAndKey.values[0] = 0.5f;  // amount 1
        gui->fb1MixType = 1;                 // additive: channels + feedback
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_FALSE(block1White());

        gui->ch1RGBInvert = true;
        frame();  // programs take this frame's uniforms from the next draw on
        gui->ch1RGBInvert = false;
        std::vector<int> white;
        for (int i = 0; i < 12; ++i) {
            frame();
            if (block1White()) white.push_back(i);
        }
        ASSERT_FALSE(white.empty());
        const int first = white.front();
        std::vector<int> expected;
        for (int i = first; i < 12; i += delay) expected.push_back(i);
        EXPECT_EQ(white, expected);
        EXPECT_LE(first, 1);
    }
}

// Neutral: block 3 is block 1, pixel for pixel (the overlays give block 1
// something to carry).
TEST_F(RealShaders, NeutralChainCarriesBlockOneToBlockThree) {
    gui->b1Septagram = true;
    gui->b1DancingLine = true;
    for (int i = 0; i < 3; ++i) frame();
    // The draw's passes by hand, so block 1 is read before the frame's end
    // clears it (its ring copy is tinted by the overlays' colour).
    app->update();
    app->evaluation.evaluate(*gui);
    app->renderPass1();
    app->renderPass2();
    app->renderPass3();
    const std::vector<unsigned char> b1 = read(app->block1Fbo);
    const std::vector<unsigned char> b3 = read(app->block3Fbo);
    app->drawOutputLayout();
    app->storeFramesInRings();
    ASSERT_EQ(b1.size(), b3.size());
    const auto [differing, lit] = enginetest::compareWithinOneStep(b3, b1, 60);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, width * height * 3 / 2);
}

TEST_F(RealShaders, BusyFramesDrawWithoutGlErrors) {
    for (int g = 0; g < 45; ++g)
        for (int k = 0; k < 16; ++k) gui->group(g).values[k] = 0.3f - 0.04f * static_cast<float>(k);
    gui->block1ColorizeSwitch = gui->block2ColorizeSwitch = true;
    gui->fb1DelayTime = 3;
    gui->block2InputSource = 0;
    for (int i = 0; i < 10; ++i) {
        frame();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
    }
    EXPECT_TRUE(app->shader1.isLoaded() && app->shader2.isLoaded() && app->shader3.isLoaded());
}

}  // namespace
