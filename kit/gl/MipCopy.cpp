#include "kit/gl/MipCopy.h"

#include <algorithm>
#include <cmath>

#include "kit/core/app.h"
#include "kit/gl/GlContext.h"

namespace kit::gl {

MipCopy::~MipCopy() {
    clear();
}

namespace {

// Level 0 from the picture: each texel sits on the corner between 2 x 2
// pixels (texel i covers pixels 2i and 2i + 1), and weighs the 4 x 4 pixels
// around it by [1 3 3 1] / 8 on each axis. The pixels are fetched one by one
// and weighed in float: the picture is 8-bit, and the software renderer
// rounds a bilinear read of an 8-bit texture to 8 bits, ties upwards, which
// would brighten every blur by up to half a step (a checker by a whole one).
// A pixel past the last column or row is the last one again, so an odd
// width or height is read as one pixel more.
const char* kFirstTentFragment = R"(#version 150
uniform sampler2D tex0;
out vec4 outputColor;
const float weight[4] = float[4](0.125, 0.375, 0.375, 0.125);
void main() {
    ivec2 last = textureSize(tex0, 0) - 1;
    ivec2 first = ivec2(gl_FragCoord.xy) * 2 - 1;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j) {
        int y = clamp(first.y + j, 0, last.y);
        vec4 row = vec4(0.0);
        for (int i = 0; i < 4; ++i) row += weight[i] * texelFetch(tex0, ivec2(clamp(first.x + i, 0, last.x), y), 0);
        sum += weight[j] * row;
    }
    outputColor = sum;
}
)";

// A level from the one above it, exactly twice its size: each texel sits on
// the corner between 2 x 2 texels above; four bilinear reads 3/4 of a texel
// out from it weigh the 4 x 4 texels around it by [1 3 3 1] / 8 on each
// axis. The levels hold 16 bits a component, which the renderer filters
// without rounding to 8.
const char* kTentFragment = R"(#version 150
uniform sampler2D tex0;
uniform vec2 sourceTexel;
in vec2 uv;
out vec4 outputColor;
void main() {
    vec2 d = 0.75 * sourceTexel;
    outputColor = 0.25 * (texture(tex0, uv + vec2(-d.x, -d.y)) + texture(tex0, uv + vec2(d.x, -d.y)) +
                          texture(tex0, uv + vec2(-d.x, d.y)) + texture(tex0, uv + vec2(d.x, d.y)));
}
)";

// Two levels, each read through a cubic B-spline, blended by `f`, where
// the picture lies in them (`pictureScale`: the part of a level's width and
// height it fills). The B-spline's 4 x 4 weights come from four bilinear
// reads: on each axis the first two weights are one read placed between
// their texels by their ratio, the last two another.
const char* kBlendFragment = R"(#version 150
uniform sampler2D fine;
uniform sampler2D coarse;
uniform float f;
uniform vec2 pictureScale;
in vec2 uv;
out vec4 outputColor;
vec4 bspline(sampler2D t, vec2 at) {
    vec2 size = vec2(textureSize(t, 0));
    vec2 p = at * size - 0.5;
    vec2 i = floor(p);
    vec2 x = p - i;
    vec2 w0 = (1.0 - x) * (1.0 - x) * (1.0 - x) / 6.0;
    vec2 w1 = (4.0 - 6.0 * x * x + 3.0 * x * x * x) / 6.0;
    vec2 w3 = x * x * x / 6.0;
    vec2 w2 = 1.0 - w0 - w1 - w3;
    vec2 g0 = w0 + w1;
    vec2 g1 = w2 + w3;
    vec2 h0 = (i - 0.5 + w1 / g0) / size;
    vec2 h1 = (i + 1.5 + w3 / g1) / size;
    return g0.y * (g0.x * texture(t, vec2(h0.x, h0.y)) + g1.x * texture(t, vec2(h1.x, h0.y))) +
           g1.y * (g0.x * texture(t, vec2(h0.x, h1.y)) + g1.x * texture(t, vec2(h1.x, h1.y)));
}
void main() {
    vec2 at = uv * pictureScale;
    outputColor = mix(bspline(fine, at), bspline(coarse, at), f);
}
)";

}  // namespace

void MipCopy::clear() {
    context_ = 0;
    sourceW_ = sourceH_ = 0;
    for (ofFbo& l : levels_) l.clear();
    for (ofFbo& a : averages_) a.clear();
}

bool MipCopy::buildPrograms() {
    // Built once per context, not at every new size.
    if (programContext_ == kit::currentContextId() && firstTent_.isLoaded() && tent_.isLoaded() && blend_.isLoaded())
        return true;
    if (!firstTent_.setupShaderFromSource(textureVertexSource(), kFirstTentFragment, "coarse copy first level") ||
        !tent_.setupShaderFromSource(textureVertexSource(), kTentFragment, "coarse copy tent") ||
        !blend_.setupShaderFromSource(textureVertexSource(), kBlendFragment, "coarse copy blend")) {
        return false;
    }
    programContext_ = kit::currentContextId();
    return true;
}

namespace {

// Texels of level 0 across `size` pixels of the source: half of them, an odd
// size read as one pixel more, padded to a multiple of 2^kLevels.
int levelZeroTexels(int size) {
    constexpr int block = 1 << MipCopy::kLevels;
    return ((size + 1) / 2 + block - 1) / block * block;
}

// Texels of an average across `size` pixels: 1 / 2 or 1 / 4 of them,
// rounded up.
int averageTexels(int size, int k) {
    const int per = 2 << k;
    return (size + per - 1) / per;
}

// 16 bits a component: a line blurred wide is spread thin, a few steps
// over many texels, and 8 bits would round away its light and its place;
// and the renderer filters 16-bit textures without rounding to 8 bits.
constexpr GLenum kFormat = GL_RGBA16;
constexpr std::uint64_t kBytesPerTexel = 8;

std::uint64_t textureBytes(int w, int h) {
    return std::uint64_t(std::max(w, 0)) * std::uint64_t(std::max(h, 0)) * kBytesPerTexel;
}

}  // namespace

