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
        kit::gl::setRendererMemoryForTesting(std::nullopt);
        processingSizeInForce = {};
        EngineFixture::TearDown();
    }
    // The fixture's own size, as the console names it.
    std::string fixtureSize() const { return std::to_string(width) + " x " + std::to_string(height); }
    void request(int x, int y) {
        gui->processingXRes = x;
        gui->processingYRes = y;
        gui->processingSizeChangeRequest = true;
        app->update();
        gui->processingSizeChangeRequest = false;
    }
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
        request(640, 480);
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{"processing resolution 640 x 480 refused: its framebuffers need " +
                                            kit::gl::megabytes(ofApp::processingSizeBytes(640, 480)) +
                                            " MB and the renderer has 402 MB of " + c.where +
                                            " available, of which a quarter is kept free; keeping " + fixtureSize()}));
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
// it, and the panel's processing fields show that size again.
TEST_F(ProcessingSize, AFailedAllocationBringsBackTheSizeInForceAndThePanelShowsIt) {
    ofAppBaseWindow* gl = ofGetCurrentWindow();
    std::optional<panelharness::PanelHarness> panel;
    panel.emplace(*gui);
    panel->frame(2);
    panel->selectTab(panelharness::inPanel({"GLOBALTAB", "settings"}));
    const auto inTab = [](const std::string& item) { return panelharness::inPanel({"GLOBALTAB", "settings", item}); };
    panel->type(inTab("##x resolution processing"), "96");
    panel->type(inTab("##y resolution ##processing"), "54");
    panel->click(inTab("change processing resolution"));
    ASSERT_TRUE(gui->processingSizeChangeRequest);
    gui->appWindowReshapeRequest = false;  // the test window keeps its size
    kit::setCurrentWindow(gl);

    // The 50th of the 243 new framebuffers fails.
    kit::gl::failFramebufferAllocationForTesting(50);
    kit::ConsoleCapture console;
    app->update();
    EXPECT_TRUE(console.contains("the framebuffers could not be allocated at 96 x 54; back to " + fixtureSize()))
        << console.text();
    EXPECT_FALSE(console.contains("F I N I S H E D")) << console.text();
    EXPECT_EQ(app->processingWidth, static_cast<float>(width));
    EXPECT_EQ(app->processingHeight, static_cast<float>(height));
    for (const ofFbo* f : everyFramebuffer()) {
        ASSERT_TRUE(f->isAllocated());
        ASSERT_EQ(f->getWidth(), static_cast<float>(width));
        ASSERT_EQ(f->getHeight(), static_cast<float>(height));
    }
    EXPECT_EQ(block3GeometryTexture.getWidth(), static_cast<float>(width));

    // The panel's next frame lowers the request and shows the size in force.
    kit::setCurrentWindow(&panel->window());
    panel->frame();
    EXPECT_FALSE(gui->processingSizeChangeRequest);
    EXPECT_EQ(gui->processingXRes, width);
    EXPECT_EQ(gui->processingYRes, height);
    EXPECT_FALSE(processingSizeInForce.askedSizeNotTaken);
    panel.reset();
    kit::setCurrentWindow(gl);

    // Drawn at that size: the marker goes round the feedback loop, and pass
    // 3 sees the centre of the frame.
    const int marker = markedFrames(3);
    EXPECT_GT(marker, 0);
    frame();
    EXPECT_EQ(lastStoredCentre(1).g, marker);
    EXPECT_NEAR(centreOf(app->block3Fbo).b, width / 2.0, 0.5);
}

// Under a tight memory limit the start-up size itself may not fit. Then no
// size is in force: nothing claims one (not the console, not the panel's
// fields), nothing draws, a failed size has nothing to go back to, and the
// next size that fits is taken like any other.
TEST_F(ProcessingSize, AfterAFailedStartUpNoSizeIsInForceUntilASizeThatFitsIsTaken) {
    ofAppBaseWindow* gl = ofGetCurrentWindow();
    std::optional<panelharness::PanelHarness> panel;
    panel.emplace(*gui);
    panel->frame(2);
    panel->selectTab(panelharness::inPanel({"GLOBALTAB", "settings"}));
    gui->appWindowReshapeRequest = false;  // the test window keeps its size
    kit::setCurrentWindow(gl);

    // A new engine, in a process where nothing is allocated yet.
    app = std::make_shared<ofApp>();
    app->gui = gui;
    app->processingWidth = 64.0f;
    app->processingHeight = 36.0f;
    block3GeometryTexture.clear();
    kit::ConsoleCapture console;
    kit::gl::failFramebufferAllocationForTesting(1);
    app->setup();
    EXPECT_TRUE(console.contains(std::string("the framebuffers could not be allocated at 64 x 36") + kNoSizeInForce))
        << console.text();
    expectPictures(0, 0);
    expectInForce(0, 0, false);

    // 512 MB of memory: 1280 x 720 (over 850 MB) is refused, with no size to
    // keep.
    kit::gl::setRendererMemoryForTesting(kit::gl::RendererMemory{0, false, 512 * MB});
    console.clear();
    request(1280, 720);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"processing resolution 1280 x 720 refused: its framebuffers need " +
                                                         kit::gl::megabytes(ofApp::processingSizeBytes(1280, 720)) +
                                                         " MB and the renderer has 512 MB of system memory available, "
                                                         "of which a quarter is kept free; no size is in force"}));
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
    kit::gl::failFramebufferAllocationForTesting(30);
    request(80, 45);
    EXPECT_TRUE(console.contains(std::string("the framebuffers could not be allocated at 80 x 45") + kNoSizeInForce))
        << console.text();
    EXPECT_FALSE(console.contains("back to")) << console.text();
    EXPECT_FALSE(console.contains("nor again")) << console.text();
    expectPictures(0, 0);
    expectInForce(0, 0, true);

    // The next size that fits is taken, and drawn.
    console.clear();
    request(96, 54);
    width = 96;
    height = 54;
    EXPECT_TRUE(console.contains("F I N I S H E D changing processing resolution")) << console.text();
    expectPictures(96, 54);
    expectInForce(96, 54, false);
    gui->drawSelection = 0;
    const int marker = markedFrames(3);
    EXPECT_GT(marker, 0);
    frame();
    EXPECT_EQ(lastStoredCentre(1).g, marker);

    panel.reset();
    kit::setCurrentWindow(gl);
}

// A size that cannot be allocated, and the old size not again either: no
// size is in force, and the console and the record say so.
TEST_F(ProcessingSize, WhenTheOldSizeFailsTooNoSizeIsInForce) {
    markedFrames(2);
    kit::ConsoleCapture console;
    kit::gl::failFramebufferAllocationForTesting(50, 1000);
    request(96, 54);
    EXPECT_TRUE(console.contains("the framebuffers could not be allocated at 96 x 54, nor again at " + fixtureSize() +
                                 kNoSizeInForce))
        << console.text();
    expectPictures(0, 0);
    expectInForce(0, 0, true);
    frame();  // nothing to draw into or from, and no GL error

    kit::gl::failFramebufferAllocationForTesting(0);
    console.clear();
    request(48, 30);
    EXPECT_TRUE(console.contains("F I N I S H E D changing processing resolution")) << console.text();
    expectPictures(48, 30);
    expectInForce(48, 30, false);
}

}  // namespace
}  // namespace enginetest
