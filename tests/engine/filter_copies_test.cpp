// Blur through the whole engine: the coarse copies a filter reads are made
// from the picture its pass is about to draw with and bound where its
// program reads them, so a blurred block is the same picture, smoothed.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "kit/gl/TextureUnits.h"

namespace {

struct Smoothness {
    int steepest = 0;   // the largest step between neighbouring bytes of a colour
    double mean = 0.0;  // of the colour bytes
};

Smoothness measure(const std::vector<unsigned char>& px, int w, int h) {
    Smoothness s;
    long long sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = px[static_cast<std::size_t>((y * w + x) * 4 + c)];
                sum += v;
                if (x > 0)
                    s.steepest =
                        std::max(s.steepest, std::abs(v - px[static_cast<std::size_t>((y * w + x - 1) * 4 + c)]));
                if (y > 0)
                    s.steepest =
                        std::max(s.steepest, std::abs(v - px[static_cast<std::size_t>(((y - 1) * w + x) * 4 + c)]));
            }
    s.mean = static_cast<double>(sum) / (3.0 * w * h);
    return s;
}

using enginetest::FrameSize;

// At an even processing size and an odd one, where the coarse copy's first
// level halves an odd number of pixels.
class FilterCopies : public enginetest::EngineFixture, public ::testing::WithParamInterface<FrameSize> {
protected:
    void SetUp() override {
        realShaders = true;
        solidInputs = true;
        width = GetParam().w;
        height = GetParam().h;
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Channel 1 solid red under the figures of block 1: thin lines and
        // hard edges. Block 2 shows block 1, block 3 shows block 1.
        gui->ch1Source = 0;
        gui->block2InputSource = 0;
        gui->b1Septagram = gui->b1DancingLine = gui->b1LissajousBall = true;
    }
};

// Block 1 blurred at radius 10 where block 2 takes it in (pass 2) and where
// block 3 takes it in (pass 3): no step steeper than a radius-10 blur makes,
// and the same light as block 1 (a copy that was not made, or of another
// picture, would show).
TEST_P(FilterCopies, ABlurredBlockIsTheBlockSmoothed) {
    for (bool inBlock3 : {false, true}) {
        SCOPED_TRACE(inBlock3 ? "block 1 filters in block 3" : "block 2 input filters");
        gui->resetAllParameterGroups();
        ParameterGroup& filters = inBlock3 ? gui->block1Filters : gui->block2InputAdjust;
        const int amount = inBlock3 ? 0 : 10;
        filters.values[static_cast<std::size_t>(amount)] = 1.0f;      // blur amount 1
        filters.values[static_cast<std::size_t>(amount + 1)] = 1.0f;  // radius 10
        for (int i = 0; i < 8; ++i) frame();
        const std::vector<unsigned char> sharp = lastStored(1);
        const std::vector<unsigned char> blurred = inBlock3 ? read(app->block3Fbo) : lastStored(2);
        const Smoothness before = measure(sharp, width, height);
        const Smoothness after = measure(blurred, width, height);
        EXPECT_GE(before.steepest, 128) << "block 1 has thin lines and hard edges";
        EXPECT_LE(after.steepest, 16) << "blurred at radius 10";
        EXPECT_NEAR(after.mean, before.mean, 0.1 * before.mean + 2.0) << "the same picture";
    }
}

// Block 2 takes block 1 in blurred at radius 10 (pass 2) while block 3 takes
// the same block 1 in blurred at radius 1 (pass 3): each reads an average
// at its own radius, so block 3 keeps the steps a radius-1 blur leaves.
TEST_P(FilterCopies, AFilterGetsItsOwnRadiusWhereAnotherBlursTheSamePictureWider) {
    gui->resetAllParameterGroups();
    gui->block2InputAdjust.values[10] = 1.0f;  // blur amount 1
    gui->block2InputAdjust.values[11] = 1.0f;  // radius 10
    gui->block1Filters.values[0] = 1.0f;       // blur amount 1
    gui->block1Filters.values[1] = 0.0f;       // radius 1
    for (int i = 0; i < 8; ++i) frame();
    const Smoothness sharp = measure(lastStored(1), width, height);
    const Smoothness wide = measure(lastStored(2), width, height);
    const Smoothness narrow = measure(read(app->block3Fbo), width, height);
    EXPECT_LE(wide.steepest, 16) << "block 2 input blurred at radius 10";
    EXPECT_GE(narrow.steepest, 24) << "block 1 blurred at radius 1 in block 3";
    EXPECT_LT(narrow.steepest, sharp.steepest) << "and blurred";
}

