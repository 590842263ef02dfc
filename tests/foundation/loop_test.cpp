// The kit's window loop on a real display (Xvfb): set-up order, window
// geometry, exit requests and closed windows.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/core/app.h"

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

}  // namespace
