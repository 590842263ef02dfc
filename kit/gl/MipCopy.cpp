#include "kit/gl/MipCopy.h"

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
    copy_.clear();
}

bool MipCopy::allocate(int w, int h) {
    clear();
    constexpr int block = 1 << kLevels;
    copy_.allocate(((w + 1) / 2 + block - 1) / block * block, ((h + 1) / 2 + block - 1) / block * block, GL_RGBA);
    if (!copy_.isAllocated()) return false;  // reported by the framebuffer
    glGenFramebuffers(1, &readFbo_);
    context_ = kit::currentContextId();
    sourceW_ = w;
    sourceH_ = h;
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, copy_.getTexture().getTextureId());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kLevels);
    glGenerateMipmap(GL_TEXTURE_2D);  // allocates the levels
    glActiveTexture(static_cast<GLenum>(active));
    return true;
}

bool MipCopy::update(GLuint source, int w, int h, int unit) {
    if (source == 0 || w <= 0 || h <= 0 || !haveContext()) return false;
    if (!copy_.isAllocated() || w != sourceW_ || h != sourceH_ || context_ != kit::currentContextId()) {
        if (!allocate(w, h)) return false;
    }
    GLint readBinding = 0;
    GLint drawBinding = 0;
    GLint active = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);

    // Halving with linear filtering reads each 2 x 2 block at its centre:
    // the block's exact mean.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_.getId());
    const GLint pw = (w + 1) / 2;
    const GLint ph = (h + 1) / 2;
    const auto cw = static_cast<GLint>(copy_.getWidth());
    const auto ch = static_cast<GLint>(copy_.getHeight());
    glBlitFramebuffer(0, 0, w, h, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Not held: the source may be deleted before the next copy.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // The padding: the last column stretched to the right, then the last
    // row (padding included) stretched down.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_.getId());
    if (cw > pw) glBlitFramebuffer(pw - 1, 0, pw, ph, pw, 0, cw, ph, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (ch > ph) glBlitFramebuffer(0, ph - 1, cw, ph, 0, ph, cw, ch, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    if (scissor) glEnable(GL_SCISSOR_TEST);

    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, id());
    glGenerateMipmap(GL_TEXTURE_2D);
    glActiveTexture(static_cast<GLenum>(active));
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
