/*
 * Implements the window system and main loop behind the free of-style functions, on GLFW and Xlib.
 * ofCreateWindow starts GLFW once and builds a GlfwWindow, which sets up its context, GL
 * functions, size limits and vertex array. ofRunApp registers a window/app pair and runs setup.
 * ofRunMainLoop then serves every registered app each frame (update, clear, draw, swap), polls
 * events and paces itself, lending the driver to the program workers between frames; at the end it
 * runs exit hooks and tears everything down. The current-window pointer, the registration list,
 * the exit flag and the mutex-guarded set of live context ids are shared by all of these, and the
 * pure helpers at the end fit window sizes and positions to the screens.
 */
#include "kit/core/app.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kit/core/LeakCheck.h"
#include "kit/core/log.h"
#include "kit/gl/Draw.h"
#include "kit/gl/ProgramWorker.h"

// Last: Xlib's macros (None, Bool, Status, ...) would clash with the rest.
#include <X11/Xlib.h>

namespace {

// Atomic because the signal handler sets it as well as ofExit. The loop checks it once per frame,
// and ofRunMainLoop clears it on the way out so that a later loop can run.
std::atomic<bool> g_exitRequested{false};
// Ids start at 1 so that 0 can mean "no context", which is what contextId returns for a destroyed
// window.
std::atomic<std::uint64_t> g_nextContextId{1};
// Guards g_liveContexts. contextAlive takes the same lock to read it.
std::mutex g_contextMutex;
std::set<std::uint64_t> g_liveContexts;
ofAppBaseWindow* g_currentWindow = nullptr;
bool g_glfwStarted = false;

// A target of 0 or less turns pacing off: the loop then lends the driver only until the present
// moment.
float g_targetFrameRate = 60.0f;
// Stays 0 until the first full second of frames has been counted.
float g_measuredFrameRate = 0.0f;
std::uint64_t g_frameNum = 0;

// Only stores to an atomic. The loop notices the request at its next check and shuts down
// normally.
extern "C" void onSignal(int) { g_exitRequested.store(true); }

void onGlfwError(int code, const char* description) {
    kit::log(OF_LOG_ERROR, "window", std::string("GLFW error ") + std::to_string(code) + ": " + description);
}

// Xlib's own handler ends the process on any X error, and GLFW puts it back
// after each call it guards itself. One bad request (a window size the
// protocol cannot carry) must not end a performance: report it and go on.
int onXError(Display* display, XErrorEvent* event) {
    // Zero-filled and bounded by sizeof, so the text stays terminated even if the lookup writes
    // nothing.
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    kit::log(OF_LOG_ERROR, "window", std::string("X error: ") + text + " (request " + std::to_string(event->request_code) + ")");
    // Returning instead of exiting is what lets the process carry on after the error has been
    // logged.
    return 0;
}

// Again before every window call and every event poll, where the errors of
// earlier requests come in.
void keepXErrorsReported() { XSetErrorHandler(onXError); }

// The work area of every screen (the whole screen where the window system
// reserves no part of it).
std::vector<kit::ScreenRect> screenAreas() {
    std::vector<kit::ScreenRect> areas;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; monitors != nullptr && i < count; ++i) {
        kit::ScreenRect r;
        glfwGetMonitorWorkarea(monitors[i], &r.x, &r.y, &r.width, &r.height);
        // A monitor that reports no usable work area falls back to its full video mode at its own
        // position. A monitor with no mode at all is left out.
        if (r.width <= 0 || r.height <= 0) {
            const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
            if (mode == nullptr) continue;
            glfwGetMonitorPos(monitors[i], &r.x, &r.y);
            r.width = mode->width;
            r.height = mode->height;
        }
        areas.push_back(r);
    }
    return areas;
}

// Logs and exits at once with status 1. No window or worker is torn down first.
[[noreturn]] void fail(const std::string& why) {
    kit::log(OF_LOG_FATAL_ERROR, "window", why);
    std::exit(1);
}

void startGlfw() {
    // Makes repeated window creation start GLFW only once.
    if (g_glfwStarted) return;
    // Set before glfwInit so that a failing init is logged through onGlfwError as well.
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit())
        fail("cannot start the window system: no display found. Run on a desktop with OpenGL 3.2, or under Xvfb.");
    g_glfwStarted = true;
    // The handlers are installed only after GLFW has started, and only once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

struct Registration {
    std::shared_ptr<ofAppBaseWindow> window;
    std::shared_ptr<ofBaseApp> app;
};
// Registered pairs in the order they are served. Closed windows are removed at the start of each
// frame.
std::vector<Registration> g_registered;

