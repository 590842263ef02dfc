#include "kit/gl/MipCopy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/core/saturating.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/TextureUnits.h"

namespace kit::gl {

MipCopy::~MipCopy() {
    clear();
}

namespace {

// Level 0 from the picture. On each axis the texel's centre lies `pad`
// pixels into the padding's own grid: on a pixel corner at an even size,
// where the [1 3 3 1] / 8 tent weighs the 4 pixels about it, on a pixel
// centre at an odd one, where the same tent read halfway between its
// samples, [1 4 6 4 1] / 16, weighs 5 (the taps are fixed when the program
// is built). Past the picture's edges the pixels are those of its mirror
// image, as far out as the padding goes. They are fetched one by one and
// weighed in float: the picture is 8-bit, and the software renderer rounds
// a bilinear read of an 8-bit texture to 8 bits, ties upwards, which would
// brighten every blur by up to half a step (a checker by a whole one).
const char* kFirstTentBody = R"(
uniform sampler2D tex0;
uniform vec2 pad;
out vec4 outputColor;
const float corner[4] = float[4](0.125, 0.375, 0.375, 0.125);
const float centred[5] = float[5](0.0625, 0.25, 0.375, 0.25, 0.0625);
// Pixel x of the mirrored picture, x at most one width past either edge: a
// reflection, two selects, which the software renderer runs faster than a
// float remainder in every tap (about 4 % of the whole average).
int mirroredOnce(int x, int size) {
    x = x < 0 ? -1 - x : x;
    return x >= size ? 2 * size - 1 - x : x;
}
// The same as far out as it goes, for a picture narrower than the padding.
int mirroredAll(int x, int size) {
    return int(float(size) - abs(mod(float(x) + 0.5, 2.0 * float(size)) - float(size)));
}
void main() {
    ivec2 size = textureSize(tex0, 0);
    ivec2 first = ivec2(floor(2.0 * gl_FragCoord.xy - pad - 2.0));
    int across[TAPS_X];
    for (int i = 0; i < TAPS_X; ++i) across[i] = MIRROR_X(first.x + i, size.x);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < TAPS_Y; ++j) {
        int y = MIRROR_Y(first.y + j, size.y);
        vec4 row = vec4(0.0);
        for (int i = 0; i < TAPS_X; ++i) row += WEIGHTS_X[i] * texelFetch(tex0, ivec2(across[i], y), 0);
        sum += WEIGHTS_Y[j] * row;
    }
    outputColor = sum;
}
)";

// A level from the one above it, exactly twice its size: each texel sits on
// the corner between 2 x 2 texels above; four bilinear reads 3/4 of a texel
// out from it weigh the 4 x 4 texels around it by [1 3 3 1] / 8 on each
// axis. The levels hold 16 bits a component, which the renderer filters
// without rounding to 8.
const char* kTentFragment = R"(#version 150
uniform sampler2D tex0;
uniform vec2 sourceTexel;
in vec2 uv;
out vec4 outputColor;
void main() {
    vec2 d = 0.75 * sourceTexel;
    outputColor = 0.25 * (texture(tex0, uv + vec2(-d.x, -d.y)) + texture(tex0, uv + vec2(d.x, -d.y)) +
                          texture(tex0, uv + vec2(-d.x, d.y)) + texture(tex0, uv + vec2(d.x, d.y)));
}
)";

