// Cost of the overlays per output frame: every figure switched on in both
// blocks, drawn into two 1280 x 720 framebuffers on the GPU (run under Xvfb),
// and the figures' own stepping with the drawing recorded instead.
#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/GuiApp.h"
#include "engine/overlays/Overlays.h"
#include "kit/core/app.h"
#include "kit/gl/Draw.h"
#include "kit/gl/ofFbo.h"

namespace {

// Wall-clock milliseconds since start, averaged over frames; for example 600 ms over 300 frames
// gives 2.0 ms.
double msSince(std::chrono::steady_clock::time_point start, int frames) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

}  // namespace

int main() {
    // No GL window can be made without a display, so the run prints a note and exits with 0.
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("bench_overlays needs a display: run it under xvfb-run");
        return 0;
    }
    // The hidden 1280 x 720 window supplies the GL context. It is registered with the kit and made
    // current before the panel state, the overlays or the framebuffers touch GL.
    ofGLFWWindowSettings s;
    s.setSize(1280, 720);
    s.visible = false;
    auto window = ofCreateWindow(s);
    kit::setCurrentWindow(window.get());
    window->makeCurrent();

    GuiApp gui;
    // Every figure is switched on in both blocks, the heaviest case the overlays draw.
    gui.b1Hypercube = gui.b1DancingLine = gui.b1Septagram = gui.b1LissajousBall = true;
    gui.b2Hypercube = gui.b2DancingLine = gui.b2Septagram = gui.b2LissajousBall = true;
    Overlays overlays;
    overlays.buildStarPaths(720.0f);

    ofFbo block1, block2;
    block1.allocate(1280, 720);
    block2.allocate(1280, 720);

    constexpr int kFrames = 300;
    // The first pass is a warm-up and prints nothing, so one-time costs on first draw stay out of
    // the printed figure; only the second pass is reported.
    for (int pass = 0; pass < 2; ++pass) {
        const bool warm = pass == 0;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            block1.begin();
            ofClear(0, 0, 0, 255);
            overlays.drawBlock(1, gui, 1280, 720);
            block1.end();
            block2.begin();
            ofClear(0, 0, 0, 255);
            overlays.drawBlock(2, gui, 1280, 720);
            block2.end();
            // glFinish waits for the GPU to finish the frame, so the time covers the drawing
            // itself and not just the queuing of commands.
            glFinish();
        }
        if (!warm) std::printf("GPU, all figures in both blocks, 1280x720: %.3f ms per frame\n", msSince(start, kFrames));
    }
    {
        // The baseline: the same binds and clears with no figures. Subtracting it from the first
        // figure leaves the overlays' share.
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            block1.begin();
            ofClear(0, 0, 0, 255);
            block1.end();
            block2.begin();
            ofClear(0, 0, 0, 255);
            block2.end();
            glFinish();
        }
        std::printf("the same framebuffers cleared, no figures: %.3f ms per frame\n", msSince(start, kFrames));
    }
    {
        // With the recorder in place the figures step without GL, and clearing it every frame
        // keeps the record from growing over the 300 frames.
        kit::DrawRecorder recorder;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            overlays.drawBlock(1, gui, 1280, 720);
            overlays.drawBlock(2, gui, 1280, 720);
            recorder.clear();
        }
        std::printf("stepping only (recorded, no GL): %.4f ms per frame\n", msSince(start, kFrames));
    }
    // The window is detached from the kit before it is destroyed at the end of main.
    kit::setCurrentWindow(nullptr);
    return 0;
}
