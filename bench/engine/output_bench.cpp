// Median GPU time (each step ended with glFinish) of the engine's steps that
// are not shader passes, at 1280x720: each output layout, the end-of-frame
// ring write with its block clears, and one plain copy pass for scale.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/GuiApp.h"
#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/gl/Draw.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

double medianMs(int runs, const std::function<void()>& step) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        glFinish();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("engine_output_bench: no display (run under xvfb-run)");
        return 0;
    }
    ofGLFWWindowSettings s;
    s.setSize(kWidth, kHeight);
    s.visible = false;
    auto window = ofCreateWindow(s);

    auto gui = std::make_shared<GuiApp>();
    auto app = std::make_shared<ofApp>();
    app->gui = gui;
    // Only what these steps touch: the blocks and the rings.
    app->allocateFramebuffers(kWidth, kHeight);
    auto toWindow = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        kit::setupScreen(kWidth, kHeight, false);
    };
    toWindow();

    ofFbo target;
    target.allocate(kWidth, kHeight);
    const double copy = medianMs(40, [&] {
        target.begin();
        app->block1Fbo.draw(0, 0);
        target.end();
    });
    std::printf("plain copy pass at %d x %d: %.2f ms\n", kWidth, kHeight, copy);

    for (int selection : {2, 3}) {
        gui->drawSelection = selection;
        const double ms = medianMs(40, [&] {
            toWindow();
            app->drawOutputLayout();
        });
        std::printf("output layout %d: %.2f ms = %.2f copy passes\n", selection, ms, ms / copy);
    }
    const double rings = medianMs(40, [&] { app->storeFramesInRings(); });
    std::printf("ring write, counter and block clears: %.2f ms = %.2f copy passes\n", rings, rings / copy);
    app.reset();
    return 0;
}
