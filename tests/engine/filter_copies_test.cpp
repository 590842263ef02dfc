// Blur through the whole engine: the coarse copies a filter reads are made
// from the picture its pass is about to draw with and bound where its
// program reads them, so a blurred block is the same picture, smoothed.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "kit/core/log.h"
#include "kit/gl/Program.h"
#include "kit/gl/TextureUnits.h"
#include "kit/gl/ofFbo.h"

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

// Whether filter `site`'s unit holds an average (else its stand-in).
bool readsAnAverage(const ofApp& app, int site) {
    for (const kit::gl::MipCopy& copy : app.filterCopies)
        if (app.filterCopyBound[site] == &copy.average()) return true;
    return false;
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
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(readsAnAverage(*app, 1)) << "channel 2 is not mixed in";
    gui->ch2MixAndKey.values[0] = 0.5f;
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_TRUE(readsAnAverage(*app, 1)) << "channel 2 mixed in";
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

// Every layer mixed in halfway (the knob reaches a mix of 2), so that every
// filter is in the picture, and the picture under each layer too.
void mixEveryLayerIn(GuiApp& gui) {
    for (ParameterGroup* mix : {&gui.ch2MixAndKey, &gui.fb1MixAndKey, &gui.fb2MixAndKey, &gui.finalMixAndKey})
        mix->values[0] = 0.25f;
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
    // Every layer mixed in, and the full programs, which read every filter.
    mixEveryLayerIn(*gui);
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
        EXPECT_TRUE(readsAnAverage(*app, i)) << "the filter reads an average";
        EXPECT_TRUE(kit::gl::textureKind(bound->getTextureId()) == atRest[i])
            << bound->getWidth() << " x " << bound->getHeight();
    }
}

// ---- a copy that cannot be allocated -----------------------------------------

// Blur or sharpen at amount 0.5, radius knob 0.5, in the filter of `group`
// whose blur or sharpen amount is element `amount` (its radius the next).
void halfway(ParameterGroup& group, int amount) {
    group.values[static_cast<std::size_t>(amount)] = 0.5f;
    group.values[static_cast<std::size_t>(amount + 1)] = 0.5f;
}

// The largest difference between two pictures' colour bytes.
int largestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return 255;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

// Channel 1 on solid red and the layers each row mixes in, all flat, so a
// blur or a sharpen changes nothing in the picture, and a filter that read
// its stand-in's black would darken it (blur) or brighten it (sharpen). A
// change of the processing size releases every copy, and the first frame
// after it allocates them again, six framebuffers a copy (four levels, two
// averages), in the order of the filters: channel 1, channel 2, feedback 1,
// block 2's input, feedback 2, block 1, block 2, each filter at rest too
// (an input filter that reads the same picture at the same spread as an
// earlier one shares its copy, and allocates none).
class ACopyThatCannotBeAllocated : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        realShaders = true;
        solidInputs = true;
        EngineFixture::SetUp();
    }
    void TearDown() override {
        kit::gl::failFramebufferAllocationForTesting(0);
        EngineFixture::TearDown();
    }
    // The size every run changes to, from the fixture's.
    static constexpr int kWidth = 65;
    static constexpr int kHeight = 37;
    void changeSize() {
        requestProcessingSize(width, height);
        requestProcessingSize(kWidth, kHeight);
    }
    // Blocks 1, 2 and 3 of the frame just drawn.
    std::vector<std::vector<unsigned char>> blocks() const {
        return {lastStored(1), lastStored(2), read(app->block3Fbo)};
    }
};

// Which programs draw: the full ones, or the variants of the rows' keys,
// as they do by default once the worker has built them.
enum class Drawing { FullPrograms, Variants };

struct FailedAllocation {
    const char* what;
    void (*setUp)(GuiApp&);  // the filters on and the layers mixed in
    int failing;             // the framebuffer allocation after the size change that fails
    bool lasting;            // and every one after it
    int site;                // the filter whose copy it hits
    Drawing drawing;
};

