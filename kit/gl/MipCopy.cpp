#include "kit/gl/MipCopy.h"

#include <algorithm>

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

}  // namespace

void MipCopy::clear() {
    context_ = 0;
    sourceW_ = sourceH_ = 0;
    for (ofFbo& l : levels_) l.clear();
}

bool MipCopy::allocate(int w, int h) {
    clear();
    constexpr int block = 1 << kLevels;
    const int cw = ((w + 1) / 2 + block - 1) / block * block;
    const int ch = ((h + 1) / 2 + block - 1) / block * block;
    for (int k = 0; k <= kLevels; ++k) {
        levels_[k].allocate(cw >> k, ch >> k, GL_RGBA);
        if (!levels_[k].isAllocated()) {  // reported by the framebuffer
            clear();
            return false;
        }
    }
    // Built once per context, not at every new size.
    if (tentContext_ != kit::currentContextId() || !tent_.isLoaded()) {
        if (!tent_.setupShaderFromSource(textureVertexSource(), kTentFragment, "coarse copy tent")) {
            clear();
            return false;
        }
        tentContext_ = kit::currentContextId();
    }
    context_ = kit::currentContextId();
    sourceW_ = w;
    sourceH_ = h;
    return true;
}

const ofTexture& MipCopy::level(int k) const {
    return levels_[std::clamp(k, 0, kLevels)].getTexture();
}

void MipCopy::bind(int k, int unit) const {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, level(k).getTextureId());
    glActiveTexture(static_cast<GLenum>(active));
}

bool MipCopy::update(GLuint source, int w, int h) {
    if (source == 0 || w <= 0 || h <= 0 || !haveContext()) return false;
    if (!levels_[0].isAllocated() || w != sourceW_ || h != sourceH_ || context_ != kit::currentContextId()) {
        if (!allocate(w, h)) return false;
    }
    // The tent draws through a program of its own and unit 0, and the
    // padding is blitted: the program about to draw, what it bound on unit 0
    // and the framebuffers bound for reading and drawing are put back.
    GLint readBinding = 0;
    GLint drawBinding = 0;
    GLint program = 0;
    GLint activeUnit = 0;
    GLint unit0 = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLuint kitProgram = activeProgram();
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0);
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
    for (int k = 1; k <= kLevels; ++k) {
        const ofFbo& above = levels_[k - 1];
        halveWithTent(above.getTexture().getTextureId(), above.getWidth(), above.getHeight(), levels_[k],
                      levels_[k].getWidth(), levels_[k].getHeight());
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unit0));
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glUseProgram(static_cast<GLuint>(program));
    setActiveProgram(kitProgram);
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