// Two levels, each read through a cubic B-spline, blended by `f` (or one
// level, so read), where the picture lies in them: its texcoord t lies at
// t * pictureScale + pictureOffset of every level. The B-spline's 4 x 4
// weights come from four bilinear reads: on each axis the first two
// weights are one read placed between their texels by their ratio, the
// last two another.
const char* kBlendBody = R"(
uniform sampler2D fine;
uniform sampler2D coarse;
uniform float f;
uniform vec2 pictureScale;
uniform vec2 pictureOffset;
in vec2 uv;
out vec4 outputColor;
vec4 bspline(sampler2D t, vec2 at) {
    vec2 size = vec2(textureSize(t, 0));
    vec2 p = at * size - 0.5;
    vec2 i = floor(p);
    vec2 x = p - i;
    vec2 w0 = (1.0 - x) * (1.0 - x) * (1.0 - x) / 6.0;
    vec2 w1 = (4.0 - 6.0 * x * x + 3.0 * x * x * x) / 6.0;
    vec2 w3 = x * x * x / 6.0;
    vec2 w2 = 1.0 - w0 - w1 - w3;
    vec2 g0 = w0 + w1;
    vec2 g1 = w2 + w3;
    vec2 h0 = (i - 0.5 + w1 / g0) / size;
    vec2 h1 = (i + 1.5 + w3 / g1) / size;
    return g0.y * (g0.x * texture(t, vec2(h0.x, h0.y)) + g1.x * texture(t, vec2(h1.x, h0.y))) +
           g1.y * (g0.x * texture(t, vec2(h0.x, h1.y)) + g1.x * texture(t, vec2(h1.x, h1.y)));
}
void main() {
    vec2 at = uv * pictureScale + pictureOffset;
#ifdef TWO_LEVELS
    outputColor = mix(bspline(fine, at), bspline(coarse, at), f);
#else
    outputColor = bspline(fine, at);
#endif
}
)";

// The blend of two levels, or the read of one (`fine`) where the spread
// lies on a level: half the reads.
const char* blendSource(bool twoLevels) {
    static const std::string sources[2] = {std::string("#version 150\n") + kBlendBody,
                                           std::string("#version 150\n#define TWO_LEVELS\n") + kBlendBody};
    return sources[twoLevels].c_str();
}

bool powerOfTwo(std::int64_t n) {
    return n > 0 && std::has_single_bit(static_cast<std::uint64_t>(n));
}

// One axis of the levels: texels of level 0, and the mirrored picture before
// the picture, in pixels (a half at an odd size). The levels hold a whole
// number of the coarsest level's texels, at least the margin past either
// edge, the picture in the middle. Counted in 64 bits: a size near the
// largest int must not wrap.
//
// That number is never a power of two (one more texel of margin when it
// would be), so no level's side is a power of two on either axis (each is
// that number times a power of two): the software renderer makes a
// program's machine code anew for a texture whose size is a power of two
// where the last one's was not, and with levels of one kind at every size
// the tent and the blends are made once.
struct Axis {
    std::int64_t texels = 0;
    double pad = 0.0;
};

Axis axisFor(int size) {
    constexpr std::int64_t block = std::int64_t{MipCopy::kLevelZeroTexelPixels} << MipCopy::kLevels;
    std::int64_t blocks = (std::int64_t{size} + 2 * MipCopy::kMarginPixels + block - 1) / block;
    if (powerOfTwo(blocks)) ++blocks;
    const std::int64_t padded = blocks * block;
    return {padded / MipCopy::kLevelZeroTexelPixels, static_cast<double>(padded - size) / 2.0};
}

// A picture narrower than the padding: level 0's taps reach at most 1.5
// pixels past the padding, so past its mirror image on the far side; + 3
// is a margin.
bool narrow(int size) {
    return axisFor(size).pad + 3.0 > size;
}

// The first level's program for a picture of w x h: its taps and its
// mirror on each axis.
std::string firstTentSource(int w, int h) {
    std::string defines = "#version 150\n";
    const auto axis = [&defines](const char* name, int size) {
        const bool odd = size % 2 != 0;
        defines += std::string("#define TAPS_") + name + (odd ? " 5" : " 4") + "\n#define WEIGHTS_" + name +
                   (odd ? " centred" : " corner") + "\n#define MIRROR_" + name +
                   (narrow(size) ? " mirroredAll" : " mirroredOnce") + "\n";
    };
    axis("X", w);
    axis("Y", h);
    return defines + kFirstTentBody;
}

// Texels of an average across `size` pixels: 1 / 2 or 1 / 4 of them,
// rounded up.
std::int64_t averageTexels(int size, int k) {
    const std::int64_t per = std::int64_t{MipCopy::kLevelZeroTexelPixels} << k;
    return (std::int64_t{size} + per - 1) / per;
}

// Whether the two averages of a w x h picture are of one kind for the
// renderer: on each axis both sizes a power of two, or neither.
bool averagesAlike(int w, int h) {
    return powerOfTwo(averageTexels(w, 0)) == powerOfTwo(averageTexels(w, 1)) &&
           powerOfTwo(averageTexels(h, 0)) == powerOfTwo(averageTexels(h, 1));
}

