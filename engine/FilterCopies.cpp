// Smooth averages for blur and sharpen. Each filter of the three programs
// mixes the picture with an average of it made from a coarse copy
// (kit/gl/MipCopy.h) at the spread its radius asks for: a smooth average at
// any radius for one read a pixel.
//
// A pass draws with the uniforms and textures of the previous frame, so the
// average is made from what the draw is about to sample (the texture bound
// on the filter's unit, or the geometry), at the spread worked out from the
// uniform values the bound program holds, only when those switch the filter
// on (a weight, blur minus sharpen, that is not 0) and the program has the
// filter at all. A filter whose layer is not mixed in, or whose blur and
// sharpen are at rest or cancel (its average stage is outside the key of
// the frame whose uniforms the draw runs with), changes nothing in the
// picture and makes no average, even while the full program draws. Units
// 10 to 15 are free in every pass; each pass binds its own averages right
// before it draws, so filters that read the same picture at the same spread
// share one. A filter at rest has a black stand-in of its average's kind on
// its unit (MipCopy::standIn); so has a filter on whose copy cannot be
// allocated, which draws as if its blur and sharpen were at rest until its
// copy is made (the copies are tried again about once a second). A program
// reads the stand-in at the price of an average, so a variant leaves the
// read out while blur and sharpen are at rest or cancel for sure (the
// _AVERAGE stages); the full program still reads it, and so does a variant
// whose blur and sharpen cancel while a macro may move them apart. With the
// pass's uniforms each average or stand-in is also set as its sampler's
// texture, so that a variant's first draw on the program worker meets the
// same kind of texture on those units as the frames will.
#include "engine/FilterCopies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>

#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/saturating.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/TextureUnits.h"

