// ofApp::update on a recording window: the order and conditions of the
// window requests and the full-screen key. Then, on the shared GL window, the
// processing size against the process's own memory limits and a failed
// allocation.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "EngineFixture.h"
#include "app/GuiApp.h"
#include "app/ProcessingSizeInForce.h"
#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/Draw.h"
#include "kit/gl/RendererMemory.h"
#include "kit/gl/ofFbo.h"
#include "kit/video/FakeCapture.h"
#include "tests/panel/PanelHarness.h"

namespace {

class Update : public ::testing::Test {
protected:
    void SetUp() override {
        previous = ofGetCurrentWindow();
        kit::setCurrentWindow(&window);
        gui = std::make_shared<GuiApp>();
        gui->input1ChangeRequest = 0;
        gui->input2ChangeRequest = 0;
        gui->processingSizeChangeRequest = false;
        gui->appWindowReshapeRequest = false;
        app = std::make_shared<ofApp>();
        app->gui = gui;
        fullScreenKeyRequest = false;
    }
    void TearDown() override {
        fullScreenKeyRequest = false;
        kit::setCurrentWindow(previous);
    }

    kit::RecordingWindow window{640, 480};
    ofAppBaseWindow* previous = nullptr;
    std::shared_ptr<GuiApp> gui;
    std::shared_ptr<ofApp> app;
};

TEST_F(Update, FullScreenKeyFlipsAFlagThatTheNextUpdateConsumes) {
    app->keyPressed('f');
    app->keyPressed('f');  // twice before an update: nothing happens
    app->keyPressed('g');
    app->update();
    EXPECT_TRUE(window.calls.empty());
    app->keyPressed('f');
    app->update();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"toggleFullscreen"}));
    EXPECT_FALSE(fullScreenKeyRequest);
    app->update();
    EXPECT_EQ(window.calls.size(), 1u);
}

TEST_F(Update, KeyAndPanelRequestInOneUpdateToggleTwice) {
    app->keyPressed('f');
    gui->fullScreenToggleRequest = true;
    app->update();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"toggleFullscreen", "toggleFullscreen"}));
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_TRUE(gui->fullScreenToggleRequest);  // the engine never lowers a request
}

TEST_F(Update, ReshapeResizesBeforeItMoves) {
    gui->appWindowReshapeRequest = true;
    gui->appWidth = 800;
    gui->appHeight = 600;
    gui->appXPosition = -1280;
    gui->appYPosition = 40;
    app->update();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"setWindowShape 800 600", "setWindowPosition -1280 40"}));
    EXPECT_TRUE(gui->appWindowReshapeRequest);
}

TEST_F(Update, InputRequestsOtherThanOneDoNothing) {
    kit::ConsoleCapture console;
    gui->input1ChangeRequest = 2;
    gui->input2ChangeRequest = -1;
    app->update();
    EXPECT_TRUE(console.lines().empty()) << console.text();
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(Update, EveryUpdateAdvancesTheOscillators) {
    gui->ch1AdjustLfo.values[1] = 1.0f;  // rate of oscillator 0
    app->update();
    app->update();
    EXPECT_FLOAT_EQ(app->evaluation.lfoPhases[0], 0.3f);
    EXPECT_EQ(app->evaluation.lfoPhases[1], 0.0f);
}

}  // namespace


