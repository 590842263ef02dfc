#pragma once
// A 2D texture of the current GL context. Row 0 is always the picture's top
// and texcoord (0,0) its top-left corner, so any number of copies between
// textures and framebuffers stays upright.
//
// A size of 0 or less, a size past the context's limit, or a failed
// allocation is logged and leaves the texture unallocated; nothing is fatal.
// Released after its context is gone, a texture makes no GL call.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;
    ofTexture(ofTexture&& other) noexcept;
    ofTexture& operator=(ofTexture&& other) noexcept;

    void allocate(int w, int h, int glInternalFormat = GL_RGBA);
    bool isAllocated() const { return id_ != 0; }
    float getWidth() const { return static_cast<float>(width_); }
    float getHeight() const { return static_cast<float>(height_); }

    // Uploads 8-bit pixels (glFormat GL_RGB or GL_RGBA). The storage is reused
    // while the size and format stay the same. strideBytes is the length of
    // one row in `pixels` (0: tightly packed); row 0 is the picture's top.
    // False when the pixels were not taken (refused, or no storage for them:
    // the texture is then unallocated).
    bool loadData(const unsigned char* pixels, int w, int h, int glFormat, int strideBytes = 0);

    void clear();  // releases the GL texture
    unsigned int getTextureId() const { return id_; }
    int getInternalFormat() const { return internalFormat_; }

    // Upright at (x, y), at its own size or at w x h, multiplied by the
    // current colour (or through the shader program that is begun).
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

private:
    friend class ofFbo;
    // A framebuffer's colour texture: as allocate, but not counted by
    // failTextureAllocationForTesting (the framebuffer hook covers it).
    void allocateForFramebuffer(int w, int h, int glInternalFormat);
    bool create(int w, int h, int internalFormat, bool ofFramebuffer = false);

    GLuint id_ = 0;
    std::uint64_t context_ = 0;
    int width_ = 0;
    int height_ = 0;
    int internalFormat_ = 0;
    std::vector<unsigned char> staging_;  // rows repacked when a stride cannot be described to GL
};

namespace kit::gl {
// Tests only: the `nth` texture allocation from now on (1: the next one) and
// the `count` - 1 after it are refused as a driver with no memory for them
// refuses them (GL_OUT_OF_MEMORY from glTexImage2D); 0: none is. Only
// textures of their own count (allocate, and loadData when it needs new
// storage): a framebuffer's colour texture does not, as
// failFramebufferAllocationForTesting refuses whole framebuffers, and the
// two hooks count independently.
void failTextureAllocationForTesting(int nth, int count = 1);
}  // namespace kit::gl
