// Channel and block-2 input sources on the GPU: which picture, size and fit
// each program gets, from which frame, with two solid-colour capture devices.
#include "EngineFixture.h"

namespace enginetest {
namespace {

class Sources : public EngineFixture {
protected:
    void SetUp() override {
        solidInputs = true;
        EngineFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(app->input1Grabber.isInitialized());
        ASSERT_TRUE(app->input2Grabber.isInitialized());
    }
};

TEST_F(Sources, ChannelSourcesSwitchFromTheFrameAfterTheChange) {
    gui->ch1GeoOverflow = 1;  // the probe shows channel 1
    gui->ch1Source = 0;
    frame();
    frame();
    EXPECT_EQ(lastStoredCentre(1).r, 200);  // input 1: red
    gui->ch1Source = 1;
    frame();
    EXPECT_EQ(lastStoredCentre(1).r, 200);  // the frame of the switch still shows input 1
    frame();
    const Rgba green = lastStoredCentre(1);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 150);
    gui->ch1Source = 7;  // no such source: the channel keeps what it had
    frame();
    frame();
    EXPECT_EQ(lastStoredCentre(1).g, 150);

    // Source 2: the feedback-2 ring's oldest frame, that is block 2 of the
    // previous frame.
    gui->fb2MixAndKey.values[0] = 60.0f / 255.0f;
    gui->ch1Source = 2;
    frame();
    frame();
    frame();
    EXPECT_EQ(lastStoredCentre(1).r, 60);

    gui->ch1GeoOverflow = 2;  // channel 2, default source 1: input 2
    frame();
    frame();
    EXPECT_EQ(lastStoredCentre(1).g, 150);
}

TEST_F(Sources, ChannelSizeAndFitTravelWithTheSource) {
    gui->ch1GeoOverflow = 3;
    gui->ch1Source = 0;
    frame();
    frame();
    // Input 1 is 32 x 24, narrower than the frame: fitted by width (at
    // 64 x 36, scaler 0.5 and crib y 6).
    const double scaler = 32.0 / width;
    const double cribY = (24.0 / scaler - height) / 2.0;
    Rgba p = lastStoredCentre(1);
    EXPECT_EQ(p.r, 32);
    EXPECT_EQ(p.g, 24);
    EXPECT_NEAR(p.b, (scaler / 4.0 + cribY / 255.0) * 255.0, 1.0);
    gui->ch1Source = 2;
    frame();
    frame();
    p = lastStoredCentre(1);
    EXPECT_EQ(p.r, width);
    EXPECT_EQ(p.g, height);
    EXPECT_NEAR(p.b, 255.0 / 4.0, 1.0);
}

TEST_F(Sources, Block2InputSources) {
    gui->block2InputGeoOverflow = 1;
    gui->fb1MixAndKey.values[0] = 120.0f / 255.0f;
    const struct {
        int source;
        int r, g;
    } cases[] = {{1, 200, 0}, {2, 0, 150}, {0, 120, -1}};  // block 1's own green is its feedback
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        gui->block2InputSource = c.source;
        frame();
        frame();
        frame();
        const Rgba p = lastStoredCentre(2);
        EXPECT_EQ(p.r, c.r);
        if (c.g >= 0) {
            EXPECT_EQ(p.g, c.g);
        }
    }
    // Block 1 of the same frame: the marker changes and block 2 follows at once.
    gui->fb1MixAndKey.values[0] = 33.0f / 255.0f;
    frame();
    frame();
    EXPECT_EQ(lastStoredCentre(2).r, lastStoredCentre(1).r);
    gui->block2InputGeoOverflow = 2;
    gui->block2InputSource = 2;
    frame();
    frame();
    const Rgba dims = lastStoredCentre(2);
    EXPECT_EQ(dims.r, 16);
    EXPECT_EQ(dims.g, 16);
}

}  // namespace
}  // namespace enginetest