// Linear search by native handle. Returns null for a window that has no registered app yet, so its
// characters are dropped.
ofBaseApp* appOf(GLFWwindow* w) {
    for (auto& r : g_registered)
        if (r.window->glfwWindow() == w) return r.app.get();
    return nullptr;
}

// Printable keys arrive as characters ('f' is 102, as the apps expect).
void onChar(GLFWwindow* w, unsigned int codepoint) {
    if (ofBaseApp* app = appOf(w)) app->keyPressed(static_cast<int>(codepoint));
}

class GlfwWindow : public ofAppBaseWindow {
public:
    explicit GlfwWindow(const ofGLFWWindowSettings& s) {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, s.glVersionMajor);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, s.glVersionMinor);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_DECORATED, s.decorated ? GLFW_TRUE : GLFW_FALSE);
        glfwWindowHint(GLFW_RESIZABLE, s.resizable ? GLFW_TRUE : GLFW_FALSE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once placed
        GLFWwindow* share = s.shareContextWith ? s.shareContextWith->glfwWindow() : nullptr;
        // GLFW needs a positive size, so 0 or negative requests become 1.
        window_ = glfwCreateWindow(std::max(1, s.width), std::max(1, s.height), s.title.c_str(), nullptr, share);
        if (window_ == nullptr) fail("cannot create a window with an OpenGL " + std::to_string(s.glVersionMajor) + "." + std::to_string(s.glVersionMinor) + " core context.");
        if (s.positionSet) glfwSetWindowPos(window_, static_cast<int>(s.position.x), static_cast<int>(s.position.y));
        glfwMakeContextCurrent(window_);
        // Must follow glfwMakeContextCurrent: only once a context exists is the driver among the
        // loaded libraries.
        kit::keepLibrariesLoadedForLeakCheck();
        keepXErrorsReported();
        glewExperimental = GL_TRUE;
        GLenum err = glewInit();
        if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY)
            fail(std::string("cannot load OpenGL functions: ") + reinterpret_cast<const char*>(glewGetErrorString(err)));
        // Drains errors left by loading the functions so that later glGetError checks see only
        // their own.
        while (glGetError() != GL_NO_ERROR) {
        }
        // The largest drawable this context takes: the window's own
        // framebuffer is drawn through a viewport and sampled as a texture.
        GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        while (glGetError() != GL_NO_ERROR) {
        }
        // The smallest positive limit, or 0 if none was reported. For example, viewport 16384,
        // renderbuffer 16384 and texture 8192 give 8192; 0 later means "no GL bound" in
        // largestWindowSize.
        const auto smallest = [](std::initializer_list<GLint> limits) {
            GLint m = 0;
            for (GLint v : limits)
                if (v > 0 && (m == 0 || v < m)) m = v;
            return m;
        };
        glLimit_ = {smallest({viewport[0], renderbuffer, texture}), smallest({viewport[1], renderbuffer, texture})};
        glfwSwapInterval(0);  // the loop paces itself
        // A core context draws nothing without a vertex array bound, and
        // vertex arrays are never shared between contexts: one per window.
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glfwSetCharCallback(window_, onChar);
        if (s.visible) glfwShowWindow(window_);
        if (s.windowMode == OF_FULLSCREEN) toggleFullscreen();
        // The id is taken and published only after the context is fully set up, so contextAlive
        // never reports a half-built window.
        id_ = g_nextContextId.fetch_add(1);
        std::lock_guard<std::mutex> lock(g_contextMutex);
        g_liveContexts.insert(id_);
    }
    ~GlfwWindow() override { destroy(); }

    // Safe to call twice, since window_ is nulled. Afterwards contextAlive is false for the old
    // id, and the current window is cleared if it pointed here.
    void destroy() {
        if (window_ == nullptr) return;
        {
            std::lock_guard<std::mutex> lock(g_contextMutex);
            g_liveContexts.erase(id_);
        }
        if (g_currentWindow == this) g_currentWindow = nullptr;
        glfwDestroyWindow(window_);
        window_ = nullptr;
    }

    int getWidth() const override { return size().first; }
    int getHeight() const override { return size().second; }
    int getX() const override { return pos().first; }
    int getY() const override { return pos().second; }
    void setWindowShape(int w, int h) override {
        if (!window_) return;
        const std::vector<kit::ScreenRect> screens = screenAreas();
        // The request is clamped to the combined screen area and the GL limit, and at least 1 x 1.
        // The console line names the allowed range only when clamping changed something.
        const glm::ivec2 fit = kit::fitWindowSize(w, h, screens, glLimit_);
        if (fit.x != w || fit.y != h) {
            const glm::ivec2 largest = kit::largestWindowSize(screens, glLimit_);
            kit::consoleLine("window size " + std::to_string(w) + " x " + std::to_string(h) +
                             " is outside what the screen and GL allow (1 x 1 to " + std::to_string(largest.x) + " x " +
                             std::to_string(largest.y) + "); using " + std::to_string(fit.x) + " x " + std::to_string(fit.y));
        }
        // Reinstalled right before the call, because GLFW may have restored Xlib's exiting handler
        // and errors for a size request arrive here.
        keepXErrorsReported();
        glfwSetWindowSize(window_, fit.x, fit.y);
    }
    void setWindowPosition(int x, int y) override {
        if (!window_) return;
        // Uses the current size, so a shape change should come before a position change if both
        // are set.
        const glm::ivec2 fit = kit::fitWindowPosition(x, y, getWidth(), getHeight(), screenAreas());
        if (fit.x != x || fit.y != y)
            kit::consoleLine("window position " + std::to_string(x) + ", " + std::to_string(y) +
                             " would leave the window out of reach; using " + std::to_string(fit.x) + ", " + std::to_string(fit.y));
        keepXErrorsReported();
        glfwSetWindowPos(window_, fit.x, fit.y);
    }
    void toggleFullscreen() override {
        if (!window_) return;
        keepXErrorsReported();
        // Saves position and size so the later toggle back can restore them. Without a primary
        // monitor or its mode, nothing changes and the flag stays false.
        if (!fullscreen_) {
            GLFWmonitor* monitor = glfwGetPrimaryMonitor();
            const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
            if (!mode) return;
            glfwGetWindowPos(window_, &saved_[0], &saved_[1]);
            glfwGetWindowSize(window_, &saved_[2], &saved_[3]);
            glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
            fullscreen_ = true;
        } else {
            glfwSetWindowMonitor(window_, nullptr, saved_[0], saved_[1], saved_[2], saved_[3], 0);
            fullscreen_ = false;
        }
    }
    bool isFullscreen() const override { return fullscreen_; }
    void hideCursor() override {
        if (window_) glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    }
    void makeCurrent() override {
        if (window_) glfwMakeContextCurrent(window_);
    }
    void swapBuffers() override {
        if (window_) glfwSwapBuffers(window_);
    }
    // A destroyed window counts as closed, so unregisterClosedWindows drops it.
    bool shouldClose() const override { return window_ == nullptr || glfwWindowShouldClose(window_); }
    GLFWwindow* glfwWindow() const override { return window_; }
    std::uint64_t contextId() const override { return window_ ? id_ : 0; }

