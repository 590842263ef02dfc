/*
 * Manages one GL 2D texture tied to the context it was created in. create makes fresh storage with
 * linear filtering and clamp-to-edge wrapping. loadData reuses that storage, or calls create when
 * the size, format or context changed, and then uploads the rows. Padded rows are described to GL
 * by row length or alignment where possible and otherwise repacked into staging_; test refusals
 * apply only to allocations not made for a framebuffer.
 */
#include "kit/gl/ofTexture.h"

#include <cstring>
#include <string>
#include <utility>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/RefusalsForTesting.h"

namespace {

kit::gl::RefusalsForTesting g_refusals;  // tests only

// Unsized GL_RGB and GL_RGBA map to their 8-bit sized forms so the stored internal format compares
// equal either way. Other formats pass through unchanged.
GLenum sizedFormat(int format) {
    switch (format) {
        case GL_RGB:
        case GL_RGB8: return GL_RGB8;
        case GL_RGBA:
        case GL_RGBA8: return GL_RGBA8;
        default: return static_cast<GLenum>(format);
    }
}

// loadData calls this only after checking for GL_RGB or GL_RGBA, so the result is 3 or 4.
int bytesPerPixel(int glFormat) { return glFormat == GL_RGB ? 3 : 4; }

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

void kit::gl::failTextureAllocationForTesting(int nth, int count) { g_refusals.set(nth, count); }

ofTexture::~ofTexture() { clear(); }

ofTexture::ofTexture(ofTexture&& other) noexcept { *this = std::move(other); }

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
    if (this != &other) {
        clear();
        id_ = std::exchange(other.id_, 0);
        context_ = std::exchange(other.context_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        internalFormat_ = std::exchange(other.internalFormat_, 0);
        staging_ = std::move(other.staging_);
    }
    return *this;
}

bool ofTexture::create(int w, int h, int internalFormat, bool ofFramebuffer) {
    clear();
    if (w <= 0 || h <= 0) {
        kit::log(OF_LOG_ERROR, "ofTexture", "cannot allocate a texture of " + sizeText(w, h) + ": width and height must be above 0");
        return false;
    }
    if (!kit::gl::haveContext()) {
        kit::log(OF_LOG_ERROR, "ofTexture", "cannot allocate a texture of " + sizeText(w, h) + ": no GL context is current");
        return false;
    }
    kit::gl::flushReleases();
    const int limit = kit::gl::maxTextureSize();
    // A limit of 0 or less skips the size check.
    if (limit > 0 && (w > limit || h > limit)) {
        kit::log(OF_LOG_ERROR, "ofTexture", "cannot allocate a texture of " + sizeText(w, h) + ": the largest this GL accepts is " + std::to_string(limit));
        return false;
    }
    // Earlier errors are drained so the glGetError after glTexImage2D reports only this
    // allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLenum sized = sizedFormat(internalFormat);
    // Every format other than GL_RGB8, including sized formats passed through unchanged, gets
    // GL_RGBA pixel data.
    const GLenum pixelFormat = (sized == GL_RGB8) ? GL_RGB : GL_RGBA;
    GLuint id = 0;
    glGenTextures(1, &id);
    // Unit 0 is made active and left so, and its 2D binding is replaced by the new texture.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(sized), w, h, 0, pixelFormat, GL_UNSIGNED_BYTE, nullptr);
    GLenum err = glGetError();
    // The simulated failure is checked after the real allocation and takes the same path, deleting
    // the texture.
    if (err == GL_NO_ERROR && !ofFramebuffer && g_refusals.refuseNext()) err = GL_OUT_OF_MEMORY;
    if (err != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        kit::log(OF_LOG_ERROR, "ofTexture", "cannot allocate a texture of " + sizeText(w, h) + ": GL error " + std::to_string(err));
        return false;
    }
    id_ = id;
    context_ = kit::currentContextId();
    width_ = w;
    height_ = h;
    internalFormat_ = static_cast<int>(sized);
    return true;
}

void ofTexture::allocate(int w, int h, int glInternalFormat) { create(w, h, glInternalFormat); }

void ofTexture::allocateForFramebuffer(int w, int h, int glInternalFormat) { create(w, h, glInternalFormat, true); }

bool ofTexture::loadData(const unsigned char* pixels, int w, int h, int glFormat, int strideBytes) {
    if (pixels == nullptr) return false;
    if (glFormat != GL_RGB && glFormat != GL_RGBA) {
        kit::log(OF_LOG_ERROR, "ofTexture", "loadData takes GL_RGB or GL_RGBA pixels only");
        return false;
    }
    const int bpp = bytesPerPixel(glFormat);
    // Width times bytes per pixel: 100 RGB pixels give 300 packed bytes.
    const int packed = w * bpp;
    if (strideBytes == 0) strideBytes = packed;
    if (w <= 0 || h <= 0 || strideBytes < packed) {
        kit::log(OF_LOG_ERROR, "ofTexture", "loadData refused " + sizeText(w, h) + " with a row of " + std::to_string(strideBytes) + " bytes");
        return false;
    }
    const int wanted = static_cast<int>(sizedFormat(glFormat));
    const bool sameContext = kit::currentContextId() == context_;
    // create also runs when the texture belongs to another context, so the upload never goes into
    // that context's name.
    if (!isAllocated() || !sameContext || width_ != w || height_ != h || internalFormat_ != wanted) {
        if (!create(w, h, glFormat)) return false;
    }

    const unsigned char* src = pixels;
    int rowLength = 0;
    int alignment = 1;
    // With w = 101 RGB, so packed = 303: a stride of 306 is divisible by 3, giving a row length of
    // 102 pixels. A stride of 304 is a multiple of 4 within 4 bytes of 303, giving alignment 4. A
    // stride of 305 fits neither rule and is repacked.
    if (strideBytes != packed) {
        if (strideBytes % bpp == 0) {
            rowLength = strideBytes / bpp;
        } else if (strideBytes % 4 == 0 && strideBytes - packed < 4) {
            alignment = 4;  // rows padded to 4 bytes, the usual capture layout
        } else if (strideBytes % 8 == 0 && strideBytes - packed < 8) {
            alignment = 8;
        } else {
            // staging_ persists between calls so its buffer is reused. Rows are copied at the
            // packed length, which drops the padding.
            staging_.resize(static_cast<size_t>(packed) * static_cast<size_t>(h));
            for (int row = 0; row < h; ++row)
                std::memcpy(staging_.data() + static_cast<size_t>(row) * packed, pixels + static_cast<size_t>(row) * strideBytes, static_cast<size_t>(packed));
            src = staging_.data();
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, static_cast<GLenum>(glFormat), GL_UNSIGNED_BYTE, src);
    // Row length and alignment go back to GL's defaults, 0 and 4, so later uploads are not
    // affected.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

void ofTexture::clear() {
    // release is given the context the texture was made in, not the current one.
    if (id_ != 0) kit::gl::release(kit::gl::ObjectKind::Texture, id_, context_);
    id_ = 0;
    context_ = 0;
    width_ = 0;
    height_ = 0;
    internalFormat_ = 0;
}

void ofTexture::draw(float x, float y) const { draw(x, y, getWidth(), getHeight()); }

void ofTexture::draw(float x, float y, float w, float h) const {
    // Nothing is drawn when the texture is unallocated or when it belongs to another context.
    if (!isAllocated() || kit::currentContextId() != context_) return;
    kit::gl::drawTexturedQuad(id_, x, y, w, h);
}
