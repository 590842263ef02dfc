#pragma once
// A reduced copy of a texture as a pyramid of plain textures, for wide
// filters that must stay smooth at a fixed cost: one bilinear read of level
// k averages the picture over about 2^(k+1) pixels. Level 0 is half the
// source's size, each further level half the one above. The levels are
// separate textures without mipmaps: the software renderer reads those
// several times faster than the levels of a mipmapped texture.
//
// Each level is the picture above it smoothed by a [1 3 3 1] / 8 tent across
// and down, then halved. A plain 2 x 2 mean would pin a detail to the block
// it falls in, so a wide blur of a slowly moving picture would stand still
// and then jump a whole block; with the tent a detail's weight slides from
// one texel to the next as it moves.
//
// The copy is padded on its right and bottom to a multiple of 2^kLevels
// texels, the padding repeating the picture's last column and row (as
// clamping to the edge would). The picture fills the top-left
// ceil(w / 2) x ceil(h / 2) texels of level 0, so texcoord t of the source is
// t x ceil(size / 2) / level-0 size in every level; row 0 stays the
// picture's top.
//
// Every GL binding it touches is put back.
#include <GL/glew.h>

#include <cstdint>

#include "kit/gl/ofFbo.h"
#include "kit/gl/ofShader.h"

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

    // Draws `source` (sourceW x sourceH) into the top-left w x h of
    // `target` through the tent: half its size, smoothed.
    void halveWithTent(GLuint source, float sourceW, float sourceH, ofFbo& target, float w, float h);

    ofFbo levels_[kLevels + 1];
    ofShader tent_;
    std::uint64_t tentContext_ = 0;  // the context tent_ was built in
    std::uint64_t context_ = 0;
    int sourceW_ = 0;
    int sourceH_ = 0;
};

// The size of the texture bound on `unit` of the current context, and its
// name (0 when none is bound). The active unit is put back.
GLuint textureOnUnit(int unit, int& w, int& h);

}  // namespace kit::gl
