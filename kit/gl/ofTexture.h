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
    void loadData(const unsigned char* pixels, int w, int h, int glFormat, int strideBytes = 0);

    void clear();  // releases the GL texture
    unsigned int getTextureId() const { return id_; }
    int getInternalFormat() const { return internalFormat_; }

    // Upright at (x, y), at its own size or at w x h, multiplied by the
    // current colour (or through the shader program that is begun).
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

private:
    bool create(int w, int h, int internalFormat);

    GLuint id_ = 0;
    std::uint64_t context_ = 0;
    int width_ = 0;
    int height_ = 0;
    int internalFormat_ = 0;
    std::vector<unsigned char> staging_;  // rows repacked when a stride cannot be described to GL
};
