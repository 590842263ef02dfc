// Renders whole frames of the engine headless at 1280x720 with the real
// shader programs and prints, from one run, each state's median frame in
// plain copy passes of the same size: neutral, the shipped first-light
// preset, a tunnel (both feedback loops zoom, rotate and drift in hue, the
// final mix on) and busy (every stage active, blur and sharpen at their
// widest), each on its program variants once they are ready. Then the
// longest frame while a stage is switched on and off every 10 frames for 120
// frames, as a ratio to a frame of the full programs ("switch: N x"), the
// average that a blur or sharpen reads, a steady full-program frame with
// blur and sharpen on in every filter and, against it and the full-program
// frame, the first frames that turn them on (with the full programs, and
// with variants), where a busy frame's time goes, the processor time of the
// oscillators, parameter evaluation and variant keys, and the delay rings'
// memory.
//
// Every measured draw ends with glFinish, so the software renderer cannot
// drop work that a later draw overwrites. On a shared machine the speed
// drifts from one second to the next, so each frame is timed next to a copy
// pass (frame, copy, frame, copy, ...) and the ratios compare medians taken
// over the same stretch of time.
//
// Usage: engine_frame_bench [data folder]; the shipped data folder by
// default (another folder lets two sets of shader programs be compared).
// The run works on a copy of the data folder whose shader programs carry a
// comment naming the run, so Mesa's on-disk shader cache has seen none of
// them: every variant is met for the first time, as on a fresh machine, and
// the switch figure is the worst case.
#include <GL/glew.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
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
#include "kit/gl/GlContext.h"
#include "kit/gl/MipCopy.h"
#include "kit/gl/ofFbo.h"
#include "kit/gl/ofTexture.h"
#include "storage/PresetDocument.h"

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

// The presets and the shader programs of `data` in a new temporary folder,
// each program with a comment naming this run.
std::filesystem::path freshCopy(const std::filesystem::path& data) {
    namespace fs = std::filesystem;
    const auto run = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path root = fs::temp_directory_path() / ("engine_frame_bench_" + std::to_string(run));
    fs::create_directories(root / "shadersGL3");
    fs::copy(data / "presets", root / "presets", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(data / "shadersGL3")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ofstream out(root / "shadersGL3" / entry.path().filename(), std::ios::binary);
        out << in.rdbuf() << "\n// benchmark run " << run << "\n";
    }
    return root;
}

// The shader programs of the run's folder once more, from sources the
// renderer has not seen (another comment appended): new programs, whose
// variants and machine code are made afresh, as at a launch.
void reloadAsNew(ofApp& app, const std::filesystem::path& root) {
    static int reloads = 0;
    ++reloads;
    ofShader* shaders[] = {&app.shader1, &app.shader2, &app.shader3};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "shadersGL3/shader" + std::to_string(i + 1);
        for (const char* extension : {".vert", ".frag"})
            std::ofstream(root / (name + extension), std::ios::app) << "// loaded again " << reloads << "\n";
        shaders[i]->load(name);
    }
}

// Every knob at 0 and the switches the states below turn on off again.
void neutral(GuiApp& gui) {
    for (int g = 0; g < kGroupCount; ++g) gui.group(g).clear();
    gui.ch1HMirror = gui.ch2VFlip = gui.block2InputHueInvert = false;
    gui.fb1RotateMode = gui.fb2HFlip = gui.block1VMirror = gui.block2HMirror = false;
    gui.fb1HueInvert = gui.fb2BrightInvert = gui.ch1RGBInvert = false;
    gui.ch1GeoOverflow = gui.fb1GeoOverflow = 0;
    gui.block1ColorizeSwitch = gui.block2ColorizeSwitch = false;
    gui.ch2MixType = gui.fb1MixType = gui.fb2MixType = gui.finalMixType = gui.matrixMixType = 0;
    gui.ch2MixOverflow = gui.fb2MixOverflow = 0;
}

