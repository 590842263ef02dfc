#pragma once
// One hidden GL 3.2 window per test program, current for every test. Tests
// that need GL skip when no display is available.
#include <memory>
#include <vector>

#include "kit/core/app.h"

namespace enginetest {

// A vertex program that passes the kit's quad through, with `uv` for the
// fragment program: the probes' and the kit tests' geometry.
extern const char* kProbeVert;

// The shared hidden window (created on first use); null without a display.
ofAppBaseWindow* glWindow();

// RGBA pixel at (x, y) of a tightly packed RGBA buffer of width w, row 0 on top.
struct Rgba {
    int r, g, b, a;
};
Rgba pixelAt(const std::vector<unsigned char>& rgba, int w, int x, int y);

}  // namespace enginetest

#define REQUIRE_GL()                                                   \
    do {                                                               \
        if (enginetest::glWindow() == nullptr) GTEST_SKIP() << "no display"; \
    } while (0)
