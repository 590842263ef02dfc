// Renders whole frames of the engine headless at 1280x720 with the real
// shader programs and prints, from one run: the median ms per frame in the
// neutral state and in a busy state (every stage active, blur and sharpen at
// their widest), the median ms of one plain copy pass of the same size, the
// ratio of each frame to the copy pass, where a busy frame's time goes, the
// processor time of the oscillators and parameter evaluation, and the delay
// rings' memory.
//
// Every measured draw ends with glFinish, so the software renderer cannot
// drop work that a later draw overwrites. On a shared machine the speed
// drifts from one second to the next, so each frame is timed next to a copy
// pass (frame, copy, frame, copy, ...) and the ratios compare medians taken
// over the same stretch of time.
//
// Usage: engine_frame_bench [data folder]; the shipped data folder by
// default (another folder lets two sets of shader programs be compared).
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/datapath.h"
#include "kit/gl/Draw.h"
#include "kit/gl/ofFbo.h"
#include "kit/gl/ofTexture.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double timedMs(const std::function<void()>& body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double medianMs(int runs, const std::function<void()>& body) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) ms.push_back(timedMs(body));
    return median(std::move(ms));
}

// Medians of `measured` and of `reference`, timed alternately `runs` times
// each, so both see the same share of the machine.
std::pair<double, double> interleavedMedians(int runs, const std::function<void()>& measured,
                                             const std::function<void()>& reference, std::vector<double>& references) {
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(timedMs(measured));
        b.push_back(timedMs(reference));
    }
    references.insert(references.end(), b.begin(), b.end());
    return {median(std::move(a)), median(std::move(b))};
}

// Every input is a real picture of the processing size: channel 1 and 2 from
// the feedback-2 ring, block 2 from block 1.
void pictureSources(GuiApp& gui) {
    gui.ch1Source = 2;
    gui.ch2Source = 2;
    gui.block2InputSource = 0;
}