// The shipped first-light preset: slot 1 of the factory folder.
void firstLight(GuiApp& gui) {
    neutral(gui);
    const std::filesystem::path folder = std::filesystem::path(kit::dataRoot()) / "presets" / "factory";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("slot_1_", 0) != 0) continue;
        std::ifstream in(entry.path());
        const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
        storage::ApplyReport report;
        storage::applyPresetDocument(gui, document, report);
        return;
    }
    std::puts("engine_frame_bench: no factory slot 1 preset; first light is measured as neutral");
}

// The classic feedback tunnel in both loops, mixed by the final mix.
void tunnel(GuiApp& gui) {
    neutral(gui);
    for (ParameterGroup* mix : {&gui.fb1MixAndKey, &gui.fb2MixAndKey}) mix->values[0] = 0.45f;
    for (ParameterGroup* geo : {&gui.fb1Geo1, &gui.fb2Geo1}) {
        geo->values[2] = 0.04f;  // zoom
        geo->values[3] = 0.01f;  // rotate
    }
    for (ParameterGroup* colour : {&gui.fb1Color1, &gui.fb2Color1}) colour->values[0] = 0.02f;  // hue drift
    gui.finalMixAndKey.values[0] = 0.25f;
}

// Blur and sharpen at their widest radius in all seven filters. A filter
// moves the picture towards its average by blur minus sharpen, so sharpen
// is the weaker: at equal strength (0.5 and 0.5 on the channels and blocks)
// the two cancel, the filter makes no average, its program reads the
// stand-in on its unit instead, and the states below would blur in the two
// feedback filters only.
void filtersOn(GuiApp& gui) {
    for (ParameterGroup* adjust : {&gui.ch1Adjust, &gui.ch2Adjust, &gui.block2InputAdjust}) {
        adjust->values[10] = 0.5f;   // blur amount
        adjust->values[11] = 1.0f;   // blur radius 10
        adjust->values[12] = 0.25f;  // sharpen amount
        adjust->values[13] = 1.0f;   // sharpen radius 10
    }
    for (ParameterGroup* filters : {&gui.fb1Filters, &gui.fb2Filters, &gui.block1Filters, &gui.block2Filters}) {
        filters->values[0] = 0.5f;
        filters->values[1] = 1.0f;
        filters->values[2] = 0.25f;
        filters->values[3] = 1.0f;
    }
}