// Channel 2 blurred while it is not mixed in: its filter changes nothing in
// the picture, so no average is made for it even while the full program
// draws (as it does until a variant is built); mixed in, it gets one.
TEST_P(FilterCopies, AFilterWhoseLayerIsNotMixedInMakesNoAverage) {
    gui->ch2Source = 1;
    for (int p = 0; p < kProgramCount; ++p) passProgram(p).useVariants = false;
    gui->ch2Adjust.values[10] = 1.0f;  // blur amount 1
    gui->ch2Adjust.values[11] = 1.0f;  // radius 10
    const auto readsAnAverage = [this] {
        for (const kit::gl::MipCopy& copy : app->filterCopies)
            if (app->filterCopyBound[1] == &copy.average()) return true;
        return false;
    };
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(readsAnAverage()) << "channel 2 is not mixed in";
    gui->ch2MixAndKey.values[0] = 0.5f;
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_TRUE(readsAnAverage()) << "channel 2 mixed in";
}

// Blur on in all seven filters.
void blurEverywhere(GuiApp& gui) {
    for (ParameterGroup* adjust : {&gui.ch1Adjust, &gui.ch2Adjust, &gui.block2InputAdjust}) {
        adjust->values[10] = 0.5f;  // blur amount
        adjust->values[11] = 1.0f;  // radius 10
    }
    for (ParameterGroup* filters : {&gui.fb1Filters, &gui.fb2Filters, &gui.block1Filters, &gui.block2Filters}) {
        filters->values[0] = 0.5f;
        filters->values[1] = 1.0f;
    }
}

// Each filter's unit holds, as its pass draws, a texture of one kind for
// the renderer whether the filter is at rest (a stand-in) or on (its
// average): the machine code the first frames made for each pass program
// serves the frames that turn blur on, with no compile. The variants keep
// their units alike too, as they draw with the same bindings. Channel 1 reads
// input 1 (32 x 24), channel 2 input 2 (16 x 16), the others pictures of
// the processing size; 126 is a width whose two averages differ in kind,
// 128 x 128 one whose averages are powers of two.
class FilterUnits : public FilterCopies {};

TEST_P(FilterUnits, HoldOneKindOfTextureWithTheFilterOnOrAtRest) {
    gui->ch2Source = 1;
    // Every layer mixed in, so that every filter is in the picture, and the
    // full programs, which read every filter.
    for (ParameterGroup* mix : {&gui->ch2MixAndKey, &gui->fb1MixAndKey, &gui->fb2MixAndKey, &gui->finalMixAndKey})
        mix->values[0] = 0.5f;
    for (int p = 0; p < kProgramCount; ++p) passProgram(p).useVariants = false;
    for (int i = 0; i < 4; ++i) frame();
    kit::gl::TextureKind atRest[ofApp::kFilterSites];
    for (int i = 0; i < ofApp::kFilterSites; ++i) {
        ASSERT_NE(app->filterCopyBound[i], nullptr) << "site " << i;
        atRest[i] = kit::gl::textureKind(app->filterCopyBound[i]->getTextureId());
    }
    blurEverywhere(*gui);
    for (int i = 0; i < 4; ++i) frame();
    for (int i = 0; i < ofApp::kFilterSites; ++i) {
        SCOPED_TRACE("site " + std::to_string(i));
        const ofTexture* bound = app->filterCopyBound[i];
        ASSERT_NE(bound, nullptr);
        bool anAverage = false;
        for (const kit::gl::MipCopy& copy : app->filterCopies) anAverage = anAverage || bound == &copy.average();
        EXPECT_TRUE(anAverage) << "the filter reads an average";
        EXPECT_TRUE(kit::gl::textureKind(bound->getTextureId()) == atRest[i])
            << bound->getWidth() << " x " << bound->getHeight();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterUnits,
                         ::testing::Values(FrameSize{128, 72}, FrameSize{129, 73}, FrameSize{126, 72},
                                           FrameSize{128, 128}),
                         enginetest::frameSizeName);

INSTANTIATE_TEST_SUITE_P(Sizes, FilterCopies, ::testing::Values(FrameSize{128, 72}, FrameSize{129, 73}),
                         enginetest::frameSizeName);

}  // namespace
