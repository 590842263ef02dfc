#include "kit/gl/MipCopy.h"

#include <algorithm>

#include "kit/core/app.h"
#include "kit/gl/GlContext.h"

namespace kit::gl {

MipCopy::~MipCopy() {
    clear();
}

void MipCopy::clear() {
    if (readFbo_ != 0) release(ObjectKind::Framebuffer, readFbo_, context_);
    readFbo_ = 0;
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
    glGenFramebuffers(1, &readFbo_);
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
    GLint readBinding = 0;
    GLint drawBinding = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);

    // Halving with linear filtering reads each 2 x 2 block at its centre:
    // the block's exact mean.
    const GLint pw = (w + 1) / 2;
    const GLint ph = (h + 1) / 2;
    const auto cw = static_cast<GLint>(levels_[0].getWidth());
    const auto ch = static_cast<GLint>(levels_[0].getHeight());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, levels_[0].getId());
    glBlitFramebuffer(0, 0, w, h, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Not held: the source may be deleted before the next copy.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // The padding: the last column stretched to the right, then the last
    // row (padding included) stretched down.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, levels_[0].getId());
    if (cw > pw) glBlitFramebuffer(pw - 1, 0, pw, ph, pw, 0, cw, ph, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (ch > ph) glBlitFramebuffer(0, ph - 1, cw, ph, 0, ph, cw, ch, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    for (int k = 1; k <= kLevels; ++k) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, levels_[k - 1].getId());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, levels_[k].getId());
        glBlitFramebuffer(0, 0, cw >> (k - 1), ch >> (k - 1), 0, 0, cw >> k, ch >> k, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return true;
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