// Every stage on: geometry, colour, posterize, kaleidoscope, keys with soft
// edges, mixes, temporal filters, colorize, the matrix mixer; blur and
// sharpen at their widest radius; oscillators running.
void busy(GuiApp& gui) {
    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k)
            gui.group(g).values[static_cast<std::size_t>(k)] = 0.2f + 0.02f * static_cast<float>(k);
    filtersOn(gui);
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
    const std::filesystem::path root = freshCopy(argc > 1 ? std::string(argv[1]) : std::string(SYNTH_DATA_DIR));
    kit::setDataRoot(root.string());

    auto gui = std::make_shared<GuiApp>();
    gui->input1ChangeRequest = gui->input2ChangeRequest = 0;
    gui->appWindowReshapeRequest = false;
    gui->processingXRes = kWidth;
    gui->processingYRes = kHeight;
    pictureSources(*gui);
    auto app = std::make_shared<ofApp>();
    app->gui = gui;
    std::puts("allocating 240 ring frames at 1280 x 720 ...");
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClear(GL_COLOR_BUFFER_BIT);
        kit::setupScreen(kWidth, kHeight, false);
        app->update();
        app->draw();
    };
    // From setup to the first frame drawn, as at launch: the first update
    // takes the start-up size's request, which is the size in force.
    const double setupMs = timedMs([&] { app->setup(); });
    const double firstFrameMs = timedMs(frame);
    const double secondFrameMs = timedMs(frame);
    gui->processingSizeChangeRequest = false;
    const int runs = 30;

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
    PassProgram* passes[] = {&app->pass1Program, &app->pass2Program, &app->pass3Program};

    // Frames until every pass draws with the variant of its key (at most 20 s).
    auto settle = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10 || std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20); ++i) {
            frame();
            glFinish();
            bool ready = i >= 10;
            for (int p = 0; p < kProgramCount; ++p) ready = ready && passes[p]->boundKey() == app->variantKeys[p];
            if (ready) break;
        }
    };
    auto stages = [&] {
        std::string text;
        for (int p = 0; p < kProgramCount; ++p)
            text += (p ? " " : "") + std::to_string(std::popcount(app->variantKeys[p])) + "/" +
                    std::to_string(programStages(p).size());
        return text;
    };

    // The first frames that turn the filters on, from neutral with every
    // layer mixed in (a filter whose layer is not in the picture makes no
    // average): the seven averages are made for the first time. The passes
    // draw with their full programs, so that no variant is built meanwhile.
    // A pass draws with what the frame before set, so the averages are made
    // in the second frame.
    for (PassProgram* p : passes) p->useVariants = false;
    neutral(*gui);
    pictureSources(*gui);
    for (ParameterGroup* mix : {&gui->ch2MixAndKey, &gui->fb1MixAndKey, &gui->fb2MixAndKey, &gui->finalMixAndKey})
        mix->values[0] = 0.25f;
    for (int i = 0; i < 3; ++i) frame();
    glFinish();
    filtersOn(*gui);
    double filtersOnMs[3] = {};
    for (double& ms : filtersOnMs) ms = timedMs(frame);
    // The same state once steady: what the frames that turn blur on are
    // held to.
    for (int i = 0; i < 5; ++i) frame();
    glFinish();
    const double blurredFullMs = medianMs(runs, frame);
    for (PassProgram* p : passes) p->useVariants = true;

    struct Measured {
        const char* name;
        double goal;
        double ms = 0, copies = 0;
        std::string stages;
    };
    Measured measured[] = {
        {"neutral", 8, 0, 0, {}}, {"first light", 12, 0, 0, {}}, {"tunnel", 14, 0, 0, {}}, {"busy", 20, 0, 0, {}}};
    void (*states[])(GuiApp&) = {neutral, firstLight, tunnel, busy};
    for (int k = 0; k < 4; ++k) {
        states[k](*gui);
        pictureSources(*gui);
        settle();
        const auto [ms, copyMs] = interleavedMedians(runs, frame, copy, copies);
        measured[k].ms = ms;
        measured[k].copies = ms / copyMs;
        measured[k].stages = stages();
    }
    const double copyMs = median(copies);

    // Switching: first light with channel 1's RGB invert turned on and off
    // every 10 frames. The variants are built while the frames go on; the
    // reference is a first-light frame of the full programs.
    firstLight(*gui);
    pictureSources(*gui);
    settle();
    for (PassProgram* p : passes) p->useVariants = false;
    for (int i = 0; i < 5; ++i) frame();
    glFinish();
    const double fullMs = medianMs(runs, frame);
    for (PassProgram* p : passes) p->useVariants = true;
    settle();
    double longest = 0.0;
    for (int i = 0; i < 120; ++i) {
        if (i % 10 == 0) gui->ch1RGBInvert = !gui->ch1RGBInvert;
        longest = std::max(longest, timedMs(frame));
    }
    gui->ch1RGBInvert = false;

    // Blur and sharpen turned on in all seven filters on the road with
    // variants, for the first time in the programs' life: the new variants
    // are built on the worker meanwhile, and the passes draw with what they
    // have until then (the full programs, first met with the averages).
    for (kit::gl::MipCopy& copy : app->filterCopies) copy.clear();
    reloadAsNew(*app, root);
    settle();
    double longestFiltersOn = 0.0;
    filtersOn(*gui);
    for (int i = 0; i < 60; ++i) longestFiltersOn = std::max(longestFiltersOn, timedMs(frame));

    // The average one blur or sharpen reads, made from a processing-size
    // picture (only for the filters that are on): at the narrowest radius
    // (spread 0) and the widest (spread 2.6).
    kit::gl::MipCopy coarse;
    const float spreads[] = {0.0f, 2.6f};
    double averageCopies[2] = {};
    for (int k = 0; k < 2; ++k) {
        std::vector<double> averageCopyMs;
        const auto [averageMs, copyMsThen] = interleavedMedians(
            runs, [&] { coarse.update(source.getTexture().getTextureId(), kWidth, kHeight, spreads[k]); }, copy,
            averageCopyMs);
        averageCopies[k] = averageMs / copyMsThen;
    }

    // Where the busy frame's time goes.
    busy(*gui);
    settle();
    app->evaluation.evaluate(*gui);
    app->updateVariantKeys();
    const double pass1 = medianMs(15, [&] { app->renderPass1(); });
    const double pass2 = medianMs(15, [&] { app->renderPass2(); });
    const double pass3 = medianMs(15, [&] { app->renderPass3(); });
    const double rest = medianMs(15, [&] {
        app->drawOutputLayout();
        app->storeFramesInRings();
    });

    // The processor's share: every uniform value of the three passes and
    // the programs' variant keys.
    std::vector<double> evalMs;
    for (int i = 0; i < 1000; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        app->advanceLfoPhases();
        app->evaluation.evaluate(*gui);
        app->updateVariantKeys();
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

    std::printf("frame at %d x %d, median of %d frames, in plain copy passes (stages in use per program):\n", kWidth,
                kHeight, runs);
    for (const Measured& m : measured)
        std::printf("  %-12s %8.2f ms  = %5.2f copy passes (goal: within %.0f; stages %s)\n", m.name, m.ms, m.copies,
                    m.goal, m.stages.c_str());
    std::printf("  plain copy   %8.2f ms\n", copyMs);
    std::printf("switch: %.2f x (longest of 120 frames %.2f ms, full-program frame %.2f ms; goal: within 1.5)\n",
                longest / fullMs, longest, fullMs);
    std::printf("oscillators, parameter evaluation and variant keys: %.4f ms of CPU per frame (median)\n",
                median(evalMs));
    std::printf("average for one blur or sharpen: %.2f copy passes at the narrowest radius, %.2f at the widest\n",
                averageCopies[0], averageCopies[1]);
    std::printf(
        "a steady full-program frame with blur and sharpen on in all seven filters: %.1f ms (%.2f x the "
        "full-program frame)\n",
        blurredFullMs, blurredFullMs / fullMs);
    std::printf(
        "the first three frames with blur and sharpen on in all seven filters: %.1f, %.1f and %.1f ms\n"
        "  = %.2f, %.2f and %.2f x the full-program frame, %.2f, %.2f and %.2f x the steady blurred one "
        "(goal: within 1.5)\n",
        filtersOnMs[0], filtersOnMs[1], filtersOnMs[2], filtersOnMs[0] / fullMs, filtersOnMs[1] / fullMs,
        filtersOnMs[2] / fullMs, filtersOnMs[0] / blurredFullMs, filtersOnMs[1] / blurredFullMs,
        filtersOnMs[2] / blurredFullMs);
    std::printf(
        "the longest of 60 frames after blur and sharpen turn on with variants: %.1f ms\n"
        "  = %.2f x the full-program frame, %.2f x the steady blurred one (goal: within 1.5)\n",
        longestFiltersOn, longestFiltersOn / fullMs, longestFiltersOn / blurredFullMs);
    std::printf("start-up: setup %.0f ms, first frame %.0f ms, second frame %.0f ms\n", setupMs, firstFrameMs,
                secondFrameMs);
    std::printf("busy passes: 1 %.2f ms, 2 %.2f ms, 3 %.2f ms; layout and ring copies %.2f ms\n", pass1, pass2, pass3,
                rest);
    std::printf("delay rings: %zu framebuffers, %.1f MB (%zu of %d x %d RGBA8 expected)\n", ringFrames,
                static_cast<double>(ringBytes) / (1024.0 * 1024.0), static_cast<std::size_t>(2 * kDelayRingSize),
                kWidth, kHeight);
    app.reset();
    std::filesystem::remove_all(root);
    return 0;
}