void blurChannel1(GuiApp& gui) { halfway(gui.ch1Adjust, 10); }
// The radius knob at rest: the narrowest average, spread 0. Channel 1 reads
// an input of fewer pixels than the frame, so it leans on the average by
// less than a whole pixel's worth.
void blurChannel1AtTheNarrowestRadius(GuiApp& gui) {
    gui.ch1Adjust.values[10] = 0.5f;
    gui.ch1Adjust.values[11] = 0.0f;
}
void blurFeedback1(GuiApp& gui) {
    gui.fb1MixAndKey.values[0] = 0.25f;  // halfway
    halfway(gui.fb1Filters, 0);
}
void blurBlock1(GuiApp& gui) { halfway(gui.block1Filters, 0); }
// Sharpen alone on block 1, dimmed to half by channel 1's brightness: on
// the flat red a sharpen that read black would brighten, where full red
// could brighten no further.
void sharpenDimBlock1(GuiApp& gui) {
    gui.ch1Adjust.values[6] = -0.5f;  // brightness attenuated to 0.5
    halfway(gui.block1Filters, 2);
}
void blurAllSeven(GuiApp& gui) {
    mixEveryLayerIn(gui);
    blurEverywhere(gui);
}

// Channel 1's copy is allocated first; with blur on in all seven filters
// block 2's input shares channel 2's copy, so the 21st allocation is
// feedback 2's level 2.
const FailedAllocation kFailedAllocations[] = {
    {"channel 1's level 0", blurChannel1, 1, false, 0, Drawing::FullPrograms},
    {"channel 1's level 1", blurChannel1, 2, false, 0, Drawing::FullPrograms},
    {"channel 1's level 2", blurChannel1, 3, false, 0, Drawing::FullPrograms},
    {"channel 1's level 3", blurChannel1, 4, false, 0, Drawing::FullPrograms},
    {"channel 1's finer average", blurChannel1, 5, false, 0, Drawing::FullPrograms},
    {"channel 1's coarser average", blurChannel1, 6, false, 0, Drawing::FullPrograms},
    {"channel 1's, and every allocation after it", blurChannel1, 1, true, 0, Drawing::FullPrograms},
    {"channel 1's at the narrowest radius", blurChannel1AtTheNarrowestRadius, 1, false, 0, Drawing::FullPrograms},
    {"feedback 1's level 0", blurFeedback1, 13, false, 2, Drawing::FullPrograms},
    {"block 1's finer average", blurBlock1, 35, false, 5, Drawing::FullPrograms},
    {"block 1's finer average, sharpen alone", sharpenDimBlock1, 35, false, 5, Drawing::FullPrograms},
    {"all seven on, feedback 2's level 2", blurAllSeven, 21, false, 4, Drawing::FullPrograms},
    {"channel 1's at the narrowest radius, a variant drawing", blurChannel1AtTheNarrowestRadius, 1, false, 0,
     Drawing::Variants},
    {"block 1's finer average, sharpen alone, a variant drawing", sharpenDimBlock1, 35, false, 5, Drawing::Variants},
};

// Each filter's pass and the stage of its average's read, in the engine's
// order of the filters.
struct SiteStage {
    int pass;
    const char* average;
};
constexpr SiteStage kSiteStages[ofApp::kFilterSites] = {
    {0, "NO_CH1_AVERAGE"}, {0, "NO_CH2_AVERAGE"},    {0, "NO_FB1_AVERAGE"},    {1, "NO_INPUT_AVERAGE"},
    {1, "NO_FB2_AVERAGE"}, {2, "NO_BLOCK1_AVERAGE"}, {2, "NO_BLOCK2_AVERAGE"},
};

