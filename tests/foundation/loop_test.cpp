// The kit's window loop on a real display (Xvfb): set-up order, window
// geometry, exit requests and closed windows; window sizes and positions
// that the screen and GL cannot take, from a start-up settings file; X
// errors.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/ProgramWorker.h"
#include "support/DriverLog.h"
#include "support/TestSupport.h"

// Last: Xlib's macros would clash with the rest.
#include <GL/glx.h>

namespace {

std::vector<std::string> g_events;

class RecordingApp : public ofBaseApp {
public:
    RecordingApp(std::string name, int exitAfterFrames = -1, int closeAfterFrames = -1)
        : name_(std::move(name)), exitAfter_(exitAfterFrames), closeAfter_(closeAfterFrames) {}
    void setup() override {
        g_events.push_back(name_ + " setup");
        width = ofGetWidth();
        height = ofGetHeight();
        x = ofGetWindowPositionX();
        y = ofGetWindowPositionY();
    }
    void update() override {
        ++frames;
        if (frames == exitAfter_) ofExit();
        if (frames == closeAfter_) glfwSetWindowShouldClose(ofGetCurrentWindow()->glfwWindow(), GLFW_TRUE);
    }
    void exit() override { g_events.push_back(name_ + " exit"); }
    void keyPressed(int key) override { keys.push_back(key); }

    int frames = 0, width = 0, height = 0, x = 0, y = 0;
    std::vector<int> keys;

private:
    std::string name_;
    int exitAfter_, closeAfter_;
};

ofGLFWWindowSettings settingsAt(int w, int h, int x, int y) {
    ofGLFWWindowSettings s;
    s.setGLVersion(3, 2);
    s.setSize(w, h);
    s.setPosition(glm::vec2(x, y));
    return s;
}

class Loop : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
        g_events.clear();
    }
};

TEST_F(Loop, SetupRunsAtRegistrationInOrderWithEachWindowsGeometry) {
    auto output = ofCreateWindow(settingsAt(1280, 720, 1280, 10));
    auto control = ofCreateWindow(settingsAt(1280, 720, 0, 10));
    auto controlApp = std::make_shared<RecordingApp>("control", 3);
    auto outputApp = std::make_shared<RecordingApp>("output");
    ofRunApp(control, controlApp);
    EXPECT_EQ(g_events, std::vector<std::string>{"control setup"});
    ofRunApp(output, outputApp);
    EXPECT_EQ(g_events, (std::vector<std::string>{"control setup", "output setup"}));

    EXPECT_EQ(controlApp->width, 1280);
    EXPECT_EQ(controlApp->height, 720);
    EXPECT_EQ(controlApp->x, 0);
    EXPECT_EQ(controlApp->y, 10);
    EXPECT_EQ(outputApp->x, 1280);
    EXPECT_EQ(outputApp->y, 10);

    EXPECT_EQ(ofRunMainLoop(), 0);
    // The exit request ends the loop; both apps were still registered.
    EXPECT_EQ(g_events, (std::vector<std::string>{"control setup", "output setup", "control exit", "output exit"}));
    EXPECT_EQ(controlApp->frames, 3);
    EXPECT_EQ(outputApp->frames, 3);
}

TEST_F(Loop, AClosedWindowIsUnregisteredAndTheOtherRunsOn) {
    auto a = ofCreateWindow(settingsAt(64, 48, 0, 0));
    auto b = ofCreateWindow(settingsAt(64, 48, 100, 0));
    auto closing = std::make_shared<RecordingApp>("closing", -1, 2);
    auto staying = std::make_shared<RecordingApp>("staying", 6);
    ofRunApp(a, closing);
    ofRunApp(b, staying);
    ofRunMainLoop();
    EXPECT_EQ(closing->frames, 2);
    EXPECT_EQ(staying->frames, 6);
    // Only the app still registered at the end has its exit hook run.
    EXPECT_EQ(g_events, (std::vector<std::string>{"closing setup", "staying setup", "staying exit"}));
}

TEST_F(Loop, TheLoopEndsWhenNoWindowIsLeft) {
    auto a = ofCreateWindow(settingsAt(64, 48, 0, 0));
    auto app = std::make_shared<RecordingApp>("only", -1, 1);
    ofRunApp(a, app);
    EXPECT_EQ(ofRunMainLoop(), 0);
    EXPECT_EQ(app->frames, 1);
    EXPECT_EQ(kit::registeredWindowCount(), 0);
}