namespace {

struct FilterSite {
    int pass;
    const char* prefix;
    const char* average;  // the sampler of the average
    const char* blurAmount;
    const char* sharpenAmount;
    int unit;             // the average's unit
    int sourceUnit;       // the unit of the filtered texture; -1: the geometry
    const char* stage;    // the stage of its average's read in its program (StageTable)
    // Its picture may be a capture input, of the input's own size; else it
    // is always of the processing size.
    bool readsAnInput;
};

// A site's uniforms and sampler are named after its prefix P.
#define SITE(PASS, P, UNIT, SOURCE_UNIT, STAGE, READS_AN_INPUT) \
    FilterSite { PASS, #P, #P "Average", #P "BlurAmount", #P "SharpenAmount", UNIT, SOURCE_UNIT, STAGE, READS_AN_INPUT }

constexpr FilterSite kSites[ofApp::kFilterSites] = {
    SITE(0, ch1, 10, 2, "NO_CH1_AVERAGE", true),
    SITE(0, ch2, 11, 3, "NO_CH2_AVERAGE", true),
    SITE(0, fb1, 12, -1, "NO_FB1_AVERAGE", false),
    SITE(1, block2Input, 10, 6, "NO_INPUT_AVERAGE", true),
    SITE(1, fb2, 11, -1, "NO_FB2_AVERAGE", false),
    SITE(2, block1, 10, 9, "NO_BLOCK1_AVERAGE", false),
    SITE(2, block2, 11, 8, "NO_BLOCK2_AVERAGE", false),
};

#undef SITE

// The bit of each site's average stage in its program's keys. A name the
// stage table does not have stops the program (stageBit): with no bit, the
// filter would never make an average.
StageMask filterStageBit(int site) {
    static const auto bits = [] {
        std::array<StageMask, ofApp::kFilterSites> found{};
        for (int i = 0; i < ofApp::kFilterSites; ++i) found[i] = stageBit(kSites[i].pass, kSites[i].stage);
        return found;
    }();
    return bits[static_cast<std::size_t>(site)];
}

// `prefix` + `name` as the program holds it, or `fallback` when the program
// does not read it.
float uniformOf(GLuint program, std::string_view prefix, const char* name, float fallback) {
    char full[64];
    std::snprintf(full, sizeof full, "%.*s%s", static_cast<int>(prefix.size()), prefix.data(), name);
    const GLint location = glGetUniformLocation(program, full);
    if (location < 0) return fallback;
    float v = fallback;
    glGetUniformfv(program, location, &v);
    return v;
}

float finite(float x) {
    return std::fabs(x) <= 1.0e30f ? x : 0.0f;
}

}  // namespace

// The radius the programs' filterRadius works out from the same uniforms,
// in pixels of the filtered picture, and the average's spread for it.
float coarseSpreadOf(GLuint program, std::string_view prefix) {
    if (program == 0) return -1.0f;
    char sampler[64];
    std::snprintf(sampler, sizeof sampler, "%.*sAverage", static_cast<int>(prefix.size()), prefix.data());
    if (glGetUniformLocation(program, sampler) < 0) return -1.0f;
    const float b = std::clamp(finite(uniformOf(program, prefix, "BlurAmount", 0.0f)), -16.0f, 16.0f);
    const float s = std::clamp(finite(uniformOf(program, prefix, "SharpenAmount", 0.0f)), -16.0f, 16.0f);
    if (b - s == 0.0f) return -1.0f;
    const float rb = std::clamp(std::fabs(finite(uniformOf(program, prefix, "BlurRadius", 1.0f))), 0.0f, 128.0f);
    const float rs = std::clamp(std::fabs(finite(uniformOf(program, prefix, "SharpenRadius", 1.0f))), 0.0f, 128.0f);
    const float w = std::fabs(b) + std::fabs(s);
    const float radius = w > 0.0f ? (std::fabs(b) * rb + std::fabs(s) * rs) / w : rb;
    const float scale = std::min(std::fabs(finite(uniformOf(program, prefix, "Scaler", 1.0f))), 1.0e4f);
    return kit::gl::MipCopy::spreadFor(radius * scale);
}

// A filter keeps its copy at the size of the picture it reads, at rest too.
// An input filter (channels 1 and 2, block 2's input) reads input 1, input 2
// or a picture of the processing size as the performer switches its source,
// with no room check between: it counts at the largest of them.
std::uint64_t ofApp::filterCopiesBytes(int width, int height, std::span<const glm::ivec2> inputSizes) {
    const std::uint64_t atProcessingSize = kit::gl::MipCopy::bytesFor(width, height);
    std::uint64_t atAnInputsSize = atProcessingSize;
    for (const glm::ivec2& input : inputSizes)
        atAnInputsSize = std::max(atAnInputsSize, kit::gl::MipCopy::bytesFor(input.x, input.y));
    std::uint64_t bytes = 0;
    for (const FilterSite& site : kSites)
        bytes = kit::saturatingAdd(bytes, site.readsAnInput ? atAnInputsSize : atProcessingSize);
    return bytes;
}

void ofApp::makeFilterCopies(PassProgram& program, int pass, const ofTexture& geometry) {
    // A copy serves every later filter of the frame that reads the same
    // picture, until the picture is drawn again: the rings and inputs at
    // the end of the frame, a block in its own pass.
    const bool newFrame = pass == 0 || filterCopyFrame != delayFrameIndex;
    filterCopyFrame = delayFrameIndex;
    const GLuint drawnSince = pass == 1   ? block1Fbo.getTexture().getTextureId()
                              : pass == 2 ? block2Fbo.getTexture().getTextureId()
                                          : 0;
    for (GLuint& source : filterCopySources)
        if (newFrame || source == drawnSince) source = 0;

    const GLuint bound = kit::gl::activeProgram();
    // A filter whose average stage is outside the key of the uniforms the
    // draw runs with changes nothing in the picture (its layer is not mixed
    // in, or its blur and sharpen are at rest or cancel): it needs no
    // average, even when the full program draws, as it does while a variant
    // is being built.
    const StageMask drawn = program.uniformsKey();
    for (int i = 0; i < kFilterSites; ++i) {
        const FilterSite& site = kSites[i];
        if (site.pass != pass) continue;
        int w = 0;
        int h = 0;
        GLuint source = 0;
        if (site.sourceUnit < 0) {
            source = geometry.getTextureId();
            w = static_cast<int>(geometry.getWidth());
            h = static_cast<int>(geometry.getHeight());
        } else {
            source = kit::gl::textureOnUnit(site.sourceUnit, w, h);
            // An input with no picture yet is the kit's black texture, whose
            // average is black, as the stand-in is: nothing to make.
            if (source == kit::gl::blackTexture()) source = 0;
        }
        // A unit with no picture yet takes the processing size's kind.
        if (source == 0) {
            w = static_cast<int>(processingWidth);
            h = static_cast<int>(processingHeight);
        }
        // Every picture a filter may read has its copy's programs ready
        // before the filter turns on: the frame that first shows a picture
        // of a new kind (the first frames, a new size, a new input) makes
        // them, never the frame that turns blur on.
        kit::gl::MipCopy::prepareFor(source, w, h);
        const bool inThePicture = (drawn & filterStageBit(i)) != 0;
        const float spread = source != 0 && inThePicture ? coarseSpreadOf(bound, site.prefix) : -1.0f;
        int made = -1;
        if (spread >= 0.0f) {
            for (int j = 0; j < kFilterSites; ++j)
                if (filterCopySources[j] == source && filterCopySpreads[j] == spread) made = j;
            if (made < 0 && filterCopies[i].update(source, w, h, spread)) {
                filterCopySources[i] = source;
                filterCopySpreads[i] = spread;
                made = i;
            }
        }
        // A filter on whose average cannot be made (its copy could not be
        // allocated) would mix its picture with the stand-in's black: this
        // draw runs with its blur and sharpen at rest instead. The pass sets
        // their values again after the draw, for the next one.
        if (spread >= 0.0f && made < 0) {
            program.setUniform1fForThisDraw(site.blurAmount, 0.0f);
            program.setUniform1fForThisDraw(site.sharpenAmount, 0.0f);
        }
        // A filter at rest keeps its copy allocated for its picture, so that
        // the frame that turns it on allocates nothing either.
        if (made < 0 && source != 0) filterCopies[i].reserve(w, h);
        // With no average, the unit holds a stand-in of the average's kind,
        // so the program draws with one kind of texture there, filter on or
        // off, and its machine code is not made again when the filter turns
        // on.
        filterCopyBound[i] = made >= 0 ? &filterCopies[made].average() : &kit::gl::MipCopy::standIn(w, h);
        kit::gl::bindOnUnit(filterCopyBound[i]->getTextureId(), site.unit);
    }
}

void ofApp::tryFailedAllocationsAgain() {
    framesSinceAllocationRetry = 0;
    kit::gl::MipCopy::tryFailedAllocationsAgain();
}

void ofApp::setFilterCopyUniforms(PassProgram& program, int pass) {
    for (int i = 0; i < kFilterSites; ++i) {
        const FilterSite& site = kSites[i];
        if (site.pass != pass) continue;
        // makeFilterCopies set it earlier in the same pass.
        program.setUniformTexture(site.average, *filterCopyBound[i], site.unit);
    }
}