private:
    std::pair<int, int> size() const {
        int w = 0, h = 0;
        if (window_) glfwGetWindowSize(window_, &w, &h);
        return {w, h};
    }
    std::pair<int, int> pos() const {
        int x = 0, y = 0;
        if (window_) glfwGetWindowPos(window_, &x, &y);
        return {x, y};
    }

    GLFWwindow* window_ = nullptr;
    GLuint vao_ = 0;
    std::uint64_t id_ = 0;
    bool fullscreen_ = false;
    int saved_[4] = {0, 0, 0, 0};
    glm::ivec2 glLimit_{0, 0};
};

void makeWindowCurrent(ofAppBaseWindow* w) {
    g_currentWindow = w;
    w->makeCurrent();
}

// Binds the default framebuffer and sets the viewport to its pixel size before clearing, because
// update may have left another framebuffer bound. The framebuffer size can differ from the window
// size on scaled screens.
void serve(Registration& r) {
    makeWindowCurrent(r.window.get());
    r.app->update();
    int fbw = 0, fbh = 0;
    if (GLFWwindow* gw = r.window->glfwWindow()) glfwGetFramebufferSize(gw, &fbw, &fbh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbw, fbh);
    const float* bg = r.window->background();
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    kit::setupScreen(fbw, fbh, false);
    r.app->draw();
    r.window->swapBuffers();
}

