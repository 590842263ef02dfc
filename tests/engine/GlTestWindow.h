#pragma once
// One hidden GL 3.2 window per test program, current for every test. Tests
// that need GL skip when no display is available.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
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

// A frame size for tests that run at several: even, and odd on one or both
// axes, where halving a size leaves a pixel over. Named "WxH" in test names.
struct FrameSize {
    int w, h;
};
inline void PrintTo(const FrameSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }
inline std::string frameSizeName(const ::testing::TestParamInfo<FrameSize>& i) {
    return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
}

}  // namespace enginetest

#define REQUIRE_GL()                                                   \
    do {                                                               \
        if (enginetest::glWindow() == nullptr) GTEST_SKIP() << "no display"; \
    } while (0)