TEST_F(Loop, WindowCallsActOnTheCurrentWindowAndFullScreenRestoresGeometry) {
    auto a = ofCreateWindow(settingsAt(320, 240, 50, 60));
    class Shaper : public ofBaseApp {
    public:
        void update() override {
            ++frame;
            if (frame == 1) {
                ofSetWindowShape(200, 100);
                ofSetWindowPosition(30, 40);
            } else if (frame == 3) {
                w = ofGetWidth();
                h = ofGetHeight();
                x = ofGetWindowPositionX();
                y = ofGetWindowPositionY();
                ofToggleFullscreen();
            } else if (frame == 5) {
                fullW = ofGetWidth();
                fullH = ofGetHeight();
                const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
                if (mode != nullptr) {
                    screenW = mode->width;
                    screenH = mode->height;
                }
                ofToggleFullscreen();
            } else if (frame == 7) {
                restoredW = ofGetWidth();
                restoredX = ofGetWindowPositionX();
                ofExit();
            }
        }
        int frame = 0, w = 0, h = 0, x = 0, y = 0, fullW = 0, fullH = 0, screenW = -1, screenH = -1;
        int restoredW = 0, restoredX = 0;
    };
    auto app = std::make_shared<Shaper>();
    ofRunApp(a, app);
    ofRunMainLoop();
    EXPECT_EQ(app->w, 200);
    EXPECT_EQ(app->h, 100);
    EXPECT_EQ(app->x, 30);
    EXPECT_EQ(app->y, 40);
    // Full screen covers the screen, whatever its size on this machine.
    EXPECT_EQ(app->fullW, app->screenW);
    EXPECT_EQ(app->fullH, app->screenH);
    EXPECT_EQ(app->restoredW, 200);
    EXPECT_EQ(app->restoredX, 30);
}

TEST(WindowGeometry, SizesAndPositionsFitTheScreensAndTheGlLimit) {
    const std::vector<kit::ScreenRect> one{{0, 0, 2560, 1440}};
    // A second screen to the left of the first, shorter.
    const std::vector<kit::ScreenRect> two{{0, 0, 1920, 1080}, {-1280, 0, 1280, 720}};
    struct SizeCase {
        int w, h;
        std::vector<kit::ScreenRect> screens;
        glm::ivec2 glLimit, fit;
    };
    const SizeCase sizes[] = {
        {640, 480, one, {16384, 16384}, {640, 480}},     {32767, 32767, one, {16384, 16384}, {2560, 1440}},
        {65536, 100, one, {16384, 16384}, {2560, 100}},  {-5, 0, one, {16384, 16384}, {1, 1}},
        {3200, 1080, two, {16384, 16384}, {3200, 1080}},  // across both screens
        {4000, 4000, {}, {2048, 16384}, {2048, 4000}},   // no screen known: GL alone
        {4000, 4000, one, {0, 0}, {2560, 1440}},         // no GL limit known: the screen alone
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(kit::fitWindowSize(c.w, c.h, c.screens, c.glLimit), c.fit);
    }
    struct PositionCase {
        int x, y, w, h;
        std::vector<kit::ScreenRect> screens;
        glm::ivec2 fit;
    };
    const PositionCase positions[] = {
        {0, 40, 640, 480, one, {0, 40}},
        {-1280, 40, 640, 480, two, {-1280, 40}},         // on the left screen
        {-1280, 40, 640, 480, one, {-576, 40}},          // no left screen: 64 pixels stay on this one
        {99999, -99999, 2560, 1440, one, {2496, 0}},
        {1900, 1070, 640, 480, two, {1856, 1016}},       // corner of the first screen
        {-1000, 900, 300, 200, two, {-1000, 656}},       // below the shorter left screen: up onto it
        {-5, 7, 1, 1, one, {0, 7}},
        {123456, 654321, 100, 100, {}, {123456, 654321}},  // nothing known: kept
    };
    for (const PositionCase& c : positions) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(kit::fitWindowPosition(c.x, c.y, c.w, c.h, c.screens), c.fit);
    }
}

// The output application of the program, ending the loop after a few frames
// and noting both windows' geometry on the way.
class CountedOutput : public ofApp {
public:
    void update() override {
        ofApp::update();
        if (++frames == 4) {
            output = {ofGetWidth(), ofGetHeight(), ofGetWindowPositionX(), ofGetWindowPositionY()};
            control = {controlWindow->getWidth(), controlWindow->getHeight(), controlWindow->getX(), controlWindow->getY()};
            ofExit();
        }
    }
    int frames = 0;
    ofAppBaseWindow* controlWindow = nullptr;
    std::vector<int> output, control;  // width, height, x, y
};