namespace enginetest {
namespace {

constexpr std::uint64_t MB = std::uint64_t{1} << 20;

// /proc and /sys as a test writes them, read by the renderer-memory check
// for as long as the object lives.
class FakeSystem {
public:
    FakeSystem() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("videosynth-fake-system-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        // Plenty of free memory: only the process's limits can refuse.
        write("proc/meminfo", "MemTotal:       67108864 kB\nMemAvailable:   67108864 kB\n");
        kit::gl::setSystemRootForTesting(root_.string());
        kit::gl::setAddressSpaceLimitForTesting(0);
    }
    ~FakeSystem() {
        kit::gl::setSystemRootForTesting(std::nullopt);
        kit::gl::setAddressSpaceLimitForTesting(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

    void write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << contents;
    }

private:
    std::filesystem::path root_;
};

std::string bytes(std::uint64_t n) { return std::to_string(n); }

class ProcessingSize : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        processingSizeInForce = {};
    }
    void TearDown() override {
        kit::gl::failFramebufferAllocationForTesting(0);
        kit::gl::failTextureAllocationForTesting(0);
        kit::gl::setRendererMemoryForTesting(std::nullopt);
        processingSizeInForce = {};
        EngineFixture::TearDown();
    }
    // The fixture's own size, as the console names it.
    std::string fixtureSize() const { return std::to_string(width) + " x " + std::to_string(height); }
    // Frames with a marker on block 1; the marker block 1 stored last.
    int markedFrames(int count) {
        for (int f = 0; f < count; ++f) {
            gui->fb1MixAndKey.values[0] = static_cast<float>(40 + 10 * f) / 255.0f;
            frame();
        }
        return lastStoredCentre(1).r;
    }
    std::vector<const ofFbo*> everyFramebuffer() const {
        std::vector<const ofFbo*> all{&app->block1Fbo, &app->block2Fbo, &app->block3Fbo};
        for (const DelayRing* ring : {&fb1DelayRing, &fb2DelayRing})
            for (const ofFbo& f : *ring) all.push_back(&f);
        return all;
    }
    // Every picture at the processing size is allocated at w x h, or none is
    // (w = 0).
    void expectPictures(int w, int h) const {
        for (const ofFbo* f : everyFramebuffer()) {
            ASSERT_EQ(f->isAllocated(), w > 0);
            ASSERT_EQ(f->getWidth(), static_cast<float>(w));
            ASSERT_EQ(f->getHeight(), static_cast<float>(h));
        }
        EXPECT_EQ(block3GeometryTexture.getWidth(), static_cast<float>(w));
        EXPECT_EQ(block3GeometryTexture.getHeight(), static_cast<float>(h));
    }
    void expectInForce(int w, int h, bool askedSizeNotTaken) const {
        EXPECT_EQ(processingSizeInForce.width, w);
        EXPECT_EQ(processingSizeInForce.height, h);
        EXPECT_EQ(processingSizeInForce.askedSizeNotTaken, askedSizeNotTaken);
    }
    // With no size in force, a size that fits is taken, and drawn: block 1's
    // marker reaches the ring.
    void expectASizeThatFitsIsTakenAndDrawn(int w, int h) {
        kit::ConsoleCapture console;
        requestProcessingSize(w, h);
        width = w;
        height = h;
        EXPECT_TRUE(console.contains("F I N I S H E D changing processing resolution")) << console.text();
        expectPictures(w, h);
        expectInForce(w, h, false);
        const int marker = markedFrames(3);
        EXPECT_GT(marker, 0);
        frame();
        EXPECT_EQ(lastStoredCentre(1).g, marker);
    }
    // A frame served onto a blue window: what the window shows at its centre.
    Rgba frameOnBlue() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, ofGetWidth(), ofGetHeight());
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        kit::setupScreen(ofGetWidth(), ofGetHeight(), false);
        app->update();
        app->draw();
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(ofGetWidth() / 2, ofGetHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2], px[3]};
    }
};

const char* const kNoSizeInForce =
    "; no size is in force, and the output stays black until another processing resolution is chosen";

// An allocation of a processing size that the renderer refuses: a
// framebuffer, or the geometry texture of block 3, the one texture of its
// own among them (a framebuffer's texture does not count for the texture
// hook), allocated after every framebuffer.
struct AllocationFailure {
    const char* what;
    void (*refuse)(int nth, int count);  // a test hook of kit/gl
    int nth;
    const char* failed;  // as the console line names it
};

