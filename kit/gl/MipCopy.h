#pragma once
// A wide, smooth average of a texture at a fixed cost, for blur and sharpen:
// the picture reduced through a pyramid of plain textures, then the two
// levels about the asked spread blended into one smooth texture that a
// filter reads with a single bilinear read a pixel.
//
// Level k has texels of 2^(k+1) pixels of the source. Each level is the
// picture above it smoothed by a [1 3 3 1] / 8 tent across and down, then
// halved. A plain 2 x 2 mean would pin a detail to the block it falls in, so
// a wide blur of a slowly moving picture would stand still and then jump a
// whole block; with the tent a detail's weight slides from one texel to the
// next as it moves. Only the levels the spread asks for are made.
//
// The average is the two levels about the spread, each read through a cubic
// B-spline (four bilinear reads) and blended, drawn at a texel size well
// under the spread: a coarse level magnified by plain bilinear reads would
// show its texel grid as creases and crosses, the B-spline shows none. The
// levels are separate textures without mipmaps: the software renderer reads
// those several times faster than the levels of a mipmapped texture.
//
// Level 0 has texels of exactly 2 x 2 pixels of the source, whatever its
// size: an odd width or height is read as one pixel wider or taller, the
// extra column or row repeating the last one, so the tent weighs every
// pixel alike and nothing drifts across the frame. Every level is then padded on its right and bottom, the same way,
// to a multiple of 2^kLevels texels of level 0, so each level is exactly
// half the one above it. The average covers the picture alone: texcoord t
// of the source is texcoord t of the average, and row 0 stays the
// picture's top. The layout lives here only; a filter reads the average
// where it reads the source.
//
// The levels and the average hold 16 bits a component, and level 0 weighs
// the picture's pixels in float: the blurred picture keeps the source's
// light, so a feedback loop that blurs every frame does not brighten.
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

    // Makes the average of texture `source` (w x h, of the current context)
    // at `spread`: 0 reads level 0, k level k, a fraction blends the two
    // levels about it; held to 0..kLevels. Returns false when there is no
    // source or no GL.
    bool update(GLuint source, int w, int h, float spread);
    // The average the last update made (unallocated before it).
    const ofTexture& average() const;
    // Binds the average on texture unit `unit` (the active unit is put back).
    void bindAverage(int unit) const;
    void clear();

    // Texture bytes a copy of a w x h source holds, and what this one holds
    // now.
    static std::uint64_t bytesFor(int w, int h);
    std::uint64_t allocatedBytes() const;

private:
    bool allocate(int w, int h);
    bool buildPrograms();

    // Draws `source` (sourceW x sourceH texels) into the whole of `target`
    // through `tent`: half its size, smoothed.
    void halve(ofShader& tent, GLuint source, float sourceW, float sourceH, ofFbo& target);
    // Draws levels `fine` and fine + 1, blended by `f`, into the average.
    void blend(int fine, float f, ofFbo& target);

    ofFbo levels_[kLevels + 1];
    ofFbo averages_[2];  // of half and a quarter of the source's size
    int averageIn_ = 0;  // which of them the last update drew
    ofShader firstTent_;  // level 0 from the picture
    ofShader tent_;       // each further level from the one above
    ofShader blend_;
    std::uint64_t programContext_ = 0;  // the context the programs were built in
    std::uint64_t context_ = 0;
    int sourceW_ = 0;
    int sourceH_ = 0;
};

// The size of the texture bound on `unit` of the current context, and its
// name (0 when none is bound). The active unit is put back.
GLuint textureOnUnit(int unit, int& w, int& h);

}  // namespace kit::gl
