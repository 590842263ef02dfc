#pragma once
// Hidden GL 3.2 windows for tests that draw for real (Xvfb, Mesa).
#include <memory>

#include "kit/core/app.h"

namespace testsupport {

// A new hidden window of w x h, current for GL and for the kit's window
// calls; null when there is no display.
std::shared_ptr<ofAppBaseWindow> makeHiddenGlWindow(int w, int h);

// One hidden window shared by the whole test program (made on first use with
// the first size asked for), made current on every call; null without a display.
ofAppBaseWindow* sharedGlWindow(int w = 320, int h = 180);

}  // namespace testsupport