// Destroys explicitly before erasing, because the app or caller may still hold the shared window
// and the context must go now.
void unregisterClosedWindows() {
    for (auto it = g_registered.begin(); it != g_registered.end();) {
        if (it->window->shouldClose()) {
            if (auto* gw = dynamic_cast<GlfwWindow*>(it->window.get())) gw->destroy();
            it = g_registered.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings) {
    startGlfw();
    auto window = std::make_shared<GlfwWindow>(settings);
    // A new window becomes current even before it is registered, so setup-time ofGet* calls see
    // it.
    g_currentWindow = window.get();
    return window;
}

void ofRunApp(std::shared_ptr<ofAppBaseWindow> window, std::shared_ptr<ofBaseApp> app) {
    // A null window or app is ignored and nothing gets registered.
    if (!window || !app) return;
    g_registered.push_back({window, app});
    makeWindowCurrent(window.get());
    app->setup();
}

namespace {

// Frames until an exit request or no window is left. The program workers
// draw while this thread waits for the next frame, and only then.
void runFrames() {
    using clock = std::chrono::steady_clock;
    const kit::gl::LoopLendsDriver lending;
    auto nextFrame = clock::now();
    auto rateWindowStart = clock::now();
    int framesInWindow = 0;
    while (!g_exitRequested.load()) {
        unregisterClosedWindows();
        if (g_registered.empty()) break;
        // Copy: an app may close its own window while it is served.
        auto serving = g_registered;
        for (auto& r : serving) serve(r);
        keepXErrorsReported();
        glfwPollEvents();
        ++g_frameNum;
        ++framesInWindow;

        auto now = clock::now();
        if (now - rateWindowStart >= std::chrono::seconds(1)) {
            // Frames counted over the elapsed time: for example, 61 frames in 1.01 s give about
            // 60.4.
            g_measuredFrameRate = framesInWindow / std::chrono::duration<float>(now - rateWindowStart).count();
            framesInWindow = 0;
            rateWindowStart = now;
        }
        if (g_targetFrameRate > 0) {
            // At 60 frames per second the period is about 16.7 ms, added to the previous deadline
            // rather than to now so that small delays do not accumulate.
            auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / g_targetFrameRate));
            nextFrame += period;
            if (nextFrame < now - period) nextFrame = now;  // fell behind: do not race to catch up
            // The deadline passed here is how long this thread waits for the next frame while the
            // workers hold the driver.
            kit::gl::lendDriverToWorkers(nextFrame);
        } else {
            kit::gl::lendDriverToWorkers(now);
        }
    }
}

}  // namespace

// Order matters: exit hooks run with their window current, windows are destroyed, the program
// workers stop before glfwTerminate ends the window system, and the exit flag is reset last.
int ofRunMainLoop() {
    runFrames();
    // Exit hooks of the apps still registered, each with its window current.
    for (auto& r : g_registered) {
        makeWindowCurrent(r.window.get());
        r.app->exit();
    }
    for (auto& r : g_registered)
        if (auto* gw = dynamic_cast<GlfwWindow*>(r.window.get())) gw->destroy();
    g_registered.clear();
    g_currentWindow = nullptr;
    if (g_glfwStarted) {
        kit::gl::stopProgramWorkers();
        glfwTerminate();
        g_glfwStarted = false;
    }
    g_exitRequested.store(false);
    return 0;
}

void ofExit(int) { g_exitRequested.store(true); }

void ofSetFrameRate(int fps) { g_targetFrameRate = static_cast<float>(fps); }
float ofGetTargetFrameRate() { return g_targetFrameRate; }
float ofGetFrameRate() { return g_measuredFrameRate; }
std::uint64_t ofGetFrameNum() { return g_frameNum; }

// These return 0 while no window is current.
int ofGetWidth() { return g_currentWindow ? g_currentWindow->getWidth() : 0; }
int ofGetHeight() { return g_currentWindow ? g_currentWindow->getHeight() : 0; }
int ofGetWindowWidth() { return ofGetWidth(); }
int ofGetWindowHeight() { return ofGetHeight(); }
int ofGetWindowPositionX() { return g_currentWindow ? g_currentWindow->getX() : 0; }
int ofGetWindowPositionY() { return g_currentWindow ? g_currentWindow->getY() : 0; }
void ofSetWindowShape(int w, int h) {
    if (g_currentWindow) g_currentWindow->setWindowShape(w, h);
}
void ofSetWindowPosition(int x, int y) {
    if (g_currentWindow) g_currentWindow->setWindowPosition(x, y);
}
void ofToggleFullscreen() {
    if (g_currentWindow) g_currentWindow->toggleFullscreen();
}
void ofHideCursor() {
    if (g_currentWindow) g_currentWindow->hideCursor();
}
void ofBackground(int gray, int alpha) { ofBackground(gray, gray, gray, alpha); }
void ofBackground(int r, int g, int b, int alpha) {
    // Each channel is clamped to 0 to 255 and scaled to 0 to 1: 300 gives 1.0 and 128 gives about
    // 0.502.
    auto c = [](int v) { return std::clamp(v, 0, 255) / 255.0f; };
    if (g_currentWindow) g_currentWindow->setBackground(c(r), c(g), c(b), c(alpha));
}
ofAppBaseWindow* ofGetCurrentWindow() { return g_currentWindow; }