// Each case leaves 400 MB under one of the process's limits, with the
// system's memory plentiful. 640 x 480 needs more than the 146 MB left: the
// 402 MB (the 2 MB of the 64 x 36 pictures come back first) less the 256 MB
// kept free.
TEST_F(ProcessingSize, ASizePastTheProcessesOwnLimitsIsRefusedAndThePictureGoesOn) {
    const std::uint64_t GB = 1024 * MB;
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        const char* what;
        std::uint64_t addressSpaceLimit;
        std::vector<std::pair<std::string, std::string>> files;
        const char* where;
    };
    const Case cases[] = {
        {"address-space limit", GB + 400 * MB,
         {{"proc/self/statm", bytes(GB / page) + " 1000 100 10 0 500 0\n"}},
         "the process's address-space limit"},
        {"cgroup v2, the limit on the group above", 0,
         {{"proc/self/cgroup", "0::/show/engine\n"},
          {"sys/fs/cgroup/show/engine/memory.max", "max\n"},
          {"sys/fs/cgroup/show/engine/memory.current", bytes(300 * MB) + "\n"},
          {"sys/fs/cgroup/show/memory.max", bytes(GB) + "\n"},
          {"sys/fs/cgroup/show/memory.current", bytes(624 * MB) + "\n"}},
         "the process's cgroup memory limit"},
        {"cgroup v1 beside a unified hierarchy", 0,
         {{"proc/self/cgroup", "5:devices:/show\n4:cpu,memory:/show\n0::/show\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", bytes(8 * GB) + "\n"},
          {"sys/fs/cgroup/memory/show/memory.limit_in_bytes", bytes(GB) + "\n"},
          {"sys/fs/cgroup/memory/show/memory.usage_in_bytes", bytes(624 * MB) + "\n"},
          {"sys/fs/cgroup/unified/show/memory.current", bytes(624 * MB) + "\n"}},
         "the process's cgroup memory limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        kit::gl::setAddressSpaceLimitForTesting(c.addressSpaceLimit);
        for (const auto& [file, contents] : c.files) system.write(file, contents);
        const int marker = markedFrames(3);
        const unsigned ringId = fb2DelayRing[7].getId();

        kit::ConsoleCapture console;
        requestProcessingSize(640, 480);
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{
                      "processing resolution 640 x 480 refused: its framebuffers need " +
                      kit::gl::megabytes(ofApp::processingSizeBytes(640, 480)) + " MB and the renderer has 402 MB of " +
                      c.where + " available, of which a quarter, and at least 256 MB, is kept free; keeping " +
                      fixtureSize()}));
        EXPECT_EQ(app->processingWidth, static_cast<float>(width));
        EXPECT_EQ(fb2DelayRing[7].getId(), ringId);
        EXPECT_EQ(fb2DelayRing[7].getWidth(), static_cast<float>(width));
        EXPECT_TRUE(processingSizeInForce.askedSizeNotTaken);
        EXPECT_EQ(processingSizeInForce.width, width);
        EXPECT_EQ(processingSizeInForce.height, height);
        // The feedback goes on from the picture it had.
        frame();
        EXPECT_EQ(lastStoredCentre(1).g, marker);
        processingSizeInForce = {};
    }
}

// An allocation that fails although the check let the size through (memory
// it could not see): the engine goes back to the size in force and draws
// it, says so instead of "F I N I S H E D", and the panel's processing fields
// show that size again.
TEST_F(ProcessingSize, AFailedAllocationBringsBackTheSizeInForceAndThePanelShowsIt) {
    const AllocationFailure rows[] = {
        {"the 50th of the 243 new framebuffers", kit::gl::failFramebufferAllocationForTesting, 50, "the framebuffers"},
        {"the geometry texture, allocated last", kit::gl::failTextureAllocationForTesting, 1,
         "the geometry texture of block 3"},
    };
    ofAppBaseWindow* gl = ofGetCurrentWindow();
    std::optional<panelharness::PanelHarness> panel;
    panel.emplace(*gui);
    panel->frame(2);
    panel->selectTab(panelharness::inPanel({"GLOBALTAB", "settings"}));
    const auto inTab = [](const std::string& item) { return panelharness::inPanel({"GLOBALTAB", "settings", item}); };
    for (const AllocationFailure& row : rows) {
        SCOPED_TRACE(row.what);
        kit::setCurrentWindow(&panel->window());
        panel->type(inTab("##x resolution processing"), "96");
        panel->type(inTab("##y resolution ##processing"), "54");
        panel->click(inTab("change processing resolution"));
        ASSERT_TRUE(gui->processingSizeChangeRequest);
        gui->appWindowReshapeRequest = false;  // the test window keeps its size
        kit::setCurrentWindow(gl);

        row.refuse(row.nth, 1);
        kit::ConsoleCapture console;
        app->update();
        row.refuse(0, 1);
        EXPECT_TRUE(console.contains(std::string(row.failed) + " could not be allocated at 96 x 54; back to " +
                                     fixtureSize()))
            << console.text();
        EXPECT_FALSE(console.contains("F I N I S H E D")) << console.text();
        EXPECT_EQ(app->processingWidth, static_cast<float>(width));
        EXPECT_EQ(app->processingHeight, static_cast<float>(height));
        expectPictures(width, height);
        expectInForce(width, height, true);

        // The panel's next frame lowers the request and shows the size in force.
        kit::setCurrentWindow(&panel->window());
        panel->frame();
        EXPECT_FALSE(gui->processingSizeChangeRequest);
        EXPECT_EQ(gui->processingXRes, width);
        EXPECT_EQ(gui->processingYRes, height);
        EXPECT_FALSE(processingSizeInForce.askedSizeNotTaken);
        kit::setCurrentWindow(gl);

        // Drawn at that size: the marker goes round the feedback loop, and
        // pass 3 draws its geometry, so it sees the centre of the frame.
        const int marker = markedFrames(3);
        EXPECT_GT(marker, 0);
        frame();
        EXPECT_EQ(lastStoredCentre(1).g, marker);
        const Rgba block3 = centreOf(app->block3Fbo);
        EXPECT_EQ(block3.r, lastStoredCentre(1).r) << "block 3 shows block 1";
        EXPECT_NEAR(block3.b, width / 2.0, 0.5);
    }
    panel.reset();
    kit::setCurrentWindow(gl);
}

