// The passes, rings and clears on the GPU with probe programs: what each
// program sees, from which frame, on which unit.
#include "EngineFixture.h"

#include <limits>
#include <string>

#include "kit/core/log.h"
#include "kit/gl/RendererMemory.h"

namespace enginetest {
namespace {

// A distinct 8-bit marker per frame.
int markerOf(int frame) { return 1 + (frame * 7) % 250; }

class Passes : public EngineFixture {
protected:
    // Runs `count` frames with the marker knob, recording block 1's stored
    // output (R marker, G geometry, B temporal filter).
    std::vector<Rgba> runMarked(int count) {
        std::vector<Rgba> out;
        for (int f = 0; f < count; ++f) {
            gui->fb1MixAndKey.values[0] = static_cast<float>(markerOf(f)) / 255.0f;
            frame();
            out.push_back(lastStoredCentre(1));
        }
        return out;
    }
};

TEST_F(Passes, FeedbackDelaysShowTheFrameThatManyFramesBack) {
    for (int d : {1, 5, 120}) {
        SCOPED_TRACE(d);
        gui->fb1DelayTime = d;
        gui->processingSizeChangeRequest = true;  // restart the history from black
        app->update();
        gui->processingSizeChangeRequest = false;
        auto stored = runMarked(d + 8);
        for (int f = 1; f < static_cast<int>(stored.size()); ++f) {
            // Uniforms reach the program one frame late.
            EXPECT_EQ(stored[static_cast<size_t>(f)].r, markerOf(f - 1)) << f;
            // The temporal filter shows block 1 of the previous frame.
            EXPECT_EQ(stored[static_cast<size_t>(f)].b, stored[static_cast<size_t>(f - 1)].r) << f;
            // The geometry: block 1 of d frames back, black before the history.
            const int expected = f - d >= 0 ? stored[static_cast<size_t>(f - d)].r : 0;
            EXPECT_EQ(stored[static_cast<size_t>(f)].g, expected) << f;
        }
    }
}

TEST_F(Passes, DelayMacroAddsUpTo119FramesAndExtremeValuesStayInTheRing) {
    gui->fb1DelayTime = 1;
    gui->fb1DelayTimeMacroValue = 3.0f / 119.0f + 1e-6f;  // + 3 frames
    auto stored = runMarked(10);
    for (int f = 4; f < 10; ++f) EXPECT_EQ(stored[static_cast<size_t>(f)].g, stored[static_cast<size_t>(f - 4)].r) << f;
    for (float m : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f}) {
        gui->fb1DelayTimeMacroValue = m;
        frame();
    }
}

TEST_F(Passes, ClearRequestsBlackenOneRing) {
    runMarked(4);
    gui->fb2MixAndKey.values[0] = 90.0f / 255.0f;
    frame();
    frame();
    gui->clearFb1DelayRequest = true;
    frame();
    gui->clearFb1DelayRequest = false;
    for (int i : {0, 57, 119}) EXPECT_TRUE(allBlack(fb1DelayRing[static_cast<size_t>(i)])) << i;
    EXPECT_FALSE(allBlack(fb2DelayRing[static_cast<size_t>(delayslots::writeSlot((delayFrameIndex + 119) % 120))]));
    auto after = runMarked(1);
    EXPECT_EQ(after[0].g, 0);  // geometry from the cleared ring
    EXPECT_EQ(after[0].b, 0);  // so is the temporal filter

    gui->clearFb2DelayRequest = true;
    frame();
    gui->clearFb2DelayRequest = false;
    for (int i : {0, 119}) EXPECT_TRUE(allBlack(fb2DelayRing[static_cast<size_t>(i)])) << i;
}

TEST_F(Passes, ProcessingSizeChangeReallocatesEveryFramebufferBlack) {
    runMarked(3);
    kit::ConsoleCapture console;
    gui->processingXRes = 48;
    gui->processingYRes = 30;
    gui->processingSizeChangeRequest = true;
    app->update();
    gui->processingSizeChangeRequest = false;
    EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                   "B E G I N changing Processing Resolution",
                                   "reallocating the framebuffers",
                                   "resizing input1 w/in changeProcRes",
                                   "resizing input2 w/in changeProcRes",
                                   "F I N I S H E D changing processing resolution",
                               }));
    for (const ofFbo* f : {&app->block1Fbo, &app->block2Fbo, &app->block3Fbo, &fb1DelayRing[0], &fb1DelayRing[119],
                           &fb2DelayRing[0], &fb2DelayRing[119]}) {
        EXPECT_EQ(f->getWidth(), 48.0f);
        EXPECT_EQ(f->getHeight(), 30.0f);
        EXPECT_TRUE(allBlack(*f));
    }
    EXPECT_EQ(block3GeometryTexture.getWidth(), 48.0f);
    EXPECT_EQ(block3GeometryTexture.getHeight(), 30.0f);
    width = 48;
    height = 30;
    app->draw();
    auto px = lastStoredCentre(1);
    EXPECT_EQ(px.g, 0);
    EXPECT_EQ(px.b, 0);
    // Pass 3 sees the new centre from the next frame on.
    frame();
    EXPECT_EQ(centreOf(app->block3Fbo).b, 24);
}

TEST_F(Passes, NonPositiveOrHugeProcessingSizesAreRefusedAndTheOldSizeKept) {
    for (auto [x, y] : {std::pair{0, 36}, std::pair{64, -5}, std::pair{1 << 24, 36}}) {
        kit::ConsoleCapture console;
        gui->processingXRes = x;
        gui->processingYRes = y;
        gui->processingSizeChangeRequest = true;
        app->update();
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_TRUE(console.contains("refused")) << console.text();
        EXPECT_TRUE(console.contains("keeping " + std::to_string(width) + " x " + std::to_string(height)))
            << console.text();
        EXPECT_EQ(app->processingWidth, static_cast<float>(width));
        EXPECT_EQ(app->block1Fbo.getWidth(), static_cast<float>(width));
    }
    gui->processingSizeChangeRequest = false;
    frame();
}

