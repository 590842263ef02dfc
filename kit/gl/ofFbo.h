#pragma once
// An RGBA framebuffer with one colour texture. begin() draws into it with the
// screen set-up flipped so that row 0 of its texture is the picture's top
// (z = 0 maps one to one to pixels, origin top left), saving the framebuffer
// binding, viewport and screen set-up that end() restores.
//
// A size of 0 or less or a failed allocation is logged and leaves the
// framebuffer unallocated: begin, end and draw then do nothing.
#include <GL/glew.h>

#include <cstdint>

#include "kit/gl/Draw.h"
#include "kit/gl/ofTexture.h"

class ofFbo {
public:
    ofFbo() = default;
    ~ofFbo();
    ofFbo(const ofFbo&) = delete;
    ofFbo& operator=(const ofFbo&) = delete;
    ofFbo(ofFbo&& other) noexcept;
    ofFbo& operator=(ofFbo&& other) noexcept;

    // Reallocating at the size and format it already has keeps the GL objects
    // (their contents are then whatever they were: clear them if needed).
    void allocate(int width, int height, int internalFormat = GL_RGBA, int numSamples = 0);
    bool isAllocated() const { return fbo_ != 0; }
    void clear();  // releases the GL objects

    void begin();
    void end();

    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

    float getWidth() const { return texture_.getWidth(); }
    float getHeight() const { return texture_.getHeight(); }
    ofTexture& getTexture() { return texture_; }
    const ofTexture& getTexture() const { return texture_; }
    unsigned int getId() const { return fbo_; }

    // Reads the colour attachment back (RGBA, 4 bytes a pixel, row 0 = the
    // picture's top) into `out`, which must hold width x height x 4 bytes.
    bool readPixels(unsigned char* out) const;

private:
    ofTexture texture_;
    GLuint fbo_ = 0;
    std::uint64_t context_ = 0;
    bool bound_ = false;
    GLint savedFbo_ = 0;
    GLint savedViewport_[4] = {0, 0, 0, 0};
    kit::ScreenState savedScreen_;
};

namespace kit::gl {
// Tests only: the `nth` framebuffer allocation from now on (1: the next one)
// and the `count` - 1 after it fail as ones the renderer has no memory for
// would; 0: none fails. A framebuffer's colour texture is not counted by
// failTextureAllocationForTesting (ofTexture.h).
void failFramebufferAllocationForTesting(int nth, int count = 1);
}  // namespace kit::gl

// Clears the framebuffer being drawn (a framebuffer between begin and end, or
// the window) to the colour, 0..255 per component.
void ofClear(float r, float g, float b, float a = 255.0f);
void ofClear(float gray, float a = 255.0f);