// Under a tight memory limit the start-up size itself may not fit. Then no
// size is in force: nothing claims one (not the console, not the panel's
// fields), nothing draws, a failed size has nothing to go back to, and the
// next size that fits is taken like any other. The same when it is the
// geometry texture that the renderer refuses.
TEST_F(ProcessingSize, AfterAFailedStartUpNoSizeIsInForceUntilASizeThatFitsIsTaken) {
    struct Row {
        AllocationFailure atStartUp, atTheNextSize;
    };
    const Row rows[] = {
        {{"the first framebuffer at start-up", kit::gl::failFramebufferAllocationForTesting, 1, "the framebuffers"},
         {"the 30th framebuffer of the next size", kit::gl::failFramebufferAllocationForTesting, 30, "the framebuffers"}},
        {{"the geometry texture at start-up", kit::gl::failTextureAllocationForTesting, 1, "the geometry texture of block 3"},
         {"the geometry texture of the next size", kit::gl::failTextureAllocationForTesting, 1,
          "the geometry texture of block 3"}},
    };
    ofAppBaseWindow* gl = ofGetCurrentWindow();
    std::optional<panelharness::PanelHarness> panel;
    panel.emplace(*gui);
    panel->frame(2);
    panel->selectTab(panelharness::inPanel({"GLOBALTAB", "settings"}));
    gui->appWindowReshapeRequest = false;  // the test window keeps its size
    kit::setCurrentWindow(gl);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.atStartUp.what);
        kit::gl::setRendererMemoryForTesting(std::nullopt);
        // A new engine, in a process where nothing is allocated yet.
        app = std::make_shared<ofApp>();
        app->gui = gui;
        app->processingWidth = 64.0f;
        app->processingHeight = 36.0f;
        block3GeometryTexture.clear();
        kit::ConsoleCapture console;
        row.atStartUp.refuse(row.atStartUp.nth, 1);
        app->setup();
        row.atStartUp.refuse(0, 1);
        EXPECT_TRUE(console.contains(std::string(row.atStartUp.failed) + " could not be allocated at 64 x 36" +
                                     kNoSizeInForce))
            << console.text();
        expectPictures(0, 0);
        expectInForce(0, 0, false);

        // 512 MB of memory: 1280 x 720 (over 850 MB) is refused, with no
        // size to keep.
        kit::gl::setRendererMemoryForTesting(kit::gl::RendererMemory{0, false, 512 * MB});
        console.clear();
        requestProcessingSize(1280, 720);
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{"processing resolution 1280 x 720 refused: its framebuffers need " +
                                            kit::gl::megabytes(ofApp::processingSizeBytes(1280, 720)) +
                                            " MB and the renderer has 512 MB of system memory available, "
                                            "of which a quarter, and at least 256 MB, is kept free; no size is in "
                                            "force"}));
        expectInForce(0, 0, true);
        kit::setCurrentWindow(&panel->window());
        panel->frame();
        EXPECT_EQ(gui->processingXRes, 0);
        EXPECT_EQ(gui->processingYRes, 0);
        kit::setCurrentWindow(gl);

        // Nothing to draw into, so nothing reaches the window.
        gui->drawSelection = 3;
        const Rgba shown = frameOnBlue();
        EXPECT_EQ(shown.r, 0);
        EXPECT_EQ(shown.b, 255) << "the window shows only what it had";
        expectPictures(0, 0);

        // A size that fails has no size in force to go back to.
        console.clear();
        row.atTheNextSize.refuse(row.atTheNextSize.nth, 1);
        requestProcessingSize(80, 45);
        row.atTheNextSize.refuse(0, 1);
        EXPECT_TRUE(console.contains(std::string(row.atTheNextSize.failed) + " could not be allocated at 80 x 45" +
                                     kNoSizeInForce))
            << console.text();
        EXPECT_FALSE(console.contains("back to")) << console.text();
        EXPECT_FALSE(console.contains("nor again")) << console.text();
        EXPECT_FALSE(console.contains("F I N I S H E D")) << console.text();
        expectPictures(0, 0);
        expectInForce(0, 0, true);

        // The next size that fits is taken, and drawn.
        gui->drawSelection = 0;
        expectASizeThatFitsIsTakenAndDrawn(96, 54);
    }

    panel.reset();
    kit::setCurrentWindow(gl);
}