// From the frame of the failure on, every frame is the picture that the same
// frames draw without a failure, within 2 steps: the filter draws as if its
// blur and sharpen were at rest, never with its stand-in. Its copy is not
// tried again at every frame, but after the retry interval, and then it
// blurs again; a failure that lasts says so once, not at every retry.
TEST_F(ACopyThatCannotBeAllocated, DrawsThePictureAsAtRestUntilTheCopyIsMade) {
    constexpr int retry = ofApp::kFramesBetweenAllocationRetries;
    // A failure that lasts is watched over two retries.
    auto framesOf = [](const FailedAllocation& row) { return row.lasting ? 2 * retry + 2 : retry + 2; };
    auto alike = [](const FailedAllocation& a, const FailedAllocation& b) {
        return a.setUp == b.setUp && a.drawing == b.drawing;
    };
    // The frames without a failure, for every row with the same set-up and
    // the same programs drawing.
    std::vector<std::vector<std::vector<unsigned char>>> reference;
    const FailedAllocation* referenceRow = nullptr;
    for (const FailedAllocation& row : kFailedAllocations) {
        SCOPED_TRACE(row.what);
        gui->resetAllParameterGroups();
        row.setUp(*gui);
        // Every frame of both runs of a row is drawn by the same programs:
        // the full ones, or the variant of the row's key in every pass, once
        // the worker has built them all, so that no variant is handed over
        // in one run at another frame than in the other. A draw runs with
        // the uniforms of the frame before: every run with the row's.
        const bool variants = row.drawing == Drawing::Variants;
        for (int p = 0; p < kProgramCount; ++p) passProgram(p).useVariants = variants;
        const int pass = kSiteStages[row.site].pass;
        auto theRowsVariantsDraw = [&] {
            for (int p = 0; p < kProgramCount; ++p)
                if (passProgram(p).boundKey() != app->variantKeys[p] || app->variantKeys[p] == fullKey(p)) return false;
            return true;
        };
        if (variants) {
            ASSERT_TRUE(framesUntil(theRowsVariantsDraw));
            ASSERT_NE(app->variantKeys[pass] & stageBit(pass, kSiteStages[row.site].average), 0u)
                << "the variant reads the failed filter's average";
        } else {
            frame();
        }
        if (referenceRow == nullptr || !alike(row, *referenceRow)) {
            referenceRow = &row;
            int frames = 0;
            for (const FailedAllocation& other : kFailedAllocations)
                if (alike(row, other)) frames = std::max(frames, framesOf(other));
            reference.clear();
            changeSize();
            for (int f = 0; f < frames; ++f) {
                frame();
                reference.push_back(blocks());
            }
            for (const std::vector<unsigned char>& block : reference.back()) {
                const std::vector<unsigned char> black(block.size(), 0);
                ASSERT_GT(largestDifference(block, black), 50) << "a picture, not black";
            }
        }

        const int frames = framesOf(row);
        changeSize();
        kit::ConsoleCapture console;
        kit::gl::failFramebufferAllocationForTesting(row.failing, row.lasting ? 1000 : 1);
        int worst = 0;
        int worstFrame = -1;
        int said = 0;
        int otherDraws = 0;
        for (int f = 0; f < frames; ++f) {
            frame();
            if (variants && !theRowsVariantsDraw()) ++otherDraws;
            const std::vector<std::vector<unsigned char>> drawn = blocks();
            for (std::size_t b = 0; b < drawn.size(); ++b) {
                const int difference = largestDifference(drawn[b], reference[static_cast<std::size_t>(f)][b]);
                if (difference > worst) {
                    worst = difference;
                    worstFrame = f;
                }
            }
            if (f == 0) {
                said = console.count("cannot allocate");
                ASSERT_EQ(app->filterCopies[row.site].allocatedBytes(), 0u) << "the failure hits the filter's copy";
            }
            if (f == retry - 2) {
                EXPECT_EQ(app->filterCopies[row.site].allocatedBytes(), 0u) << "not tried again at every frame";
            }
        }
        kit::gl::failFramebufferAllocationForTesting(0);
        EXPECT_LE(worst, 2) << "frame " << worstFrame << " of the failure";
        EXPECT_EQ(otherDraws, 0) << "frames not drawn by the row's variants";
        EXPECT_GE(said, 1);
        EXPECT_EQ(console.count("cannot allocate"), said) << "said once, not at every retry: " << console.text();
        EXPECT_EQ(readsAnAverage(*app, row.site), !row.lasting) << "blurs again once its copy is made";
    }
}

// A kind of picture whose copy's programs could not be prepared (its small
// copy could not be allocated) is tried again at the next processing size,
// as memory was released and taken: the frame that then turns blur on
// compiles nothing. 16 x 9 is a kind (narrow, of an odd height) that no
// other test of this program prepares for.
TEST_F(ACopyThatCannotBeAllocated, ANewSizeTriesAFailedPrepareAgain) {
    for (int p = 0; p < kProgramCount; ++p) passProgram(p).useVariants = false;
    requestProcessingSize(16, 9);
    kit::gl::failFramebufferAllocationForTesting(1, 1000);
    frame();
    kit::gl::failFramebufferAllocationForTesting(0);
    for (int f = 0; f < 3; ++f) frame();

    requestProcessingSize(width, height);
    requestProcessingSize(16, 9);
    frame();
    const std::uint64_t built = kit::gl::programBuildsStarted();
    blurFeedback1(*gui);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_TRUE(readsAnAverage(*app, 2)) << "feedback 1 blurs";
    EXPECT_EQ(kit::gl::programBuildsStarted(), built) << "the programs of its copy were made at the size change";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterUnits,
                         ::testing::Values(FrameSize{128, 72}, FrameSize{129, 73}, FrameSize{126, 72},
                                           FrameSize{128, 128}),
                         enginetest::frameSizeName);

INSTANTIATE_TEST_SUITE_P(Sizes, FilterCopies, ::testing::Values(FrameSize{128, 72}, FrameSize{129, 73}),
                         enginetest::frameSizeName);

}  // namespace
