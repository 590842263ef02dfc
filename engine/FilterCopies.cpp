// Coarse copies for blur and sharpen. Each filter of the three programs
// averages over a copy of the picture it filters that carries every coarser
// level (kit/gl/MipCopy.h), read at the level its radius asks for: a smooth
// average at any radius for a few reads a pixel.
//
// A pass draws with the uniforms and textures of the previous frame, so the
// copy is made from what the draw is about to sample (the texture bound on
// the filter's unit, or the geometry) and only when the uniforms the
// program last received switch that filter on and the program bound for the
// draw has the filter at all. Units 10 and up are free in every pass; each
// pass binds its own copies right before it draws, so the passes share them.
// With the pass's uniforms each copy is also set as its sampler's texture,
// so that a variant's first draw on the program worker meets the same kind
// of texture on that unit as the frames will.
#include <cstring>

#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/gl/GlContext.h"

namespace {

struct FilterSite {
    int pass;
    const char* sampler;  // the program's coarse sampler
    int unit;             // where the copy is bound
    int sourceUnit;       // the unit of the filtered texture; -1: the geometry
    const char* blur;     // the amounts that switch the filter on
    const char* sharpen;
};

constexpr FilterSite kSites[ofApp::kFilterSites] = {
    {0, "ch1Coarse", 10, 2, "ch1BlurAmount", "ch1SharpenAmount"},
    {0, "ch2Coarse", 11, 3, "ch2BlurAmount", "ch2SharpenAmount"},
    {0, "fb1Coarse", 12, -1, "fb1BlurAmount", "fb1SharpenAmount"},
    {1, "block2InputCoarse", 10, 6, "block2InputBlurAmount", "block2InputSharpenAmount"},
    {1, "fb2Coarse", 11, -1, "fb2BlurAmount", "fb2SharpenAmount"},
    {2, "block1Coarse", 10, 9, "block1BlurAmount", "block1SharpenAmount"},
    {2, "block2Coarse", 11, 8, "block2BlurAmount", "block2SharpenAmount"},
};

float amountIn(std::span<const UniformValue> table, const char* name) {
    for (const UniformValue& u : table)
        if (std::strcmp(u.name, name) == 0) return u.v[0];
    return 0.0f;
}

}  // namespace

void ofApp::makeFilterCopies(int pass, const ofTexture& geometry) {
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

    const GLuint program = kit::gl::activeProgram();
    for (int i = 0; i < kFilterSites; ++i) {
        const FilterSite& site = kSites[i];
        if (site.pass != pass || !filterCopyWanted[i] || program == 0) continue;
        if (glGetUniformLocation(program, site.sampler) < 0) continue;  // a variant without the filter
        int w = 0;
        int h = 0;
        GLuint source = 0;
        if (site.sourceUnit < 0) {
            source = geometry.getTextureId();
            w = static_cast<int>(geometry.getWidth());
            h = static_cast<int>(geometry.getHeight());
        } else {
            source = kit::gl::textureOnUnit(site.sourceUnit, w, h);
        }
        if (source == 0) continue;
        int made = -1;
        for (int j = 0; j < kFilterSites; ++j)
            if (filterCopySources[j] == source) made = j;
        if (made >= 0) {
            GLint active = 0;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(site.unit));
            glBindTexture(GL_TEXTURE_2D, filterCopies[made].id());
            glActiveTexture(static_cast<GLenum>(active));
        } else if (filterCopies[i].update(source, w, h, site.unit)) {
            filterCopySources[i] = source;
        }
    }
}

void ofApp::setFilterCopyUniforms(PassProgram& program, int pass) {
    const std::span<const UniformValue> table = evaluation.passTable(pass);
    for (int i = 0; i < kFilterSites; ++i) {
        const FilterSite& site = kSites[i];
        if (site.pass != pass) continue;
        program.setUniformTexture(site.sampler, filterCopies[i].texture(), site.unit);
        filterCopyWanted[i] = amountIn(table, site.blur) != 0.0f || amountIn(table, site.sharpen) != 0.0f;
    }
}