// The passes bind their input textures after they draw, so the first draw
// at a new size samples what the units held from the frame before: the
// framebuffers of the old size, released since. That first frame must
// already show the picture (block 1 on its own, block 2 from block 1, block
// 3 from both, and the window from block 3), while the rings restart black.
// Each row follows the one before, so odd and even sizes are left in turn.
TEST_F(ProcessingSize, TheFirstFrameAfterASizeChangeShowsThePictureAndBlackRings) {
    // Pass 1 draws a knob's value in red over the ring's geometry (green) and
    // its oldest frame (blue); pass 2 shows block 1's centre; the window
    // shows block 3, whose red and green are blocks 1 and 2.
    gui->fb1MixAndKey.values[0] = 120.0f / 255.0f;
    gui->block2InputSource = 0;
    gui->block2InputGeoOverflow = 1;
    gui->drawSelection = 2;
    struct Row {
        const char* what;
        int width, height;
        // 0: none; else the new size fails there and the old one comes back.
        int failingFramebuffer, refusedTexture;
        int drawnWidth, drawnHeight;
    };
    const Row rows[] = {
        {"to an odd size", 65, 37, 0, 0, 65, 37},
        {"back to an even size", 64, 36, 0, 0, 64, 36},
        {"a failed change, back to the size in force", 96, 54, 50, 0, 64, 36},
        {"the geometry texture refused, back to the size in force", 96, 54, 0, 1, 64, 36},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int f = 0; f < 4; ++f) frame();
        const Rgba before = lastStoredCentre(1);
        ASSERT_GT(before.r, 0);
        ASSERT_GT(before.g, 0) << "the ring should hold the picture before the change";
        const int marker = before.r;

        kit::gl::failFramebufferAllocationForTesting(row.failingFramebuffer);
        kit::gl::failTextureAllocationForTesting(row.refusedTexture);
        requestProcessingSize(row.width, row.height);
        kit::gl::failFramebufferAllocationForTesting(0);
        kit::gl::failTextureAllocationForTesting(0);
        ASSERT_EQ(app->block3Fbo.getWidth(), static_cast<float>(row.drawnWidth));
        ASSERT_EQ(app->block3Fbo.getHeight(), static_cast<float>(row.drawnHeight));
        width = row.drawnWidth;
        height = row.drawnHeight;

        frame();
        // Blocks 1 and 2 as the frame stored them, before they were cleared.
        const Rgba block1 = lastStoredCentre(1);
        EXPECT_EQ(block1.r, marker);
        EXPECT_EQ(block1.g, 0) << "the ring's geometry starts black";
        EXPECT_EQ(block1.b, 0) << "the ring's oldest frame starts black";
        EXPECT_EQ(lastStoredCentre(2).r, marker) << "pass 2 reads block 1 of this frame";
        const std::vector<unsigned char> block3 = read(app->block3Fbo);
        int dark = 0;
        for (std::size_t i = 0; i < block3.size(); i += 4)
            if (block3[i] != marker || block3[i + 1] != marker) ++dark;
        EXPECT_EQ(dark, 0) << "pixels of block 3 without blocks 1 and 2";
        unsigned char shown[4] = {0, 0, 0, 0};
        glReadPixels(ofGetWidth() / 2, ofGetHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown);
        EXPECT_EQ(shown[0], marker) << "the window shows block 3";
    }
}

