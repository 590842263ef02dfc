// The first fall-back to a full program once start-up has settled, in the
// real main loop: both windows, the shipped start-up settings and preset at
// a processing size of 640 x 360, no capture device. Two runs, each in a
// process of its own so that each meets its programs as a launch does:
//   - every pass forced to its full program for one frame after 5 s, that
//     frame's draw against a steady full-program frame (the median of 15
//     forced frames 1 s later);
//   - channel 1's zoom turned on after 5 s (pass 1 falls back to its full
//     program until the variant is built), the longest interval of the loop
//     in the next 2 s against the median interval of the 2 s before, and the
//     longest of the window's own draws against the median draw before (the
//     interval also holds the worker's lent draw of the new variant, whose
//     wait for its machine code stays).
// Each run works on a copy of the data folder whose shader programs carry a
// comment naming the run, so Mesa's on-disk shader cache has seen none of
// them, as on a fresh machine.
//
// Usage: engine_fallback_bench; a run alone: engine_fallback_bench full|zoom
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/ProgramWindows.h"
#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/datapath.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSettledFrame = 150;  // 5 s at 30 fps
constexpr int kLastFrame = kSettledFrame + 60;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The shipped data folder's presets, start-up settings at 640 x 360 and
// shader programs with a comment naming this run, in a new folder.
fs::path freshCopy() {
    const fs::path data = SYNTH_DATA_DIR;
    const auto run = Clock::now().time_since_epoch().count();
    const fs::path root = fs::temp_directory_path() / ("engine_fallback_bench_" + std::to_string(run));
    fs::create_directories(root / "shadersGL3");
    fs::create_directories(root / "initFiles");
    fs::copy(data / "presets", root / "presets", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(data / "shadersGL3")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ofstream out(root / "shadersGL3" / entry.path().filename(), std::ios::binary);
        out << in.rdbuf() << "\n// benchmark run " << run << "\n";
    }
    for (const auto& entry : fs::directory_iterator(data / "initFiles")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"processing x res\":1280", "\"processing x res\":640"},
                                       {"\"processing y res\":720", "\"processing y res\":360"}})
            if (const auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
        std::ofstream(root / "initFiles" / entry.path().filename(), std::ios::binary) << s;
    }
    return root;
}

// The output application, measured: the loop's intervals (update to
// update), and each frame's draw ended with glFinish.
class MeasuredApp : public ofApp {
public:
    bool forceFull = false;  // the "full" run, else the "zoom" run
    std::vector<double> intervalsBefore, intervalsAfter, drawsBefore, drawsAfter, steadyFull;
    double firstFull = 0;

    void update() override {
        const auto now = Clock::now();
        const int frame = static_cast<int>(ofGetFrameNum());
        if (frame > 0) {
            const double ms = msBetween(last_, now);
            if (frame > kSettledFrame - 60 && frame <= kSettledFrame) intervalsBefore.push_back(ms);
            if (frame > kSettledFrame) intervalsAfter.push_back(ms);
        }
        last_ = now;
        if (!forceFull && frame == kSettledFrame) gui->ch1Adjust.values[2] = 0.25f;  // zoom
        ofApp::update();
    }

    void draw() override {
        const int frame = static_cast<int>(ofGetFrameNum());
        const bool forced = forceFull && (frame == kSettledFrame || frame >= kSettledFrame + 30);
        PassProgram* passes[] = {&pass1Program, &pass2Program, &pass3Program};
        for (PassProgram* p : passes) p->useVariants = !forced;
        glFinish();
        const auto t0 = Clock::now();
        ofApp::draw();
        glFinish();
        const double ms = msBetween(t0, Clock::now());
        for (PassProgram* p : passes) p->useVariants = true;
        if (frame > kSettledFrame - 60 && frame <= kSettledFrame - 1) drawsBefore.push_back(ms);
        if (frame >= kSettledFrame) drawsAfter.push_back(ms);
        if (forced && frame == kSettledFrame) firstFull = ms;
        if (forced && frame > kSettledFrame + 30 + 5) steadyFull.push_back(ms);
        if (frame >= kLastFrame) ofExit();
    }

private:
    Clock::time_point last_;
};

int runOnce(bool forceFull) {
    const fs::path root = freshCopy();
    kit::setDataRoot(root.string());
    const bench::ProgramWindows windows = bench::openProgramWindows();
    auto app = std::make_shared<MeasuredApp>();
    auto gui = std::make_shared<GuiApp>();
    app->gui = gui;
    app->forceFull = forceFull;
    ofRunApp(windows.control, gui);
    ofRunApp(windows.output, app);
    ofRunMainLoop();
    if (forceFull) {
        const double steady = median(app->steadyFull);
        std::printf("RESULT first full-program frame after settling: %.1f ms = %.2f x a steady full-program frame "
                    "(%.1f ms; goal: within 1.5)\n",
                    app->firstFull, app->firstFull / steady, steady);
    } else {
        const double steady = median(app->intervalsBefore);
        const double longest =
            app->intervalsAfter.empty() ? 0.0 : *std::max_element(app->intervalsAfter.begin(), app->intervalsAfter.end());
        const double steadyDraw = median(app->drawsBefore);
        const double longestDraw =
            app->drawsAfter.empty() ? 0.0 : *std::max_element(app->drawsAfter.begin(), app->drawsAfter.end());
        std::printf("RESULT longest interval in 2 s after channel 1's zoom turns on: %.1f ms = %.2f x the median "
                    "interval before (%.1f ms); it holds the new variant's wait for its machine code on the worker\n",
                    longest, longest / steady, steady);
        std::printf("RESULT   of which the output window's longest draw: %.1f ms = %.2f x the median draw before "
                    "(%.1f ms, through variants)\n",
                    longestDraw, longestDraw / steadyDraw, steadyDraw);
    }
    app.reset();
    gui.reset();
    fs::remove_all(root);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("engine_fallback_bench: no display (run under xvfb-run)");
        return 0;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "full" || mode == "zoom") return runOnce(mode == "full");
    // Each run in a process of its own; only its result lines are shown.
    for (const char* run : {"full", "zoom"}) {
        const std::string command = "\"" + std::string(argv[0]) + "\" " + run + " 2>/dev/null | grep '^RESULT' | cut -c8-";
        if (std::system(command.c_str()) != 0) std::printf("engine_fallback_bench: the %s run failed\n", run);
    }
    return 0;
}
