// An engine destroyed while its program worker builds a variant: the worker
// must be stopped, its build finished, before the engine deletes what the
// build draws with (the pass programs' shared vertex programs, the filters'
// copies). Deleted under the worker's draw, they leave the renderer broken,
// and the next engine in the same process and GL context crashes or hangs in
// its first draws.
//
// Here the window draws only while the worker is idle, so that the one
// build in flight is the one the engine is destroyed under.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "EngineFixture.h"
#include "kit/gl/ProgramWorker.h"

namespace {

// Ends the process when the test has not finished within `limit`: a hang in
// the renderer fails the test instead of stalling the run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { watch(limit); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    // What the test is doing, named if it hangs there.
    void at(std::string step) {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = std::move(step);
    }

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return finished_; })) return;
        std::fprintf(stderr, "hung for %lld s: %s\n", static_cast<long long>(limit.count()), step_.c_str());
        std::fflush(stderr);
        std::abort();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::string step_ = "starting";
    std::thread thread_;
};

// A pass-1 stage the performer turns on: each needs a pass-1 variant of its
// own, which the worker builds.
struct Pass1Stage {
    const char* name;
    std::function<void(GuiApp&)> turnOn;
};
void PrintTo(const Pass1Stage& stage, std::ostream* os) {
    *os << stage.name;
}

const Pass1Stage kPass1Stages[] = {
    {"Zoom", [](GuiApp& g) { g.ch1Adjust.values[2] = 0.3f; }},
    {"Boost", [](GuiApp& g) { g.ch1Adjust.values[14] = 0.3f; }},
    {"Blur", [](GuiApp& g) { g.ch1Adjust.values[10] = 0.5f; }},
    // Blur and sharpen equal: their weights cancel, boost stays at rest.
    {"CancellingFilter", [](GuiApp& g) { g.ch1Adjust.values[10] = g.ch1Adjust.values[12] = 0.5f; }},
};

class Teardown : public enginetest::EngineFixture, public ::testing::WithParamInterface<Pass1Stage> {
protected:
    void SetUp() override {
        realShaders = true;
        solidInputs = true;
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gui->ch1Source = 0;  // channel 1 shows input 1, so its filters have a picture
    }

    // As in the main loop: the worker draws between frames, never in polls.
    const kit::gl::LoopLendsDriver lending_;

    // Lends the worker the driver, as the main loop does between frames,
    // until it has nothing left to build.
    void waitForTheWorker() const {
        const auto start = std::chrono::steady_clock::now();
        while (!app->programWorker.idle() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            kit::gl::lendDriverToWorkers(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    }
    // A frame's steps, with the window's draws apart from the worker's: the
    // update and the evaluation once the worker is idle, then each pass,
    // waiting for the variant it asks for.
    void beginFrame() {
        waitForTheWorker();
        clearWindow();
        app->update();
        app->evaluation.evaluate(*gui);
        app->updateVariantKeys();
    }
    void framePassByPass() {
        beginFrame();
        for (int p = 0; p < kProgramCount; ++p) {
            renderPass(p);
            waitForTheWorker();
        }
        app->drawOutputLayout();
        app->storeFramesInRings();
    }
    // Frames until passes 1 and 3 draw by their variants.
    bool settle() {
        for (int f = 0; f < 200; ++f) {
            framePassByPass();
            if (f >= 2 && app->pass1Program.boundKey() == app->variantKeys[0] &&
                app->pass3Program.boundKey() == app->variantKeys[2])
                return true;
        }
        return false;
    }
};

// Each time: pass 3 draws by its variant, the stage is turned on, pass 1
// draws and hands the worker the build of its new variant, and the engine is
// destroyed at once. The next engine must draw its frames.
TEST_P(Teardown, AnEngineDestroyedWhileItsWorkerBuildsLeavesTheNextOneDrawing) {
    constexpr int kRepetitions = 4;
    Watchdog watchdog(std::chrono::seconds(120));
    int destroyedMidBuild = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        const std::string repetition = GetParam().name + std::string(", repetition ") + std::to_string(r + 1);
        SCOPED_TRACE(repetition);
        watchdog.at(repetition + ": the engine's first frames");
        gui->ch1Adjust.clear();
        ASSERT_TRUE(settle()) << "passes 1 and 3 never drew by their variants";
        ASSERT_NE(app->variantKeys[2], fullKey(2)) << "pass 3 drew by its full program";

        watchdog.at(repetition + ": pass 1 with the stage on");
        GetParam().turnOn(*gui);
        beginFrame();
        app->renderPass1();
        ASSERT_FALSE(app->pass1Program.hasVariant(app->variantKeys[0])) << "the stage's variant is built already";

        watchdog.at(repetition + ": the engine destroyed");
        if (!app->programWorker.idle()) ++destroyedMidBuild;
        app.reset();
        watchdog.at(repetition + ": the next engine's setup");
        startEngine();
        ASSERT_FALSE(HasFatalFailure());
    }
    watchdog.at("the last engine's first frames");
    gui->ch1Adjust.clear();
    EXPECT_TRUE(settle());
    EXPECT_GT(destroyedMidBuild, 0) << "no engine was destroyed while its worker was building";
}

INSTANTIATE_TEST_SUITE_P(Pass1Stages, Teardown, ::testing::ValuesIn(kPass1Stages),
                         [](const ::testing::TestParamInfo<Pass1Stage>& info) { return std::string(info.param.name); });

}  // namespace
