#pragma once
// The program's two windows as the benchmarks that run the real main loop
// open them: 1280 x 720 each, GL 3.2, the output window at (1280, 10) and the
// control window beside it at (0, 10).
#include <memory>

#include <glm/vec2.hpp>

#include "kit/core/app.h"

namespace bench {

struct ProgramWindows {
    std::shared_ptr<ofAppBaseWindow> output, control;
};

inline ProgramWindows openProgramWindows() {
    ofGLFWWindowSettings settings;
    settings.setGLVersion(3, 2);
    settings.setSize(1280, 720);
    settings.setPosition(glm::vec2(1280, 10));
    ProgramWindows windows;
    windows.output = ofCreateWindow(settings);
    settings.setPosition(glm::vec2(0, 10));
    windows.control = ofCreateWindow(settings);
    return windows;
}

}  // namespace bench
