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
// The four edges are weighed alike. The levels cover the picture mirrored
// about its edges, centred in them: on each axis a level holds a whole
// number of texels of the coarsest level (16 pixels), a number that is
// never a power of two, so that no level's side is a power of two either
// (kit/gl/TextureUnits.h says why), with at least kMarginPixels of mirrored
// picture on either side. So the texel grid of every level lies the same
// way about the right and bottom edges as about the left and top ones, a
// picture and its mirror image blur into mirror images of each other, and
// the light a wide blur spreads past an edge comes back into the frame as a
// mirror sends it. At an odd size the texels of
// level 0 are centred on pixels instead of on their corners, and weigh the
// 5 pixels about them by the same tent, read halfway between its samples:
// [1 4 6 4 1] / 16. The margin keeps the clamped reads at each level's own
// edge far from the picture's.
//
// The average covers the picture alone: texcoord t of the source is
// texcoord t of the average, and row 0 stays the picture's top. The layout
// lives here only; a filter reads the average where it reads the source,
// and asks spreadFor() how coarse an average its radius needs.
//
// The levels and the average hold 16 bits a component, and level 0 weighs
// the picture's pixels in float: the blurred picture keeps the source's
// light, so a feedback loop that blurs every frame does not brighten.
//
// The programs are built once per GL context and shared by every copy in
// it; prepareFor builds them, and has the renderer make their machine code,
// before a filter needs them. Every call puts back the GL state it changes:
// the active unit, the textures of the units it used, the framebuffers, the
// viewport, the program and the clear colour. What cannot be allocated says
// so once on the console, and is not tried again at every frame but once
// allocations are tried again (tryFailedAllocationsAgain), then without
// another word. Main thread only.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <utility>

#include "kit/gl/ofFbo.h"
#include "kit/gl/ofShader.h"

namespace kit::gl {

class MipCopy {
public:
    static constexpr int kLevels = 3;  // the coarsest level
    // Pixels of the source across a texel of level 0.
    static constexpr int kLevelZeroTexelPixels = 2;
    // The mirrored picture kept past each edge, at least, in pixels.
    static constexpr int kMarginPixels = 20;

    MipCopy() = default;
    ~MipCopy();
    MipCopy(const MipCopy&) = delete;
    MipCopy& operator=(const MipCopy&) = delete;

    // The spread of the average that a blur of `radiusPixels` pixels of the
    // source reads: 0 reads level 0 (a radius of about one texel of it), and
    // the spread grows by one level at each doubling of the radius, up to
    // kLevels (a radius of about 13 pixels). Any float is taken.
    static float spreadFor(float radiusPixels);

    // Builds, in the current context, every program a copy of `source` (a
    // texture of w x h) needs, and draws each once with a texture of its
    // kind, so that no update of such a picture at any spread waits for the
    // renderer's compiler. The software renderer makes a program's machine
    // code at its first draw, again in every context and for every kind of
    // texture it reads (format, filters, wraps, and whether each side is a
    // power of two); so this is asked for every picture a filter may read,
    // before its filter is on. A kind seen before costs a few GL queries.
    // The first call in a context also builds the first level's programs for
    // both parities of width and height, the tent and both blends. A kind
    // whose small copy cannot be allocated is not prepared for, and waits
    // for tryFailedAllocationsAgain.
    static void prepareFor(GLuint source, int w, int h);

    // A black texture of the same kind as the average of a w x h picture,
    // for a filter's unit while its picture has no average: a program then
    // meets one kind of texture there, average or not, and its machine code
    // is made once. Unallocated when it cannot be allocated; then it waits
    // for tryFailedAllocationsAgain.
    static const ofTexture& standIn(int w, int h);

    // What could not be allocated in the current context (the copies'
    // sizes, the kinds prepareFor could not prepare for, the stand-ins) is
    // tried again at its next call, and says nothing more if it fails again.
    // Until then a failure is not tried again, as the memory that was
    // missing stays missing until pictures are released or another program
    // lets some go: the engine calls this when it changes its processing
    // size, and about once a second.
    static void tryFailedAllocationsAgain();

    // Allocates the levels and averages for a w x h source in the current
    // context, unless they are already: the first update of such a picture
    // then allocates nothing (the software renderer takes about 10 ms to
    // allocate a copy of a 1280 x 720 picture). False when that fails; a
    // size that failed is not tried again until the copy is cleared or
    // allocations are tried again.
    bool reserve(int w, int h);

    // Makes the average of texture `source` (w x h, of the current context)
    // at `spread`: 0 reads level 0, k level k, a fraction blends the two
    // levels about it; held to 0..kLevels. Returns false when there is no
    // source or no GL.
    bool update(GLuint source, int w, int h, float spread);
    // The average the last update made (unallocated before it).
    const ofTexture& average() const;
    void clear();

    // Texture bytes a copy of a w x h source holds (saturating, never
    // wraps), and what this one holds now.
    static std::uint64_t bytesFor(int w, int h);
    std::uint64_t allocatedBytes() const;

private:
    // What the copies of one GL context share: the programs, the kinds of
    // picture prepared for, the stand-ins.
    struct ContextCache;
    static ContextCache& cacheOfCurrentContext();
    // Which average a picture of w x h draws, with `fine` the finer level.
    static int averageFor(int w, int h, int fine);

    // The same; `quietly`: a failure says nothing, as one like it has
    // already said so.
    bool reserve(int w, int h, bool quietly);
    bool allocate(int w, int h, bool quietly);

    // Draws `source` (sourceW x sourceH texels) into the whole of `target`
    // through `tent`: half its size, smoothed.
    void halve(const ofShader& tent, GLuint source, float sourceW, float sourceH, ofFbo& target);
    // Draws levels `fine` and fine + 1, blended by `f` (level `fine` alone
    // when f is 0), into the average.
    void blend(const ofShader& program, int fine, float f, ofFbo& target);

    ofFbo levels_[kLevels + 1];
    ofFbo averages_[2];  // of half and a quarter of the source's size
    int averageIn_ = 0;  // which of them the last update drew
    // The cache of the context the levels were allocated in, and among its
    // programs the first level's for their size (keyed by its source).
    ContextCache* cache_ = nullptr;
    std::pair<const std::string, ofShader>* firstTent_ = nullptr;
    std::uint64_t context_ = 0;
    int sourceW_ = 0;
    int sourceH_ = 0;
    // The size whose allocation failed last, in which context, and in which
    // of its rounds of tryFailedAllocationsAgain.
    int refusedW_ = 0;
    int refusedH_ = 0;
    std::uint64_t refusedContext_ = 0;
    std::uint64_t refusedRound_ = 0;
};

}  // namespace kit::gl