// What the first level's program is made for, on each axis: the parity,
// and whether the picture is narrower than the padding.
int firstLevelShape(int w, int h) {
    return (w % 2) | (h % 2) << 1 | int(narrow(w)) << 2 | int(narrow(h)) << 3;
}

// A size of the same kind as `size` for the first level's program, small
// enough to make the levels in a moment.
int smallSizeLike(int size) {
    if (narrow(size)) return size;
    return size % 2 != 0 ? 33 : 34;
}

// 16 bits a component: a line blurred wide is spread thin, a few steps
// over many texels, and 8 bits would round away its light and its place;
// and the renderer filters 16-bit textures without rounding to 8 bits.
constexpr GLenum kFormat = GL_RGBA16;
constexpr std::uint64_t kBytesPerTexel = 8;

std::uint64_t textureBytes(std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0) return 0;
    return kit::saturatingMul(kit::saturatingMul(std::uint64_t(w), std::uint64_t(h)), kBytesPerTexel);
}

// Where spread 0 lies: a radius of 2^-kSpreadOffset texels of level 0 reads
// level 0 alone.
constexpr float kSpreadOffset = 0.3f;

// The GL state a copy's work changes, put back when it goes: the active
// unit and the textures on units 0 and 1 (allocating a texture binds it on
// unit 0, the programs read through units 0 and 1), the framebuffers bound
// for reading and drawing, the program in use (the kit's record of it too)
// and the scissor test. The caller binds its textures on their units once
// and draws with them after a copy was made, prepared for or stood in for.
class BindingsKept {
public:
    BindingsKept() : kitProgram_(activeProgram()), kitVertexProgram_(activeVertexProgram()) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
        for (int u = 0; u < 2; ++u) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_[u]);
        }
        glActiveTexture(static_cast<GLenum>(activeUnit_));
        scissor_ = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~BindingsKept() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        for (int u = 1; u >= 0; --u) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_[u]));
        }
        glActiveTexture(static_cast<GLenum>(activeUnit_));
        glUseProgram(static_cast<GLuint>(program_));
        setActiveProgram(kitProgram_, kitVertexProgram_);
        if (scissor_) glEnable(GL_SCISSOR_TEST);
    }
    BindingsKept(const BindingsKept&) = delete;
    BindingsKept& operator=(const BindingsKept&) = delete;

    bool scissor() const { return scissor_; }

private:
    GLuint kitProgram_;
    GLuint kitVertexProgram_;
    GLint readFramebuffer_ = 0;
    GLint drawFramebuffer_ = 0;
    GLint program_ = 0;
    GLint activeUnit_ = 0;
    GLint bound_[2] = {};
    GLboolean scissor_ = GL_FALSE;
};

}  // namespace

// What the copies of one context share. The programs: each is a compile of
// about 100 ms on the software renderer, so every copy in the context
// shares them; once one fails to build, none of them is used there again
// and no copy is made in that context. The kinds of picture they have drawn
// from (see prepareFor), and the stand-ins (see standIn).
//
// What could not be allocated notes the round it failed in, and is not
// tried again in that round: tryFailedAllocationsAgain starts the next.
struct MipCopy::ContextCache {
    using Kind = std::pair<int, TextureKind>;  // with the shape of the first level's program
    struct Unprepared {
        Kind kind;
        std::uint64_t round;
    };
    std::unordered_map<std::string, ofShader> firstTents;  // by source: taps and mirror on each axis
    ofShader tent;
    ofShader blend[2];  // [two levels]
    bool broken = false;
    bool builtAhead = false;
    std::uint64_t round = 1;
    // The kinds prepared for, and those whose scratch copy could not be
    // allocated.
    std::vector<Kind> prepared;
    std::vector<Unprepared> unprepared;
    ofFbo standIns[4];                      // [a power of two across + 2 x down]
    std::uint64_t standInRefusedIn[4] = {};  // the round it could not be allocated in; 0: none