// The renderer's memory as a test sets it, for as long as the object lives.
class ScopedRendererMemory {
public:
    explicit ScopedRendererMemory(kit::gl::RendererMemory memory) { kit::gl::setRendererMemoryForTesting(memory); }
    ~ScopedRendererMemory() { kit::gl::setRendererMemoryForTesting(std::nullopt); }
    ScopedRendererMemory(const ScopedRendererMemory&) = delete;
    ScopedRendererMemory& operator=(const ScopedRendererMemory&) = delete;
};

TEST_F(Passes, ASizeBeyondTheRendererMemoryIsRefusedBeforeAnythingIsReleasedOrAllocated) {
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    // Textures in system memory, 400 MB of it available.
    ScopedRendererMemory memory({24 * 1024 * MB, true, 400 * MB});
    const auto before = runMarked(3);
    const auto ids = [this] {
        return std::vector<unsigned>{app->block1Fbo.getId(), app->block3Fbo.getId(), fb1DelayRing[0].getId(),
                                     fb2DelayRing[119].getId(), block3GeometryTexture.getTextureId()};
    };
    const std::vector<unsigned> idsBefore = ids();

    // 244 pictures of 640 x 480 x 4 bytes and the averages of 7 filters at
    // 640 x 480 (about 1.7 MB each): 298 MB, past the 402 MB (400 plus
    // the 2 MB released first) less the quarter kept free.
    kit::ConsoleCapture console;
    gui->processingXRes = 640;
    gui->processingYRes = 480;
    gui->processingSizeChangeRequest = true;
    app->update();
    gui->processingSizeChangeRequest = false;
    EXPECT_EQ(
        console.lines(),
        (std::vector<std::string>{
            "processing resolution 640 x 480 refused: its framebuffers need 298 MB and the renderer "
            "has 402 MB of system memory available, of which a quarter, and at least 256 MB, is kept free; keeping " +
            std::to_string(width) + " x " + std::to_string(height)}));
    EXPECT_EQ(app->processingWidth, static_cast<float>(width));
    EXPECT_EQ(app->processingHeight, static_cast<float>(height));
    EXPECT_EQ(ids(), idsBefore);
    EXPECT_EQ(fb2DelayRing[119].getWidth(), static_cast<float>(width));
    EXPECT_EQ(block3GeometryTexture.getWidth(), static_cast<float>(width));
    // The feedback history goes on: the next frame's geometry is the last one stored.
    EXPECT_EQ(runMarked(1)[0].g, before.back().r);

    // A size that fits is taken at once.
    console.clear();
    gui->processingXRes = 96;
    gui->processingYRes = 54;
    gui->processingSizeChangeRequest = true;
    app->update();
    gui->processingSizeChangeRequest = false;
    EXPECT_TRUE(console.contains("F I N I S H E D changing processing resolution")) << console.text();
    EXPECT_FALSE(console.contains("refused")) << console.text();
    EXPECT_EQ(app->block1Fbo.getWidth(), 96.0f);
    EXPECT_EQ(fb2DelayRing[119].getHeight(), 54.0f);
    EXPECT_EQ(block3GeometryTexture.getWidth(), 96.0f);
}

TEST_F(Passes, AFailedAllocationReleasesEveryFramebufferAndTheEngineRunsOn) {
    runMarked(2);
    {
        kit::ConsoleCapture console;
        app->allocateFramebuffers(static_cast<float>(1 << 20), 4.0f);  // past any GL's limit
        EXPECT_TRUE(console.contains("the framebuffers could not be allocated at 1048576 x 4")) << console.text();
    }
    for (const ofFbo* f : {&app->block1Fbo, &app->block3Fbo, &fb1DelayRing[0], &fb2DelayRing[119]}) EXPECT_FALSE(f->isAllocated());
    gui->drawSelection = 3;
    gui->b1DancingLine = true;
    frame();  // nothing to draw into or from, and no GL error
    frame();
    std::vector<unsigned char> win(static_cast<size_t>(ofGetWidth() * ofGetHeight() * 4));
    glReadPixels(0, 0, ofGetWidth(), ofGetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, win.data());
    for (size_t i = 0; i < win.size(); i += 4) ASSERT_EQ(win[i] + win[i + 1] + win[i + 2], 0) << "the window shows only its background";
    gui->b1DancingLine = false;
    gui->processingSizeChangeRequest = true;  // a size that fits brings the picture back
    app->update();
    gui->processingSizeChangeRequest = false;
    EXPECT_TRUE(fb2DelayRing[119].isAllocated());
    auto stored = runMarked(3);
    EXPECT_EQ(stored[2].r, markerOf(1));
}

TEST_F(Passes, BlocksThreeShowsBlocksOneAndTwoOfTheSameFrame) {
    gui->fb2MixAndKey.values[0] = 80.0f / 255.0f;
    for (int f = 0; f < 4; ++f) {
        gui->fb1MixAndKey.values[0] = static_cast<float>(markerOf(f)) / 255.0f;
        frame();
        const Rgba b3 = centreOf(app->block3Fbo);
        EXPECT_EQ(b3.r, lastStoredCentre(1).r);
        EXPECT_EQ(b3.g, lastStoredCentre(2).r);
        if (f > 0) {
            EXPECT_NEAR(b3.b, width / 2.0, 0.5);  // center = processing size / 2
        }
    }
}

}  // namespace
}  // namespace enginetest