// The same through the shipped programs, with block 3's blur off and on:
// channel 1 shows solid red, blocks 2 and 3 take block 1 in, so the picture
// is steady and the first frame at a new size is already the one that
// follows it.
class ProcessingSizeThroughThePrograms : public ProcessingSize, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        realShaders = true;
        solidInputs = true;
        ProcessingSize::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gui->ch1Source = 0;
        gui->block2InputSource = 0;
        if (GetParam()) {
            gui->block1Filters.values[0] = 1.0f;  // blur amount 1
            gui->block1Filters.values[1] = 1.0f;  // radius 10
        }
    }
};

TEST_P(ProcessingSizeThroughThePrograms, TheFirstFrameAtANewSizeIsTheSteadyPicture) {
    for (const auto& [w, h] : {std::pair{65, 37}, std::pair{64, 36}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        for (int f = 0; f < 4; ++f) frame();
        requestProcessingSize(w, h);
        ASSERT_EQ(app->block3Fbo.getWidth(), static_cast<float>(w));
        frame();
        const std::vector<unsigned char> first = read(app->block3Fbo);
        frame();
        const PixelComparison c = compareWithinOneStep(first, read(app->block3Fbo), 16);
        EXPECT_GT(c.lit, 0) << "the steady picture is not black";
        EXPECT_EQ(c.differing, 0) << "bytes of the first frame unlike the next";
    }
}

INSTANTIATE_TEST_SUITE_P(Blur, ProcessingSizeThroughThePrograms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// The start-up size takes the same room check as every later size: one that
// does not fit is refused with the same line, before anything is
// allocated, and the engine starts with no size in force until a size that
// fits is asked for. 300 MB of memory, 256 of them kept free, leave 44 MB:
// 320 x 240 needs more, 96 x 54 less.
TEST_F(ProcessingSize, AStartUpSizeThatDoesNotFitIsRefusedAndTheEngineStartsWithNoSize) {
    // A new engine, in a process where nothing is allocated yet.
    app = std::make_shared<ofApp>();
    app->gui = gui;
    app->processingWidth = 320.0f;
    app->processingHeight = 240.0f;
    for (DelayRing* ring : {&fb1DelayRing, &fb2DelayRing})
        for (ofFbo& f : *ring) f.clear();
    block3GeometryTexture.clear();
    kit::gl::setRendererMemoryForTesting(kit::gl::RendererMemory{0, false, 300 * MB});
    kit::ConsoleCapture console;
    app->setup();
    const std::vector<std::string> refusal{"processing resolution 320 x 240 refused: its framebuffers need " +
                                           kit::gl::megabytes(ofApp::processingSizeBytes(320, 240)) +
                                           " MB and the renderer has 300 MB of system memory available, "
                                           "of which a quarter, and at least 256 MB, is kept free; no size "
                                           "is in force"};
    EXPECT_EQ(console.lines(), refusal);
    EXPECT_TRUE(app->shader1.isLoaded()) << "start-up goes on";
    expectPictures(0, 0);
    expectInForce(0, 0, false);
    // The first update asks for the start-up size again, as the control side
    // does at launch: refused once, with one line.
    requestProcessingSize(320, 240);
    EXPECT_EQ(console.lines(), refusal);
    expectInForce(0, 0, true);
    // Asked again later, it is checked again and the performer is told.
    requestProcessingSize(320, 240);
    EXPECT_EQ(console.lines().size(), 2u) << console.text();
    gui->drawSelection = 3;
    EXPECT_EQ(frameOnBlue().b, 255) << "nothing draws";

    expectASizeThatFitsIsTakenAndDrawn(96, 54);
}

// The size in force asked again (as the first update does with the start-up
// size) keeps its framebuffers and only clears them: under a room that
// refuses any other size it is taken, and the feedback restarts from black.
TEST_F(ProcessingSize, TheSizeInForceAskedAgainNeedsNoRoom) {
    ASSERT_GT(markedFrames(3), 0);
    kit::gl::setRendererMemoryForTesting(kit::gl::RendererMemory{0, false, 1 * MB});
    kit::ConsoleCapture console;
    requestProcessingSize(width, height);
    EXPECT_FALSE(console.contains("refused")) << console.text();
    EXPECT_TRUE(console.contains("F I N I S H E D changing processing resolution")) << console.text();
    expectInForce(width, height, false);
    frame();
    EXPECT_EQ(lastStoredCentre(1).g, 0) << "the ring restarted from black";

    console.clear();
    requestProcessingSize(width + 1, height);
    EXPECT_TRUE(console.contains("processing resolution " + std::to_string(width + 1) + " x " + std::to_string(height) +
                                 " refused"))
        << console.text();
    expectInForce(width, height, true);
}

// Every filter keeps its coarse copy allocated, at rest too, at the size of
// the picture it reads, and channels 1 and 2 and block 2's input may read an
// input at its own size. 276 MB of memory, 256 of them kept free, leave
// about 22 MB (the fixture's pictures come back first): 96 x 54 needs under
// 16 MB with every copy at its own size, and over 30 MB once the three input
// filters' copies are counted at an input of 1920 x 1080, whichever input
// it is. The inputs open in the update that asks for the size, before the
// check, as the panel can ask for all at once. The rows follow each other:
// the last takes the size.
TEST_F(ProcessingSize, TheInputFiltersCopiesAreCountedAtTheInputsSize) {
    const glm::ivec2 fullHd[] = {{1920, 1080}};
    ASSERT_LT(ofApp::processingSizeBytes(96, 54), 16 * MB);
    ASSERT_GT(ofApp::processingSizeBytes(96, 54, fullHd), 30 * MB);
    kit::ScopedFakeCapture fake;
    fake->devices = {{"full HD", 1920, 1080}, {"small", 32, 24}};
    constexpr int kFullHd = 0, kSmall = 1;
    kit::gl::setRendererMemoryForTesting(kit::gl::RendererMemory{0, false, 276 * MB});
    struct Row {
        const char* what;
        int input1Device, input2Device;
        bool refused;
    };
    const Row rows[] = {
        {"input 1 at 1920 x 1080, input 2 at 32 x 24", kFullHd, kSmall, true},
        {"input 2 at 1920 x 1080, input 1 at 32 x 24", kSmall, kFullHd, true},
        {"both inputs at 32 x 24", kSmall, kSmall, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string room = kit::gl::megabytes(276 * MB + app->allocatedProcessingSizeBytes());
        gui->input1DeviceId = row.input1Device;
        gui->input2DeviceId = row.input2Device;
        gui->input1ChangeRequest = gui->input2ChangeRequest = 1;
        kit::ConsoleCapture console;
        requestProcessingSize(96, 54);
        gui->input1ChangeRequest = gui->input2ChangeRequest = 0;
        const std::string refusal = "processing resolution 96 x 54 refused: its framebuffers need " +
                                    kit::gl::megabytes(ofApp::processingSizeBytes(96, 54, fullHd)) +
                                    " MB and the renderer has " + room +
                                    " MB of system memory available, of which a quarter, and at least 256 MB, is "
                                    "kept free; keeping " +
                                    fixtureSize();
        EXPECT_EQ(console.contains(refusal), row.refused) << console.text();
        EXPECT_EQ(console.contains("F I N I S H E D changing processing resolution"), !row.refused) << console.text();
    }
}

// A size that cannot be allocated, and the old size not again either: no
// size is in force, and the console and the record say so.
TEST_F(ProcessingSize, WhenTheOldSizeFailsTooNoSizeIsInForce) {
    const AllocationFailure rows[] = {
        {"every framebuffer from the 50th on", kit::gl::failFramebufferAllocationForTesting, 50, "the framebuffers"},
        {"the geometry texture at both sizes", kit::gl::failTextureAllocationForTesting, 1,
         "the geometry texture of block 3"},
    };
    for (const AllocationFailure& row : rows) {
        SCOPED_TRACE(row.what);
        markedFrames(2);
        kit::ConsoleCapture console;
        row.refuse(row.nth, 1000);
        requestProcessingSize(96, 54);
        row.refuse(0, 1);
        EXPECT_TRUE(console.contains(std::string(row.failed) + " could not be allocated at 96 x 54, nor again at " +
                                     fixtureSize() + kNoSizeInForce))
            << console.text();
        EXPECT_FALSE(console.contains("F I N I S H E D")) << console.text();
        expectPictures(0, 0);
        expectInForce(0, 0, true);
        frame();  // nothing to draw into or from, and no GL error

        console.clear();
        requestProcessingSize(width, height);
        EXPECT_TRUE(console.contains("F I N I S H E D changing processing resolution")) << console.text();
        expectPictures(width, height);
        expectInForce(width, height, false);
    }
}

}  // namespace
}  // namespace enginetest
