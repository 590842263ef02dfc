#pragma once
// Application base, windows and the main loop of the kit.
//
// Running an app on a window runs its setup at once with that window's GL
// context current. The loop then serves every registered window in turn (make
// current, update, clear to its background, draw, swap), polls events, and
// paces itself to the set frame rate, because there is no vsync to lean on.
// It ends when no window is left or on an exit request (ofExit, SIGINT or
// SIGTERM) and then runs the exit hooks of the apps still registered.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/ext/vector_int2.hpp>

struct GLFWwindow;

class ofBaseApp {
public:
    virtual ~ofBaseApp() = default;
    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}
    virtual void keyPressed(int key) {}
};

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

class ofAppBaseWindow;

struct ofGLFWWindowSettings {
    void setGLVersion(int major, int minor) {
        glVersionMajor = major;
        glVersionMinor = minor;
    }
    void setSize(int w, int h) {
        width = w;
        height = h;
    }
    void setPosition(const glm::vec2& p) {
        position = p;
        positionSet = true;
    }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    glm::vec2 getPosition() const { return position; }

    int glVersionMajor = 3;
    int glVersionMinor = 2;
    int width = 1024;
    int height = 768;
    glm::vec2 position{0, 0};
    bool positionSet = false;
    bool decorated = true;
    bool resizable = true;
    bool visible = true;
    ofWindowMode windowMode = OF_WINDOW;
    std::string title = "videosynth";
    std::shared_ptr<ofAppBaseWindow> shareContextWith;  // none: separate contexts
};

// What the kit and the apps need of a window. The GLFW window is the real one;
// tests use a recording window with no display.
class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getX() const = 0;
    virtual int getY() const = 0;
    virtual void setWindowShape(int w, int h) = 0;
    virtual void setWindowPosition(int x, int y) = 0;
    virtual void toggleFullscreen() = 0;
    virtual bool isFullscreen() const = 0;
    virtual void hideCursor() = 0;
    virtual void makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    virtual bool shouldClose() const = 0;
    virtual GLFWwindow* glfwWindow() const { return nullptr; }
    // Identifies the GL context; 0 for a window without one.
    virtual std::uint64_t contextId() const { return 0; }

    void setBackground(float r, float g, float b, float a) {
        background_[0] = r;
        background_[1] = g;
        background_[2] = b;
        background_[3] = a;
    }
    const float* background() const { return background_; }

private:
    float background_[4] = {0.8f, 0.8f, 0.8f, 1.0f};
};

// Creates a window with its own GL context (the first call starts the kit).
// Without a display, or when no GL 3.2 context can be made, it reports why on
// the console and ends the process with status 1.
std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings);
void ofRunApp(std::shared_ptr<ofAppBaseWindow> window, std::shared_ptr<ofBaseApp> app);
int ofRunMainLoop();
void ofExit(int status = 0);

void ofSetFrameRate(int fps);
float ofGetTargetFrameRate();
float ofGetFrameRate();  // measured over the last second
std::uint64_t ofGetFrameNum();

// These act on the current window (the one the loop is serving, or the one
// whose app is being set up).
int ofGetWidth();
int ofGetHeight();
int ofGetWindowWidth();
int ofGetWindowHeight();
int ofGetWindowPositionX();
int ofGetWindowPositionY();
void ofSetWindowShape(int w, int h);
void ofSetWindowPosition(int x, int y);
void ofToggleFullscreen();
void ofHideCursor();
void ofBackground(int gray, int alpha = 255);
void ofBackground(int r, int g, int b, int alpha = 255);
ofAppBaseWindow* ofGetCurrentWindow();

namespace kit {
// Makes a window current for the window calls above (tests use it with a
// recording window; the loop sets it for every window it serves).
void setCurrentWindow(ofAppBaseWindow* window);

// Contexts that have been destroyed: GL objects made in them must not touch GL.
std::uint64_t currentContextId();
bool contextAlive(std::uint64_t id);

// Exit requests from signals or ofExit are seen by the loop within one frame.
bool exitRequested();
void clearExitRequest();

// Number of windows the loop still serves.
int registeredWindowCount();

// Window geometry the screens and GL can take. Sizes and positions come
// from start-up settings files and the panel, so anything may be asked: a
// window past the GL drawable limit crashes the driver, one past the X
// protocol's 16-bit sizes is an X error, and a window placed off every
// screen cannot be reached again. The kit's window calls fit what they are
// asked to this, with one console line when it changes anything.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;  // a screen's work area, in desktop coordinates
};
// How much of a window stays over a screen (or all of it when smaller).
inline constexpr int kWindowGrip = 64;
// The largest window: the span of all work areas (a window may cover every
// screen) and the largest drawable of its GL context; 0 where nothing bounds it.
glm::ivec2 largestWindowSize(const std::vector<ScreenRect>& screens, glm::ivec2 glLimit);
// w x h held to 1 x 1 .. largestWindowSize.
glm::ivec2 fitWindowSize(int w, int h, const std::vector<ScreenRect>& screens, glm::ivec2 glLimit);
// (x, y) kept when the window's top edge lies on a screen's work area with
// kWindowGrip pixels of its width over it; else the nearest such position.
// Kept as it is when no screen is known.
glm::ivec2 fitWindowPosition(int x, int y, int w, int h, const std::vector<ScreenRect>& screens);

// A window with no display that records what is asked of it.
class RecordingWindow : public ofAppBaseWindow {
public:
    RecordingWindow(int w, int h) : width_(w), height_(h) {}
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    int getX() const override { return x_; }
    int getY() const override { return y_; }
    void setWindowShape(int w, int h) override;
    void setWindowPosition(int x, int y) override;
    void toggleFullscreen() override {
        fullscreen_ = !fullscreen_;
        calls.push_back("toggleFullscreen");
    }
    bool isFullscreen() const override { return fullscreen_; }
    void hideCursor() override { calls.push_back("hideCursor"); }
    void makeCurrent() override {}
    void swapBuffers() override {}
    bool shouldClose() const override { return false; }

    std::vector<std::string> calls;  // "setWindowShape 640 480", "setWindowPosition 0 40", ...

private:
    int width_, height_, x_ = 0, y_ = 0;
    bool fullscreen_ = false;
};
}  // namespace kit