TEST_F(Loop, WindowSizesAndPositionsFromAStartUpSettingsFileAreFittedAndTheProgramRunsOn) {
    struct Case {
        int width, height, x, y;
        int positionLines;
    };
    const Case cases[] = {
        {32767, 32767, 0, 0, 0},
        {65536, 65536, 99999, -99999, 2},
        {-5, 0, 10, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        testsupport::TempDataRoot root;
        const std::string size = std::to_string(c.width) + "," + std::to_string(c.height);
        const std::string settings =
            R"({"app width":)" + std::to_string(c.width) + R"(,"app height":)" + std::to_string(c.height) +
            R"(,"app x position":)" + std::to_string(c.x) + R"(,"app y position":)" + std::to_string(c.y) +
            R"(,"gui width":)" + std::to_string(c.width) + R"(,"gui height":)" + std::to_string(c.height) +
            R"(,"gui x position":)" + std::to_string(c.x) + R"(,"gui y position":)" + std::to_string(c.y) +
            R"(,"load on default":true,"processing x res":64,"processing y res":36})";
        root.write("initFiles/big.json", settings);

        kit::ConsoleCapture console;
        // As the program starts, at a small processing size.
        auto output = ofCreateWindow(settingsAt(1280, 720, 1280, 10));
        auto control = ofCreateWindow(settingsAt(1280, 720, 0, 10));
        auto guiApp = std::make_shared<GuiApp>();
        auto outputApp = std::make_shared<CountedOutput>();
        outputApp->gui = guiApp;
        outputApp->controlWindow = control.get();
        outputApp->processingWidth = 64;
        outputApp->processingHeight = 36;
        ofRunApp(control, guiApp);
        ofRunApp(output, outputApp);
        ASSERT_EQ(guiApp->appWidth, c.width) << console.text();  // the file was applied

        int screenW = 0, screenH = 0, screenX = 0, screenY = 0;
        glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &screenX, &screenY, &screenW, &screenH);
        ASSERT_GT(screenW, 0);
        EXPECT_EQ(ofRunMainLoop(), 0);
        EXPECT_EQ(outputApp->frames, 4);

        const int fitW = std::clamp(c.width, 1, screenW), fitH = std::clamp(c.height, 1, screenH);
        for (const std::vector<int>& window : {outputApp->output, outputApp->control}) {
            ASSERT_EQ(window.size(), 4u);
            EXPECT_EQ(window[0], fitW);
            EXPECT_EQ(window[1], fitH);
            // Reachable: the top edge on the screen, 64 pixels of the width (or all of it) over it.
            EXPECT_GE(window[2], screenX - (fitW - std::min(fitW, 64)));
            EXPECT_LE(window[2], screenX + screenW - std::min(fitW, 64));
            EXPECT_GE(window[3], screenY);
            EXPECT_LE(window[3], screenY + screenH - std::min(fitH, 64));
        }
        const auto linesStarting = [&console](const std::string& start) {
            const std::vector<std::string> lines = console.lines();
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(linesStarting("window size " + std::to_string(c.width) + " x " + std::to_string(c.height)), 2) << console.text();
        EXPECT_EQ(linesStarting("window position "), c.positionLines) << console.text();
        EXPECT_FALSE(console.contains("X error")) << console.text();
        // Nothing rewrites the file, and the control state keeps what it read.
        EXPECT_EQ(root.read("initFiles/big.json"), settings);
        EXPECT_EQ(guiApp->guiWidth, c.width);
        EXPECT_EQ(guiApp->appHeight, c.height);
    }
}

TEST_F(Loop, AnXErrorIsReportedAndTheLoopRunsOn) {
    auto window = ofCreateWindow(settingsAt(64, 48, 0, 0));
    class MapsAGoneWindow : public ofBaseApp {
    public:
        void update() override {
            if (++frames == 1) {
                // A request on a window that is gone: BadWindow.
                Display* display = glXGetCurrentDisplay();
                const ::Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
                XDestroyWindow(display, gone);
                XMapWindow(display, gone);
                XSync(display, False);
            }
            if (frames == 3) ofExit();
        }
        int frames = 0;
    };
    auto app = std::make_shared<MapsAGoneWindow>();
    kit::ConsoleCapture console;
    ofRunApp(window, app);
    EXPECT_EQ(ofRunMainLoop(), 0);
    EXPECT_EQ(app->frames, 3);
    EXPECT_TRUE(console.contains("X error")) << console.text();
}

// An app whose program workers build while the loop runs: each frame it polls
// the builds not answered yet, then works in GL, and it ends the loop after
// `frames` frames or, with none given, once every build is answered.
class BuildingApp : public ofBaseApp {
public:
    BuildingApp(int workers, int frames, testsupport::DriverLog& log) : workers_(workers), frames_(frames), log_(log) {}
    void setup() override {
        for (int w = 0; w < workers_; ++w) {
            workers.push_back(std::make_unique<kit::gl::ProgramWorker>());
            if (!workers.back()->start()) continue;
            for (int job = 0; job < 2; ++job) submit(*workers.back());
        }
    }
    void submit(kit::gl::ProgramWorker& worker) {
        waiting.emplace_back(&worker, worker.submit({kVert, kFrag, "loop probe", "test", {}, {}}));
        ++submitted;
    }
    // Polls each build once; true when every one is answered.
    bool pollAll() {
        log_.note(testsupport::DriverLog::Window::PollBegins);
        std::erase_if(waiting, [&](const auto& w) {
            GLuint program = 0;
            const int state = w.first->poll(w.second, program);
            if (program != 0) programs.push_back(program);
            answered += state != 0;
            return state != 0;
        });
        log_.note(testsupport::DriverLog::Window::PollEnds);
        return waiting.empty();
    }
    void deletePrograms() {
        for (GLuint program : programs) glDeleteProgram(program);
        programs.clear();
    }
    void update() override {
        const bool done = pollAll();
        log_.note(testsupport::DriverLog::Window::WorkBegins);
        deletePrograms();
        ++frames;
        if (frames == frames_ || (frames_ < 0 && done) || frames == 600) ofExit();
    }
    void draw() override { log_.note(testsupport::DriverLog::Window::WorkEnds); }

    static constexpr const char* kVert = "#version 150\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    static constexpr const char* kFrag = "#version 150\nout vec4 outputColor;\nvoid main() { outputColor = vec4(1.0); }\n";
    std::vector<std::unique_ptr<kit::gl::ProgramWorker>> workers;
    std::vector<std::pair<kit::gl::ProgramWorker*, std::shared_ptr<kit::gl::ProgramWorker::Ticket>>> waiting;
    std::vector<GLuint> programs;
    int submitted = 0, answered = 0, frames = 0;

private:
    int workers_, frames_;
    testsupport::DriverLog& log_;
};

// In the main loop the workers draw in its sleeps between frames, one at a
// time, never during a poll in the middle of a frame nor while the window
// works in GL. Once the loop has ended, polls lend the driver again: a worker
// started again with a new window finishes its build through polls alone.
TEST_F(Loop, WorkersDrawInTheLoopsSleepsAndThroughPollsOnceItHasEnded) {
    testsupport::DriverLog log(std::chrono::milliseconds(5));
    auto window = ofCreateWindow(settingsAt(64, 48, 0, 0));
    auto app = std::make_shared<BuildingApp>(2, -1, log);
    ofRunApp(window, app);
    ASSERT_EQ(app->submitted, 4) << "the workers did not start";
    EXPECT_EQ(ofRunMainLoop(), 0);
    EXPECT_EQ(app->answered, 4);
    EXPECT_EQ(log.draws(), 4);
    EXPECT_EQ(log.faults(false), "");
    EXPECT_FALSE(app->workers[0]->running()) << "the loop's end stops every worker";

    auto again = ofCreateWindow(settingsAt(64, 48, 0, 0));
    ASSERT_TRUE(app->workers[0]->start());
    app->submit(*app->workers[0]);
    for (const auto start = std::chrono::steady_clock::now();
         !app->pollAll() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(app->answered, 5) << "polls after the loop lent the worker nothing";
    app->deletePrograms();
    app->workers[0]->stop();
}

// Frames keep their pace while the loop lends the driver, with workers
// building and without: 10 frames at 20 a second take at least 9 periods,
// however fast the machine.
TEST_F(Loop, FramesKeepTheirPaceWhileTheLoopLendsTheDriver) {
    for (const int workers : {0, 2}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        testsupport::DriverLog log;
        auto window = ofCreateWindow(settingsAt(64, 48, 0, 0));
        auto app = std::make_shared<BuildingApp>(workers, 10, log);
        ofRunApp(window, app);
        ofSetFrameRate(20);
        const auto start = std::chrono::steady_clock::now();
        ofRunMainLoop();
        const auto took = std::chrono::steady_clock::now() - start;
        ofSetFrameRate(60);
        EXPECT_EQ(app->frames, 10);
        EXPECT_GE(took, std::chrono::milliseconds(9 * 50));
    }
}

}  // namespace