    const ofShader* built(ofShader& program, const char* fragment, const char* label) {
        if (!program.isLoaded() && !broken && !program.setupShaderFromSource(textureVertexSource(), fragment, label))
            broken = true;
        return broken ? nullptr : &program;
    }
    std::pair<const std::string, ofShader>& firstTentFor(int w, int h) {
        return *firstTents.try_emplace(firstTentSource(w, h)).first;
    }
    // The first level's programs for either parity of width and height, the
    // tent and both blends; a narrow picture's own first level waits until
    // one is seen.
    void buildAhead() {
        if (std::exchange(builtAhead, true)) return;
        for (int w : {33, 34})
            for (int h : {33, 34}) {
                auto& first = firstTentFor(w, h);
                built(first.second, first.first.c_str(), "coarse copy first level");
            }
        built(tent, kTentFragment, "coarse copy tent");
        for (bool twoLevels : {false, true}) built(blend[twoLevels], blendSource(twoLevels), "coarse copy blend");
    }
};

// The cache of the current context's copies. The table is never destroyed: at
// exit its contexts are gone, and its objects' release would come after the
// kit's own tables. A context that has died since takes its entry along.
MipCopy::ContextCache& MipCopy::cacheOfCurrentContext() {
    static auto* table = new std::unordered_map<std::uint64_t, std::unique_ptr<ContextCache>>();
    for (auto it = table->begin(); it != table->end();)
        it = kit::contextAlive(it->first) ? std::next(it) : table->erase(it);
    std::unique_ptr<ContextCache>& cache = (*table)[kit::currentContextId()];
    if (!cache) cache = std::make_unique<ContextCache>();
    return *cache;
}

float MipCopy::spreadFor(float radiusPixels) {
    const float r = std::isfinite(radiusPixels) ? std::fabs(radiusPixels) / kLevelZeroTexelPixels : 0.0f;
    return std::clamp(std::log2(std::max(r, 1.0e-6f)) + kSpreadOffset, 0.0f, static_cast<float>(kLevels));
}

void MipCopy::prepareFor(GLuint source, int w, int h) {
    if (source == 0 || w <= 0 || h <= 0 || !haveContext()) return;
    ContextCache& cache = cacheOfCurrentContext();
    if (cache.broken) return;  // no copy is made in this context
    const ContextCache::Kind kind(firstLevelShape(w, h), textureKind(source));
    if (std::find(cache.prepared.begin(), cache.prepared.end(), kind) != cache.prepared.end()) return;
    const auto failed = std::find_if(cache.unprepared.begin(), cache.unprepared.end(),
                                     [&kind](const ContextCache::Unprepared& u) { return u.kind == kind; });
    const bool failedBefore = failed != cache.unprepared.end();
    if (failedBefore && failed->round == cache.round) return;
    const BindingsKept kept;
    cache.buildAhead();
    // A copy of `source` itself at a small size of the same kind: the first
    // level's program reads the source wherever its own size puts it, and
    // the levels are of one kind at every size. Spread 0 draws the first
    // level and the one-level blend, 1.5 the tent and the two-level blend.
    // The kind counts as prepared once both are drawn: one whose scratch
    // copy could not be allocated (it says so once) waits until allocations
    // are tried again, and is not left to the frame that turns a filter on.
    bool drawn = true;
    {
        MipCopy scratch;
        const int smallW = smallSizeLike(w);
        const int smallH = smallSizeLike(h);
        drawn = scratch.reserve(smallW, smallH, failedBefore);
        for (float spread : {0.0f, 1.5f}) drawn = drawn && scratch.update(source, smallW, smallH, spread);
    }
    if (drawn) {
        cache.prepared.push_back(kind);
        if (failedBefore) cache.unprepared.erase(failed);
    } else if (!cache.broken) {
        if (failedBefore)
            failed->round = cache.round;
        else
            cache.unprepared.push_back({kind, cache.round});
    }
}

