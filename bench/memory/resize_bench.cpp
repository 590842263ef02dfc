// Resident size of the process after each processing-size change, the way
// the engine applies them (request, update, a few frames of the three
// passes).
// Usage: memory_resize_bench [W1 H1 W2 H2] (default 1280 720 2560 1440):
// W1 x H1, then W2 x H2, then W1 x H1 again.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/datapath.h"
#include "kit/core/log.h"

namespace {

// VmRSS and VmHWM of /proc/self/status, in MB.
long statusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1)) / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("memory_resize_bench: no display (run under xvfb-run)");
        return 0;
    }
    int w1 = 1280, h1 = 720, w2 = 2560, h2 = 1440;
    if (argc == 5) {
        w1 = std::atoi(argv[1]);
        h1 = std::atoi(argv[2]);
        w2 = std::atoi(argv[3]);
        h2 = std::atoi(argv[4]);
    }
    ofGLFWWindowSettings s;
    s.setSize(320, 180);
    s.visible = false;
    auto window = ofCreateWindow(s);

    auto gui = std::make_shared<GuiApp>();
    gui->input1ChangeRequest = 0;
    gui->input2ChangeRequest = 0;
    gui->appWindowReshapeRequest = false;
    auto app = std::make_shared<ofApp>();
    app->gui = gui;
    app->processingWidth = static_cast<float>(w1);
    app->processingHeight = static_cast<float>(h1);
    kit::setDataRoot(SYNTH_DATA_DIR);
    app->setup();
    std::printf("after set-up at %d x %d: %ld MB resident\n", w1, h1, statusMegabytes("VmRSS"));
    for (auto [w, h] : {std::pair{w1, h1}, std::pair{w2, h2}, std::pair{w1, h1}}) {
        gui->processingXRes = w;
        gui->processingYRes = h;
        gui->processingSizeChangeRequest = true;
        {
            kit::ConsoleCapture capture;
            app->update();
            gui->processingSizeChangeRequest = false;
            for (int f = 0; f < 3; ++f) {
                app->update();
                app->draw();
            }
            for (const std::string& line : capture.lines())
                if (line.find("refused") != std::string::npos || line.find("could not") != std::string::npos)
                    std::printf("  %s\n", line.c_str());
        }
        std::printf("after %d x %d: %ld MB resident (peak so far %ld MB)\n", w, h, statusMegabytes("VmRSS"),
                    statusMegabytes("VmHWM"));
    }
    app.reset();
    return 0;
}