namespace kit {
void setCurrentWindow(ofAppBaseWindow* window) { g_currentWindow = window; }
std::uint64_t currentContextId() { return g_currentWindow ? g_currentWindow->contextId() : 0; }
bool contextAlive(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(g_contextMutex);
    return g_liveContexts.count(id) != 0;
}
bool exitRequested() { return g_exitRequested.load(); }
void clearExitRequest() { g_exitRequested.store(false); }
int registeredWindowCount() { return static_cast<int>(g_registered.size()); }

// The bounding box of all screens, computed in 64 bits and clamped to 1 to INT32_MAX, then
// tightened by each positive GL limit. Screens at 0,0 1920x1080 and 1920,0 2560x1440 give 4480 x
// 1440. With no screens, only the GL limit can set a bound, and 0 remains "none".
glm::ivec2 largestWindowSize(const std::vector<ScreenRect>& screens, glm::ivec2 glLimit) {
    glm::ivec2 largest{0, 0};
    if (!screens.empty()) {
        std::int64_t left = screens[0].x, top = screens[0].y, right = left, bottom = top;
        for (const ScreenRect& s : screens) {
            left = std::min<std::int64_t>(left, s.x);
            top = std::min<std::int64_t>(top, s.y);
            right = std::max<std::int64_t>(right, std::int64_t{s.x} + s.width);
            bottom = std::max<std::int64_t>(bottom, std::int64_t{s.y} + s.height);
        }
        largest = {static_cast<int>(std::clamp<std::int64_t>(right - left, 1, INT32_MAX)),
                   static_cast<int>(std::clamp<std::int64_t>(bottom - top, 1, INT32_MAX))};
    }
    const auto tighter = [](int bound, int limit) { return limit > 0 && (bound == 0 || limit < bound) ? limit : bound; };
    return {tighter(largest.x, glLimit.x), tighter(largest.y, glLimit.y)};
}

glm::ivec2 fitWindowSize(int w, int h, const std::vector<ScreenRect>& screens, glm::ivec2 glLimit) {
    const glm::ivec2 largest = largestWindowSize(screens, glLimit);
    // A bound of 0 leaves that side unbounded, and the result is never below 1. With a largest
    // width of 4480, a request of 5000 gives 4480 and a request of 0 gives 1.
    const auto fit = [](int v, int most) { return std::max(1, most > 0 ? std::min(v, most) : v); };
    return {fit(w, largest.x), fit(h, largest.y)};
}

// For each usable screen, clamps the position so that a strip of the top edge, up to kWindowGrip
// wide and high, stays on that screen. It keeps the candidate closest to the request and stops at
// an exact fit. With no usable screen, the request comes back unchanged.
glm::ivec2 fitWindowPosition(int x, int y, int w, int h, const std::vector<ScreenRect>& screens) {
    glm::ivec2 best{x, y};
    double bestDistance = -1;
    for (const ScreenRect& s : screens) {
        if (s.width <= 0 || s.height <= 0) continue;
        // The top edge on the screen, with a grip of the width over it.
        const std::int64_t grip = std::min({std::max(w, 1), kWindowGrip, s.width});
        const std::int64_t gripHeight = std::min({std::max(h, 1), kWindowGrip, s.height});
        // A window w wide may hang off the left edge by w minus the grip, and off the right edge
        // until only the grip remains on the screen.
        const std::int64_t minX = std::int64_t{s.x} - (std::max(w, 1) - grip), maxX = std::int64_t{s.x} + s.width - grip;
        const std::int64_t minY = s.y, maxY = std::int64_t{s.y} + s.height - gripHeight;
        const std::int64_t fx = std::clamp<std::int64_t>(x, minX, maxX), fy = std::clamp<std::int64_t>(y, minY, maxY);
        const double dx = static_cast<double>(fx - x), dy = static_cast<double>(fy - y);
        const double distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = {static_cast<int>(fx), static_cast<int>(fy)};
        }
        if (distance == 0) break;
    }
    return best;
}

// Records the request as given, without fitting it to any screen, and logs it as a call string.
void RecordingWindow::setWindowShape(int w, int h) {
    width_ = w;
    height_ = h;
    calls.push_back("setWindowShape " + std::to_string(w) + " " + std::to_string(h));
}
void RecordingWindow::setWindowPosition(int x, int y) {
    x_ = x;
    y_ = y;
    calls.push_back("setWindowPosition " + std::to_string(x) + " " + std::to_string(y));
}
}  // namespace kit