const ofTexture& MipCopy::standIn(int w, int h) {
    // A side of one texel where the average's is a power of two, of three
    // where it is not.
    const bool acrossPowerOfTwo = powerOfTwo(averageTexels(w, 0));
    const bool downPowerOfTwo = powerOfTwo(averageTexels(h, 0));
    const int which = int(acrossPowerOfTwo) + 2 * int(downPowerOfTwo);
    ContextCache& cache = cacheOfCurrentContext();
    ofFbo& standIn = cache.standIns[which];
    std::uint64_t& refusedIn = cache.standInRefusedIn[which];
    if (standIn.isAllocated() || refusedIn == cache.round || !haveContext()) return standIn.getTexture();
    const BindingsKept kept;
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    {
        const kit::QuietReports quiet(refusedIn != 0);
        standIn.allocate(acrossPowerOfTwo ? 1 : 3, downPowerOfTwo ? 1 : 3, kFormat);
    }
    // Asked for every frame: one that cannot be allocated says so once (the
    // framebuffer's line), not at every frame nor at every retry. Without it
    // the unit holds no texture, which reads black as the stand-in does.
    if (!standIn.isAllocated()) {
        refusedIn = cache.round;
        return standIn.getTexture();
    }
    refusedIn = 0;
    standIn.begin();
    ofClear(0, 0, 0, 255);
    standIn.end();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    return standIn.getTexture();
}

void MipCopy::tryFailedAllocationsAgain() {
    if (!haveContext()) return;
    ++cacheOfCurrentContext().round;
}

void MipCopy::clear() {
    context_ = 0;
    cache_ = nullptr;
    firstTent_ = nullptr;
    sourceW_ = sourceH_ = 0;
    refusedW_ = refusedH_ = 0;
    refusedContext_ = 0;
    refusedRound_ = 0;
    for (ofFbo& l : levels_) l.clear();
    for (ofFbo& a : averages_) a.clear();
}

std::uint64_t MipCopy::bytesFor(int w, int h) {
    if (w <= 0 || h <= 0) return 0;
    const Axis across = axisFor(w);
    const Axis down = axisFor(h);
    std::uint64_t bytes = 0;
    for (int k = 0; k <= kLevels; ++k) bytes = kit::saturatingAdd(bytes, textureBytes(across.texels >> k, down.texels >> k));
    for (int k = 0; k < 2; ++k) bytes = kit::saturatingAdd(bytes, textureBytes(averageTexels(w, k), averageTexels(h, k)));
    return bytes;
}

// Every level and average is allocated, or none is.
std::uint64_t MipCopy::allocatedBytes() const { return levels_[0].isAllocated() ? bytesFor(sourceW_, sourceH_) : 0; }

bool MipCopy::allocate(int w, int h, bool quietly) {
    clear();
    const kit::QuietReports quiet(quietly);
    const Axis across = axisFor(w);
    const Axis down = axisFor(h);
    auto fail = [this, w, h] {
        clear();
        refusedW_ = w;
        refusedH_ = h;
        refusedContext_ = kit::currentContextId();
        refusedRound_ = cacheOfCurrentContext().round;
        return false;
    };
    // Level 0 has about half as many texels as the picture has pixels, so
    // every count fits an int; the framebuffer reports any size the renderer
    // refuses.
    for (int k = 0; k <= kLevels; ++k) {
        levels_[k].allocate(static_cast<int>(across.texels >> k), static_cast<int>(down.texels >> k), kFormat);
        if (!levels_[k].isAllocated()) return fail();
    }
    for (int k = 0; k < 2; ++k) {
        averages_[k].allocate(static_cast<int>(averageTexels(w, k)), static_cast<int>(averageTexels(h, k)), kFormat);
        if (!averages_[k].isAllocated()) return fail();
    }
    // The first level's program fits the size; the programs are looked up
    // here, not at every update.
    cache_ = &cacheOfCurrentContext();
    firstTent_ = &cache_->firstTentFor(w, h);
    context_ = kit::currentContextId();
    sourceW_ = w;
    sourceH_ = h;
    return true;
}

const ofTexture& MipCopy::average() const {
    return averages_[averageIn_].getTexture();
}

bool MipCopy::reserve(int w, int h) { return reserve(w, h, false); }

bool MipCopy::reserve(int w, int h, bool quietly) {
    const std::uint64_t context = kit::currentContextId();
    if (levels_[0].isAllocated() && w == sourceW_ && h == sourceH_ && context_ == context) return true;
    // A size that failed is not tried again every frame, each time with a
    // line on the console: only once allocations are tried again, and then
    // without another line.
    const bool failedBefore = w == refusedW_ && h == refusedH_ && context == refusedContext_;
    if (failedBefore && refusedRound_ == cacheOfCurrentContext().round) return false;
    const BindingsKept kept;
    return allocate(w, h, quietly || failedBefore);
}

