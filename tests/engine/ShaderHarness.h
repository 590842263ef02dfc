#pragma once
// The three shader programs of the data folder, run directly on a small
// framebuffer with pictures made from functions of the pixel, and read back
// as floats. The frame is 64 x 36 unless a test sets another size.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GlTestWindow.h"
#include "app/GuiApp.h"
#include "engine/eval/ParameterEvaluation.h"
#include "kit/gl/MipCopy.h"
#include "kit/gl/ofShader.h"
#include "kit/gl/ofTexture.h"

namespace shadertest {

constexpr int W = 64;
constexpr int H = 36;

struct Colour {
    float r, g, b;
};

// A picture as a function of the pixel (row 0 on top).
using Pattern = std::function<Colour(int x, int y)>;

// RGBA8 bytes of `f` at w x h.
std::vector<unsigned char> bytes(const Pattern& f, int w, int h);

Pattern solid(float r, float g, float b);

// Every pixel different: red across, green down, blue a checker.
Colour testCard(int x, int y);

// Float read-back of the picture a program drew.
struct Picture {
    int w = 0, h = 0;
    std::vector<float> px;
    Colour at(int x, int y) const {
        const float* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        return Colour{p[0], p[1], p[2]};
    }
    float alpha(int x, int y) const { return px[static_cast<std::size_t>((y * w + x) * 4 + 3)]; }
};

// Every int uniform the passes take from the control state unchanged.
const std::vector<std::string>& switchNames();

struct Programs {
    ofShader pass[3];
};
// Loaded once for the whole program: a compile costs about 100 ms on llvmpipe.
Programs& programs();

// One 8-bit step, with room for the renderer's rounding.
inline const float kStep = 1.0f / 255.0f + 2e-3f;

class ShaderPasses : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The frame the passes draw (64 x 36 until set).
    void setSize(int width, int height);

    // `f` as a texture at the frame's size, or at w x h.
    std::unique_ptr<ofTexture> texture(const Pattern& f) { return texture(f, w, h); }
    std::unique_ptr<ofTexture> texture(const Pattern& f, int width, int height);

    // Uploads the evaluated table of `pass` from `gui`, then the ints the
    // test sets by name.
    void upload(const ofShader& s, int pass);

    // Pass 1 or 2: `input` as channel 1 (pass 1, channel 2 from `second`) or
    // as the block-2 input (pass 2); `geometry` is the delayed feedback frame.
    // Pass 3: `input` is block 1 and `second` block 2.
    Picture run(int pass, const ofTexture& input, const ofTexture* second = nullptr,
                const ofTexture* geometry = nullptr, const ofTexture* temporal = nullptr);

    int w = W, h = H;
    GuiApp gui;
    ParameterEvaluation evaluation;
    std::vector<std::pair<std::string, int>> ints;
    std::function<void(const ofShader&)> tweak;  // last word on the uniforms
    float sourceScaler = 1.0f;
    float sourceCrib[2] = {0.0f, 0.0f};
    kit::gl::MipCopy copies[3];
};

void expectNear(const Colour& got, const Colour& want, float tol, const std::string& what);
void expectPicture(const Picture& p, const Pattern& want, float tol, const std::string& what);

// The red channel of one row, left to right, or of one column, top to bottom.
std::vector<float> profile(const Picture& p, bool across, int at);

}  // namespace shadertest
