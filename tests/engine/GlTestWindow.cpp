/*
 * Provides the pass-through vertex program shared by the probes, the shared hidden window
 * accessor, and an RGBA pixel lookup.
 */
#include "GlTestWindow.h"

#include "kit/gl/Draw.h"
#include "support/GlWindow.h"

namespace enginetest {

const char* kProbeVert = R"(#version 150
in vec4 position;
in vec2 texcoord;
uniform mat4 modelViewProjectionMatrix;
out vec2 uv;
void main() { uv = texcoord; gl_Position = modelViewProjectionMatrix * position; }
)";


// The shared window is 320 x 180.
ofAppBaseWindow* glWindow() { return testsupport::sharedGlWindow(320, 180); }

// The offset is (y * w + x) * 4, worked in size_t: (32, 18) in a 64-wide buffer is byte 4736. x
// and y must lie inside the buffer.
Rgba pixelAt(const std::vector<unsigned char>& rgba, int w, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

}  // namespace enginetest
