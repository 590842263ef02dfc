// Prints the median CPU time of parameter evaluation plus the uniform upload
// of all three passes, and the heap allocations made by whole frames once the
// engine is running. Runs headless under Xvfb with the real shader programs.
#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/datapath.h"
#include "kit/gl/Draw.h"

namespace {
// Counts every call of the replaced global operator new, from any thread. Relaxed ordering is
// enough because only the running total is read.
std::atomic<long> g_allocations{0};
}

// Each new in the process goes through this counter. A zero-byte request asks malloc for one byte
// so that a distinct non-null pointer comes back, and failure throws as operator new must.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Pairs with the malloc above. Both the plain and the sized delete hand the block to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Takes its vector by value so the caller's timings stay unsorted. For 300 samples it returns
// index 150, the upper of the two middle values; an empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every knob and switch away from neutral, oscillators running.
void busy(GuiApp& gui) {
    // Sets each group's first 16 values from 0.30 up to 0.45 (k = 15: 0.3 + 0.15).
    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k) gui.group(g).values[static_cast<size_t>(k)] = 0.3f + 0.01f * static_cast<float>(k);
    gui.ch1HMirror = gui.fb1HFlip = gui.block1ColorizeSwitch = gui.block2ColorizeSwitch = true;
    gui.fb1MixType = 2;
    gui.finalMixType = 4;
}

}  // namespace

int main() {
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("engine_upload_bench: no display (run under xvfb-run)");
        return 0;
    }
    ofGLFWWindowSettings s;
    s.setSize(320, 180);
    s.visible = false;
    auto window = ofCreateWindow(s);
    kit::setDataRoot(SYNTH_DATA_DIR);

    auto gui = std::make_shared<GuiApp>();
    gui->input1ChangeRequest = gui->input2ChangeRequest = 0;
    gui->appWindowReshapeRequest = false;
    gui->processingXRes = 320;
    gui->processingYRes = 180;
    busy(*gui);
    auto app = std::make_shared<ofApp>();
    app->gui = gui;
    app->processingWidth = 320;
    app->processingHeight = 180;
    app->setup();
    app->update();
    // Cleared only after the first update, which takes the start-up size's request.
    gui->processingSizeChangeRequest = false;

    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 320, 180);
        glClear(GL_COLOR_BUFFER_BIT);
        kit::setupScreen(320, 180, false);
        app->update();
        app->draw();
        glFinish();
    };
    for (int i = 0; i < 30; ++i) frame();  // warm-up: programs, location caches

    const int frames = 300;
    // The difference is the total over all 300 frames, as the second printed line reports, not a
    // per-frame figure.
    const long before = g_allocations.load();
    for (int i = 0; i < frames; ++i) frame();
    const long perFrameAllocations = g_allocations.load() - before;

    std::vector<double> cpu;
    for (int i = 0; i < frames; ++i) {
        // The clock starts after pass 1's program is bound and stops before pass 3's is unbound.
        // Only those two calls fall outside; the switch between programs is timed.
        app->shader1.begin();
        const auto t0 = std::chrono::steady_clock::now();
        app->evaluation.evaluate(*gui);
        app->setPass1Uniforms();
        app->shader1.end();
        app->shader2.begin();
        app->setPass2Uniforms();
        app->shader2.end();
        app->shader3.begin();
        app->setPass3Uniforms();
        const auto t1 = std::chrono::steady_clock::now();
        app->shader3.end();
        cpu.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("evaluation + uniform upload, median ms per frame: %.4f (goal under 0.2)\n", median(cpu));
    std::printf("heap allocations over %d running frames (blocks 1 and 2 without overlays): %ld\n", frames, perFrameAllocations);
    std::printf("ring framebuffers: %zu of %d x %d\n", fb1DelayRing.size() + fb2DelayRing.size(),
                static_cast<int>(fb1DelayRing[0].getWidth()), static_cast<int>(fb1DelayRing[0].getHeight()));
    app.reset();
    return 0;
}
