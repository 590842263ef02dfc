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

// Each output texel sits between two source texels on each axis; four
// bilinear reads 3/4 of a source texel out from it weigh the 4 x 4 source
// texels around it by [1 3 3 1] / 8 on each axis.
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

// Two levels, each read through a cubic B-spline, blended by `f`. The
// B-spline's 4 x 4 weights come from four bilinear reads: on each axis the
// first two weights are one read placed between their texels by their
// ratio, the last two another.
const char* kBlendFragment = R"(#version 150
uniform sampler2D fine;
uniform sampler2D coarse;
uniform float f;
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
    outputColor = mix(bspline(fine, uv), bspline(coarse, uv), f);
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
    if (programContext_ == kit::currentContextId() && tent_.isLoaded() && blend_.isLoaded()) return true;
    if (!tent_.setupShaderFromSource(textureVertexSource(), kTentFragment, "coarse copy tent") ||
        !blend_.setupShaderFromSource(textureVertexSource(), kBlendFragment, "coarse copy blend")) {
        return false;
    }
    programContext_ = kit::currentContextId();
    return true;
}

bool MipCopy::allocate(int w, int h) {
    clear();
    constexpr int block = 1 << kLevels;
    const int cw = ((w + 1) / 2 + block - 1) / block * block;
    const int ch = ((h + 1) / 2 + block - 1) / block * block;
    auto fail = [this] {
        clear();
        return false;
    };
    for (int k = 0; k <= kLevels; ++k) {
        levels_[k].allocate(cw >> k, ch >> k, GL_RGBA);
        if (!levels_[k].isAllocated()) return fail();  // reported by the framebuffer
    }
    for (int k = 0; k < 2; ++k) {
        averages_[k].allocate(cw >> k, ch >> k, GL_RGBA);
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

    // The programs draw through unit 0 and unit 1, and the padding is
    // blitted: the program about to draw, what it bound on units 0 and 1
    // and the framebuffers bound for reading and drawing are put back.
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

    // The picture fills the top-left ceil(w / 2) x ceil(h / 2) texels.
    const GLint pw = (w + 1) / 2;
    const GLint ph = (h + 1) / 2;
    const auto cw = static_cast<GLint>(levels_[0].getWidth());
    const auto ch = static_cast<GLint>(levels_[0].getHeight());
    halveWithTent(source, static_cast<float>(w), static_cast<float>(h), levels_[0], static_cast<float>(pw),
                  static_cast<float>(ph));
    // The padding: the last column stretched to the right, then the last
    // row (padding included) stretched down.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, levels_[0].getId());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, levels_[0].getId());
    if (cw > pw) glBlitFramebuffer(pw - 1, 0, pw, ph, pw, 0, cw, ph, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (ch > ph) glBlitFramebuffer(0, ph - 1, cw, ph, 0, ph, cw, ch, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    for (int k = 1; k <= fine + 1; ++k) {
        const ofFbo& above = levels_[k - 1];
        halveWithTent(above.getTexture().getTextureId(), above.getWidth(), above.getHeight(), levels_[k],
                      levels_[k].getWidth(), levels_[k].getHeight());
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

void MipCopy::halveWithTent(GLuint source, float sourceW, float sourceH, ofFbo& target, float w, float h) {
    target.begin();
    tent_.begin();
    tent_.setUniform2f("sourceTexel", 1.0f / sourceW, 1.0f / sourceH);
    drawTexturedQuad(source, 0.0f, 0.0f, w, h);
    tent_.end();
    target.end();
}

void MipCopy::blend(int fine, float f, ofFbo& target) {
    target.begin();
    blend_.begin();
    blend_.setUniformTexture("fine", levels_[fine].getTexture(), 0);
    blend_.setUniformTexture("coarse", levels_[fine + 1].getTexture(), 1);
    blend_.setUniform1f("f", f);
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
