/*
 * Wraps one framebuffer object whose single colour texture is owned by the ofTexture member, and
 * records the context it was made in. begin, end's GL calls, readPixels and draw do nothing from
 * any other context. allocate builds the texture first and attaches it, discarding both if the
 * framebuffer is incomplete. begin saves the framebuffer binding, viewport and screen set-up and
 * end restores them, so calls must pair; clear ends a pending begin before releasing.
 */
#include "kit/gl/ofFbo.h"

#include <algorithm>
#include <string>
#include <utility>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/RefusalsForTesting.h"

namespace {
// Counts framebuffer allocations for the test hook, separately from the counter in the texture
// code.
kit::gl::RefusalsForTesting g_refusals;  // tests only
}  // namespace

void kit::gl::failFramebufferAllocationForTesting(int nth, int count) { g_refusals.set(nth, count); }

ofFbo::~ofFbo() { clear(); }

ofFbo::ofFbo(ofFbo&& other) noexcept { *this = std::move(other); }

// Self-move is skipped because clear() would release the objects about to be taken over. The
// moved-from object is left with no names, so its destructor releases nothing.
ofFbo& ofFbo::operator=(ofFbo&& other) noexcept {
    if (this != &other) {
        clear();
        texture_ = std::move(other.texture_);
        fbo_ = std::exchange(other.fbo_, 0);
        context_ = std::exchange(other.context_, 0);
        bound_ = std::exchange(other.bound_, false);
    }
    return *this;
}

void ofFbo::clear() {
    // A framebuffer still between begin and end is ended first, so the saved state is put back
    // before the objects go.
    if (bound_) end();
    if (fbo_ != 0) kit::gl::release(kit::gl::ObjectKind::Framebuffer, fbo_, context_);
    fbo_ = 0;
    context_ = 0;
    texture_.clear();
}

void ofFbo::allocate(int width, int height, int internalFormat, int numSamples) {
    if (numSamples != 0) kit::log(OF_LOG_WARNING, "ofFbo", "multisampling is not supported; allocating without it");
    // The objects are reused only when nothing would change: same context, not bound, same size,
    // and a request for GL_RGBA whose texture was stored as GL_RGBA8. Any other requested format
    // always reallocates.
    if (isAllocated() && !bound_ && kit::currentContextId() == context_ && texture_.getWidth() == static_cast<float>(width) &&
        texture_.getHeight() == static_cast<float>(height) && internalFormat == GL_RGBA && texture_.getInternalFormat() == GL_RGBA8)
        return;
    clear();
    if (width <= 0 || height <= 0) {
        kit::log(OF_LOG_ERROR, "ofFbo", "cannot allocate a framebuffer of " + std::to_string(width) + " x " + std::to_string(height) + ": width and height must be above 0");
        return;
    }
    // The test refusal comes before any GL object is made, so a refused allocation leaves nothing
    // to delete.
    if (g_refusals.refuseNext()) {
        kit::log(OF_LOG_ERROR, "ofFbo", "cannot allocate a framebuffer of " + std::to_string(width) + " x " + std::to_string(height) + ": out of memory");
        return;
    }
    texture_.allocateForFramebuffer(width, height, internalFormat);
    if (!texture_.isAllocated()) return;  // reported by the texture
    GLint previous = 0;
    // The previous binding is restored right after the completeness check, so allocating inside
    // another framebuffer's begin/end keeps drawing there.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    glBindFramebuffer(GL_FRAMEBUFFER, id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.getTextureId(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &id);
        texture_.clear();
        kit::log(OF_LOG_ERROR, "ofFbo", "cannot allocate a framebuffer of " + std::to_string(width) + " x " + std::to_string(height) + ": incomplete (status " + std::to_string(status) + ")");
        return;
    }
    // The names are stored only on success. Until then fbo_ stays 0, so isAllocated is false.
    fbo_ = id;
    context_ = kit::currentContextId();
}

void ofFbo::begin() {
    // A second begin without an end is ignored, so the first saved state is never overwritten.
    if (!isAllocated() || bound_ || kit::currentContextId() != context_) return;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFbo_);
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    savedScreen_ = kit::saveScreen();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    const int w = static_cast<int>(getWidth());
    const int h = static_cast<int>(getHeight());
    glViewport(0, 0, w, h);
    kit::setupScreen(w, h, true);
    bound_ = true;
}

void ofFbo::end() {
    if (!bound_) return;
    // bound_ is cleared even when called from another context, where no GL call is made, so a
    // later begin is not refused.
    bound_ = false;
    if (kit::currentContextId() != context_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFbo_));
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    kit::restoreScreen(savedScreen_);
}

void ofFbo::draw(float x, float y) const { texture_.draw(x, y); }
void ofFbo::draw(float x, float y, float w, float h) const { texture_.draw(x, y, w, h); }

bool ofFbo::readPixels(unsigned char* out) const {
    if (!isAllocated() || out == nullptr || kit::currentContextId() != context_) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Alignment 1 packs rows tightly at width x 4 bytes. Afterwards it is set back to 4, GL's
    // default.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<int>(getWidth()), static_cast<int>(getHeight()), GL_RGBA, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

void ofClear(float r, float g, float b, float a) {
    if (!kit::gl::haveContext()) return;
    // Each component is clamped to 0..255 and then scaled, so 255 gives 1.0, 128 about 0.502, and
    // 300 clamps to 1.0. Depth is cleared along with colour.
    auto c = [](float v) { return std::clamp(v, 0.0f, 255.0f) / 255.0f; };
    glClearColor(c(r), c(g), c(b), c(a));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofClear(float gray, float a) { ofClear(gray, gray, gray, a); }
