#pragma once
// A reduced copy of a texture with coarser levels below it, for wide filters
// that must stay smooth at a fixed cost: one bilinear read of level k
// averages the picture over blocks of 2^(k+1) pixels. The copy's finest
// level is half the source's size (each texel the mean of a 2 x 2 block).
// Levels are read whole (a caller blends two), so they are sampled with the
// nearest-level filter.
//
// Every level down to kLevels holds exact means of the level above: the
// copy is padded on its right and bottom to a multiple of 2^kLevels texels,
// the padding repeating the picture's last column and row (as clamping to
// the edge would). The picture fills the copy's top-left
// ceil(w / 2) x ceil(h / 2) texels, so texcoord t of the source is
// t x ceil(size / 2) / copy size in the copy; row 0 stays the picture's top.
//
// Every GL binding it touches is put back except the copy's own binding on
// the unit it is given.
#include <GL/glew.h>

#include <cstdint>

#include "kit/gl/ofFbo.h"

namespace kit::gl {

class MipCopy {
public:
    static constexpr int kLevels = 3;

    MipCopy() = default;
    ~MipCopy();
    MipCopy(const MipCopy&) = delete;
    MipCopy& operator=(const MipCopy&) = delete;

    // Copies texture `source` (w x h, of the current context) and rebuilds
    // the levels, then binds the copy on texture unit `unit`. Returns false
    // (and binds nothing) when there is no source or no GL.
    bool update(GLuint source, int w, int h, int unit);
    // The copy (unallocated before the first update) and its GL name.
    const ofTexture& texture() const { return copy_.getTexture(); }
    GLuint id() const { return copy_.getTexture().getTextureId(); }
    void clear();

private:
    bool allocate(int w, int h);

    ofFbo copy_;
    GLuint readFbo_ = 0;
    std::uint64_t context_ = 0;
    int sourceW_ = 0;
    int sourceH_ = 0;
};

// The size of the texture bound on `unit` of the current context, and its
// name (0 when none is bound). The active unit is put back.
GLuint textureOnUnit(int unit, int& w, int& h);

}  // namespace kit::gl
