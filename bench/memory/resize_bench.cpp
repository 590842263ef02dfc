// Resident size of the program across processing-size changes, run as the
// program runs (both windows, the panel, the engine with its shaders, the
// main loop): the output window goes full screen and back, then the size
// changes from W1 x H1 to W2 x H2 and back to W1 x H1, each held for a
// second. The full-screen output matters: its window buffers leave the C
// library serving blocks of their size from its heap, and the larger
// framebuffers' memory then stays with the process unless the engine hands
// it back.
// Usage: memory_resize_bench [W1 H1 W2 H2] (default 1280 720 2560 1440;
// about 4 GB at the larger size). Under Xvfb with a 2560x1440 screen.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/ProgramWindows.h"
#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/datapath.h"

namespace {

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
long statusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1)) / 1024;
    return -1;
}

int g_sizes[4] = {1280, 720, 2560, 1440};

// The engine, with the performer's steps at fixed frames (30 per second).
class DrivenOutput : public ofApp {
public:
    void update() override {
        ++frame_;
        if (frame_ == 10 || frame_ == 25) ofToggleFullscreen();
        const int step = frame_ == 40 ? 1 : frame_ == 70 ? 2 : frame_ == 100 ? 3 : 0;
        if (step != 0) {
            const int* size = step == 2 ? g_sizes + 2 : g_sizes;
            gui->processingXRes = size[0];
            gui->processingYRes = size[1];
            gui->processingSizeChangeRequest = true;
        }
        ofApp::update();
        if (step != 0) gui->processingSizeChangeRequest = false;
        if (frame_ == 69 || frame_ == 99 || frame_ == 129) {
            const int* size = frame_ == 99 ? g_sizes + 2 : g_sizes;
            std::printf("at %d x %d: %ld MB resident (peak so far %ld MB)\n", size[0], size[1],
                        statusMegabytes("VmRSS"), statusMegabytes("VmHWM"));
            std::fflush(stdout);
        }
        if (frame_ == 130) ofExit();
    }

private:
    int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("memory_resize_bench: no display (run under xvfb-run)");
        return 0;
    }
    if (argc == 5)
        for (int i = 0; i < 4; ++i) g_sizes[i] = std::atoi(argv[i + 1]);
    kit::setDataRoot(SYNTH_DATA_DIR);

    const bench::ProgramWindows windows = bench::openProgramWindows();
    auto output = std::make_shared<DrivenOutput>();
    auto control = std::make_shared<GuiApp>();
    output->gui = control;
    ofRunApp(windows.control, control);
    ofRunApp(windows.output, output);
    ofRunMainLoop();
    output.reset();
    control.reset();
    return 0;
}
