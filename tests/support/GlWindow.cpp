/*
 * Opens hidden GL 3.2 windows through openFrameworks' GLFW settings and makes them current;
 * sharedGlWindow keeps one window in a function-local static, so sizes asked for later are
 * ignored.
 */
#include "support/GlWindow.h"

#include <cstdlib>

namespace testsupport {

std::shared_ptr<ofAppBaseWindow> makeHiddenGlWindow(int w, int h) {
    // Without a display, tests get null to skip on.
    if (std::getenv("DISPLAY") == nullptr) return nullptr;
    ofGLFWWindowSettings s;
    s.setGLVersion(3, 2);
    s.setSize(w, h);
    s.visible = false;
    auto window = ofCreateWindow(s);
    kit::setCurrentWindow(window.get());
    window->makeCurrent();
    return window;
}

ofAppBaseWindow* sharedGlWindow(int w, int h) {
    static std::shared_ptr<ofAppBaseWindow> window = makeHiddenGlWindow(w, h);
    if (window) {
        kit::setCurrentWindow(window.get());
        window->makeCurrent();
    }
    return window.get();
}

}  // namespace testsupport