// Every stage on: geometry, colour, posterize, kaleidoscope, keys with soft
// edges, mixes, temporal filters, colorize, the matrix mixer; blur and
// sharpen at their widest radius; oscillators running.
void busy(GuiApp& gui) {
    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k)
            gui.group(g).values[static_cast<std::size_t>(k)] = 0.2f + 0.02f * static_cast<float>(k);
    for (ParameterGroup* adjust : {&gui.ch1Adjust, &gui.ch2Adjust, &gui.block2InputAdjust}) {
        adjust->values[10] = 0.5f;  // blur amount
        adjust->values[11] = 1.0f;  // blur radius 10
        adjust->values[12] = 0.5f;  // sharpen amount
        adjust->values[13] = 1.0f;  // sharpen radius 10
    }
    for (ParameterGroup* filters : {&gui.fb1Filters, &gui.fb2Filters, &gui.block1Filters, &gui.block2Filters}) {
        filters->values[0] = 0.5f;
        filters->values[1] = 1.0f;
        filters->values[2] = 0.5f;
        filters->values[3] = 1.0f;
    }
    gui.ch1HMirror = gui.ch2VFlip = gui.block2InputHueInvert = true;
    gui.fb1RotateMode = gui.fb2HFlip = gui.block1VMirror = gui.block2HMirror = true;
    gui.fb1HueInvert = gui.fb2BrightInvert = true;
    gui.ch1GeoOverflow = 1;
    gui.fb1GeoOverflow = 2;
    gui.block1ColorizeSwitch = gui.block2ColorizeSwitch = true;
    gui.ch2MixType = 1;
    gui.fb1MixType = 2;
    gui.fb2MixType = 3;
    gui.finalMixType = 4;
    gui.matrixMixType = 1;
    gui.ch2MixOverflow = gui.fb2MixOverflow = 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("engine_frame_bench: no display (run under xvfb-run)");
        return 0;
    }
    ofGLFWWindowSettings s;
    s.setSize(kWidth, kHeight);
    s.visible = false;
    auto window = ofCreateWindow(s);
    kit::setDataRoot(argc > 1 ? std::string(argv[1]) : std::string(SYNTH_DATA_DIR));

    auto gui = std::make_shared<GuiApp>();
    gui->input1ChangeRequest = gui->input2ChangeRequest = 0;
    gui->appWindowReshapeRequest = false;
    gui->processingXRes = kWidth;
    gui->processingYRes = kHeight;
    pictureSources(*gui);
    auto app = std::make_shared<ofApp>();
    app->gui = gui;
    std::puts("allocating 240 ring frames at 1280 x 720 ...");
    app->setup();
    app->update();
    gui->processingSizeChangeRequest = false;

    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClear(GL_COLOR_BUFFER_BIT);
        kit::setupScreen(kWidth, kHeight, false);
        app->update();
        app->draw();
    };
    const int runs = 60;

    // One plain copy pass: a processing-size texture drawn into a
    // processing-size framebuffer with the kit's texture program.
    ofFbo target;
    target.allocate(kWidth, kHeight, GL_RGBA);
    const ofFbo& source = app->block1Fbo;
    auto copy = [&] {
        target.begin();
        source.draw(0, 0);
        target.end();
    };
    std::vector<double> copies;

    for (int i = 0; i < 10; ++i) {
        frame();
        copy();
    }
    glFinish();
    const auto [neutral, neutralCopyMs] = interleavedMedians(runs, frame, copy, copies);

    busy(*gui);
    for (int i = 0; i < 10; ++i) frame();
    glFinish();
    const auto [busyMs, busyCopyMs] = interleavedMedians(runs, frame, copy, copies);
    const double copyMs = median(copies);

    // Where the busy frame's time goes.
    app->evaluation.evaluate(*gui);
    const double pass1 = medianMs(15, [&] { app->renderPass1(); });
    const double pass2 = medianMs(15, [&] { app->renderPass2(); });
    const double pass3 = medianMs(15, [&] { app->renderPass3(); });
    const double rest = medianMs(15, [&] {
        app->drawOutputLayout();
        app->storeFramesInRings();
    });

    // The processor's share: every uniform value of the three passes.
    std::vector<double> evalMs;
    for (int i = 0; i < 1000; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        app->advanceLfoPhases();
        app->evaluation.evaluate(*gui);
        const auto t1 = std::chrono::steady_clock::now();
        evalMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    std::size_t ringFrames = 0;
    std::size_t ringBytes = 0;
    for (const DelayRing* ring : {&fb1DelayRing, &fb2DelayRing})
        for (const ofFbo& f : *ring)
            if (f.isAllocated()) {
                ++ringFrames;
                ringBytes += static_cast<std::size_t>(f.getWidth()) * static_cast<std::size_t>(f.getHeight()) * 4u;
            }

    std::printf("frame at %d x %d, median of %d frames:\n", kWidth, kHeight, runs);
    std::printf("  neutral frame  %8.2f ms  = %5.2f copy passes\n", neutral, neutral / neutralCopyMs);
    std::printf("  busy frame     %8.2f ms  = %5.2f copy passes (goal: within 12)\n", busyMs, busyMs / busyCopyMs);
    std::printf("  plain copy     %8.2f ms\n", copyMs);
    std::printf("oscillators and parameter evaluation: %.4f ms of CPU per frame (median)\n", median(evalMs));
    std::printf("busy passes: 1 %.2f ms, 2 %.2f ms, 3 %.2f ms; layout and ring copies %.2f ms\n", pass1, pass2, pass3,
                rest);
    std::printf("delay rings: %zu framebuffers, %.1f MB (%zu of %d x %d RGBA8 expected)\n", ringFrames,
                static_cast<double>(ringBytes) / (1024.0 * 1024.0), static_cast<std::size_t>(2 * kDelayRingSize),
                kWidth, kHeight);
    app.reset();
    return 0;
}
