#pragma once
// A reduced copy of a texture as a pyramid of plain textures, for wide
// filters that must stay smooth at a fixed cost: one bilinear read of level
// k averages the picture over blocks of 2^(k+1) pixels. Level 0 is half the
// source's size (each texel the mean of a 2 x 2 block), each further level
// half the one above. The levels are separate textures without mipmaps:
// the software renderer reads those several times faster than the levels
// of a mipmapped texture.
//
// Every level holds exact means of the level above: the copy is padded on
// its right and bottom to a multiple of 2^kLevels texels, the padding
// repeating the picture's last column and row (as clamping to the edge
// would). The picture fills the top-left ceil(w / 2) x ceil(h / 2) texels
// of level 0, so texcoord t of the source is t x ceil(size / 2) / level-0
// size in every level; row 0 stays the picture's top.
//
// Every GL binding it touches is put back.
#include <GL/glew.h>

#include <cstdint>

#include "kit/gl/ofFbo.h"

namespace kit::gl {

class MipCopy {
public:
    static constexpr int kLevels = 3;  // the coarsest level

    MipCopy() = default;
    ~MipCopy();
    MipCopy(const MipCopy&) = delete;
    MipCopy& operator=(const MipCopy&) = delete;

    // Copies texture `source` (w x h, of the current context) into every
    // level. Returns false when there is no source or no GL.
    bool update(GLuint source, int w, int h);
    // Level k (0..kLevels; unallocated before the first update).
    const ofTexture& level(int k) const;
    // Binds level k on texture unit `unit` (the active unit is put back).
    void bind(int k, int unit) const;
    void clear();

private:
    bool allocate(int w, int h);

    ofFbo levels_[kLevels + 1];
    GLuint readFbo_ = 0;
    std::uint64_t context_ = 0;
    int sourceW_ = 0;
    int sourceH_ = 0;
};

// The size of the texture bound on `unit` of the current context, and its
// name (0 when none is bound). The active unit is put back.
GLuint textureOnUnit(int unit, int& w, int& h);

}  // namespace kit::gl
