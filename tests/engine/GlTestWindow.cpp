#include "GlTestWindow.h"

#include <cstdlib>

#include "kit/gl/Draw.h"

namespace enginetest {

ofAppBaseWindow* glWindow() {
    static std::shared_ptr<ofAppBaseWindow> window = [] {
        std::shared_ptr<ofAppBaseWindow> w;
        if (std::getenv("DISPLAY") == nullptr) return w;
        ofGLFWWindowSettings s;
        s.setGLVersion(3, 2);
        s.setSize(320, 180);
        s.visible = false;
        w = ofCreateWindow(s);
        return w;
    }();
    if (window) {
        kit::setCurrentWindow(window.get());
        window->makeCurrent();
    }
    return window.get();
}

Rgba pixelAt(const std::vector<unsigned char>& rgba, int w, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

}  // namespace enginetest