bool MipCopy::update(GLuint source, int w, int h, float spread) {
    if (source == 0 || w <= 0 || h <= 0 || !haveContext() || !reserve(w, h)) return false;
    const ofShader* firstTent =
        cache_->built(firstTent_->second, firstTent_->first.c_str(), "coarse copy first level");
    // The finer of the two levels blended, and how far towards the coarser;
    // a spread on a level reads that level alone.
    const float s = std::isfinite(spread) ? std::clamp(spread, 0.0f, static_cast<float>(kLevels)) : 0.0f;
    int fine = std::min(static_cast<int>(std::floor(s)), kLevels - 1);
    float f = s - static_cast<float>(fine);
    if (f == 1.0f) {
        ++fine;
        f = 0.0f;
    }
    const bool twoLevels = f > 0.0f;
    const ofShader* tent = cache_->built(cache_->tent, kTentFragment, "coarse copy tent");
    const ofShader* blender = cache_->built(cache_->blend[twoLevels], blendSource(twoLevels), "coarse copy blend");
    if (firstTent == nullptr || tent == nullptr || blender == nullptr) return false;

    // The programs draw through unit 0 and unit 1, into the copy's own
    // framebuffers; what the caller had bound is put back.
    const BindingsKept kept;
    if (kept.scissor()) glDisable(GL_SCISSOR_TEST);

    const Axis across = axisFor(w);
    const Axis down = axisFor(h);
    levels_[0].begin();
    firstTent->begin();
    firstTent->setUniform2f("pad", static_cast<float>(across.pad), static_cast<float>(down.pad));
    drawTexturedQuad(source, 0.0f, 0.0f, levels_[0].getWidth(), levels_[0].getHeight());
    firstTent->end();
    levels_[0].end();
    const int coarsest = twoLevels ? fine + 1 : fine;
    for (int k = 1; k <= coarsest; ++k) {
        const ofFbo& above = levels_[k - 1];
        halve(*tent, above.getTexture().getTextureId(), above.getWidth(), above.getHeight(), levels_[k]);
    }
    averageIn_ = averageFor(w, h, fine);
    blend(*blender, fine, f, averages_[averageIn_]);
    return true;
}

void MipCopy::halve(const ofShader& tent, GLuint source, float sourceW, float sourceH, ofFbo& target) {
    target.begin();
    tent.begin();
    tent.setUniform2f("sourceTexel", 1.0f / sourceW, 1.0f / sourceH);
    drawTexturedQuad(source, 0.0f, 0.0f, target.getWidth(), target.getHeight());
    tent.end();
    target.end();
}

// Texels half as wide as the finer level's (never finer than level 0's):
// small enough against the spread that a bilinear read of the average shows
// no grid. Where the two averages are not of one kind, the finer one at
// every spread: a filter's program is made for the kind of average it reads.
int MipCopy::averageFor(int w, int h, int fine) {
    return averagesAlike(w, h) ? std::clamp(fine - 1, 0, 1) : 0;
}

void MipCopy::blend(const ofShader& program, int fine, float f, ofFbo& target) {
    // Every level spans the same padded stretch of the picture's pixels, so
    // one texcoord reaches a point in all of them.
    const Axis across = axisFor(sourceW_);
    const Axis down = axisFor(sourceH_);
    const double spanW = static_cast<double>(across.texels) * kLevelZeroTexelPixels;
    const double spanH = static_cast<double>(down.texels) * kLevelZeroTexelPixels;
    target.begin();
    program.begin();
    program.setUniformTexture("fine", levels_[fine].getTexture(), 0);
    if (f > 0.0f) {
        program.setUniformTexture("coarse", levels_[fine + 1].getTexture(), 1);
        program.setUniform1f("f", f);
    }
    program.setUniform2f("pictureScale", static_cast<float>(sourceW_ / spanW), static_cast<float>(sourceH_ / spanH));
    program.setUniform2f("pictureOffset", static_cast<float>(across.pad / spanW), static_cast<float>(down.pad / spanH));
    drawTexturedQuad(levels_[fine].getTexture().getTextureId(), 0.0f, 0.0f, target.getWidth(), target.getHeight());
    program.end();
    target.end();
}

}  // namespace kit::gl