std::uint64_t MipCopy::bytesFor(int w, int h) {
    if (w <= 0 || h <= 0) return 0;
    const int cw = levelZeroTexels(w);
    const int ch = levelZeroTexels(h);
    std::uint64_t bytes = 0;
    for (int k = 0; k <= kLevels; ++k) bytes += textureBytes(cw >> k, ch >> k);
    for (int k = 0; k < 2; ++k) bytes += textureBytes(averageTexels(w, k), averageTexels(h, k));
    return bytes;
}

// Every level and average is allocated, or none is.
std::uint64_t MipCopy::allocatedBytes() const { return levels_[0].isAllocated() ? bytesFor(sourceW_, sourceH_) : 0; }

bool MipCopy::allocate(int w, int h) {
    clear();
    const int cw = levelZeroTexels(w);
    const int ch = levelZeroTexels(h);
    auto fail = [this] {
        clear();
        return false;
    };
    for (int k = 0; k <= kLevels; ++k) {
        levels_[k].allocate(cw >> k, ch >> k, kFormat);
        if (!levels_[k].isAllocated()) return fail();  // reported by the framebuffer
    }
    for (int k = 0; k < 2; ++k) {
        averages_[k].allocate(averageTexels(w, k), averageTexels(h, k), kFormat);
        if (!averages_[k].isAllocated()) return fail();
    }
    if (!buildPrograms()) return fail();
    context_ = kit::currentContextId();
    sourceW_ = w;
    sourceH_ = h;
    return true;
}

const ofTexture& MipCopy::average() const {
    return averages_[averageIn_].getTexture();
}

void MipCopy::bindAverage(int unit) const {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, average().getTextureId());
    glActiveTexture(static_cast<GLenum>(active));
}

bool MipCopy::update(GLuint source, int w, int h, float spread) {
    if (source == 0 || w <= 0 || h <= 0 || !haveContext()) return false;
    if (!levels_[0].isAllocated() || w != sourceW_ || h != sourceH_ || context_ != kit::currentContextId()) {
        if (!allocate(w, h)) return false;
    }
    // The finer of the two levels blended, and how far towards the coarser.
    const float s = std::isfinite(spread) ? std::clamp(spread, 0.0f, static_cast<float>(kLevels)) : 0.0f;
    const int fine = std::min(static_cast<int>(std::floor(s)), kLevels - 1);
    const float f = s - static_cast<float>(fine);

    // The programs draw through unit 0 and unit 1: the program about to
    // draw, what it bound on units 0 and 1 and the framebuffers bound for
    // reading and drawing are put back.
    GLint readBinding = 0;
    GLint drawBinding = 0;
    GLint program = 0;
    GLint activeUnit = 0;
    GLint bound[2] = {};
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLuint kitProgram = activeProgram();
    const GLuint kitVertexProgram = activeVertexProgram();
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    for (int u = 0; u < 2; ++u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[u]);
    }
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);

    halve(firstTent_, source, static_cast<float>(w), static_cast<float>(h), levels_[0]);
    for (int k = 1; k <= fine + 1; ++k) {
        const ofFbo& above = levels_[k - 1];
        halve(tent_, above.getTexture().getTextureId(), above.getWidth(), above.getHeight(), levels_[k]);
    }
    // Texels half as wide as the finer level's (never finer than level 0's):
    // small enough against the spread that a bilinear read of the average
    // shows no grid.
    averageIn_ = std::max(fine - 1, 0);
    blend(fine, f, averages_[averageIn_]);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    for (int u = 1; u >= 0; --u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound[u]));
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glUseProgram(static_cast<GLuint>(program));
    setActiveProgram(kitProgram, kitVertexProgram);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return true;
}

void MipCopy::halve(ofShader& tent, GLuint source, float sourceW, float sourceH, ofFbo& target) {
    target.begin();
    tent.begin();
    tent.setUniform2f("sourceTexel", 1.0f / sourceW, 1.0f / sourceH);
    drawTexturedQuad(source, 0.0f, 0.0f, target.getWidth(), target.getHeight());
    tent.end();
    target.end();
}

void MipCopy::blend(int fine, float f, ofFbo& target) {
    // The picture's w x h pixels are w / 2 x h / 2 texels of level 0.
    const ofFbo& level0 = levels_[0];
    target.begin();
    blend_.begin();
    blend_.setUniformTexture("fine", levels_[fine].getTexture(), 0);
    blend_.setUniformTexture("coarse", levels_[fine + 1].getTexture(), 1);
    blend_.setUniform1f("f", f);
    blend_.setUniform2f("pictureScale", 0.5f * static_cast<float>(sourceW_) / level0.getWidth(),
                        0.5f * static_cast<float>(sourceH_) / level0.getHeight());
    drawTexturedQuad(levels_[fine].getTexture().getTextureId(), 0.0f, 0.0f, target.getWidth(), target.getHeight());
    blend_.end();
    target.end();
}

GLuint textureOnUnit(int unit, int& w, int& h) {
    w = h = 0;
    if (!haveContext()) return 0;
    GLint active = 0;
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (bound != 0) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    }
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

}  // namespace kit::gl
