// Block framebuffers, the rings' allocation, and the end-of-frame ring write
// and clears.
#include <GL/glew.h>

#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"

namespace {

// An unallocated framebuffer is skipped: its begin does nothing, so the
// clear and the copy would reach whatever is bound, the window among them.
void clearToBlack(ofFbo& fbo) {
    if (!fbo.isAllocated()) return;
    fbo.begin();
    ofClear(0, 0, 0, 255);
    fbo.end();
}

void clearRing(DelayRing& ring) {
    for (ofFbo& fbo : ring) clearToBlack(fbo);
}

// Plain texture draws: the copies take the lasting drawing colour too.
void copyInto(ofFbo& target, const ofFbo& picture) {
    if (!target.isAllocated()) return;
    target.begin();
    picture.draw(0, 0);
    target.end();
}

}  // namespace

bool ofApp::allocateFramebuffers(float width, float height) {
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (reallocateFramebuffers(w, h)) return true;
    kit::consoleLine(notAllocatedAt(kFramebuffers, w, h) + kNoSizeInForce);
    return false;
}

std::string ofApp::notAllocatedAt(const char* what, int w, int h) {
    return std::string(what) + " could not be allocated at " + std::to_string(w) + " x " + std::to_string(h);
}

const char* ofApp::allocateProcessingSize(int w, int h) {
    // Released first, as the framebuffers are: the room check counted it as
    // free.
    block3GeometryTexture.clear();
    if (!reallocateFramebuffers(w, h)) return kFramebuffers;
    block3GeometryTexture.allocate(w, h, GL_RGBA);
    if (block3GeometryTexture.isAllocated()) return nullptr;
    // Block 3 would draw nothing at this size, and stay black until the
    // next one.
    releaseFramebuffers();
    return kGeometryTexture;
}

bool ofApp::reallocateFramebuffers(int w, int h) {
    // One failure (the GPU out of memory, a size past its limit) ends the
    // attempt: the remaining 240-odd allocations would fail the same way,
    // slowly and with a report each. Everything is released instead, so no
    // pass mixes framebuffers of two sizes.
    // The filters' averages go first: the room check counted them as free,
    // and the next frame that blurs makes them again at the size it reads.
    // With memory released and taken, what could not be allocated before
    // (a copy, its programs' first draws, a stand-in) is tried again.
    for (kit::gl::MipCopy& copy : filterCopies) copy.clear();
    tryFailedAllocationsAgain();
    for (GLuint& source : filterCopySources) source = 0;
    auto allocateOne = [&](ofFbo& fbo) {
        fbo.allocate(w, h, GL_RGBA, 0);
        if (!fbo.isAllocated()) return false;
        clearToBlack(fbo);
        return true;
    };
    bool ok = allocateOne(block1Fbo) && allocateOne(block2Fbo) && allocateOne(block3Fbo);
    for (size_t i = 0; ok && i < static_cast<size_t>(kDelayRingSize); ++i)
        ok = allocateOne(fb1DelayRing[i]) && allocateOne(fb2DelayRing[i]);
    if (ok) return true;
    releaseFramebuffers();
    return false;
}

void ofApp::releaseFramebuffers() {
    for (ofFbo* fbo : {&block1Fbo, &block2Fbo, &block3Fbo}) fbo->clear();
    for (DelayRing* ring : {&fb1DelayRing, &fb2DelayRing})
        for (ofFbo& fbo : *ring) fbo.clear();
}

// The passes draw before they bind their inputs, so the first draw after a
// reallocation would sample what the units held in the frame before: the
// released textures, which GL unbinds on deletion, so black. Giving each
// unit the new texture of the framebuffer it held keeps the one-frame lag of
// every input (the same ring slot, the same block) and shows the picture in
// that first draw. Unit 0 is bound by each draw itself, and from unit 10 on
// the filters' averages are bound right before each draw. Framebuffers are
// matched by object, not by GL name: a name may come back for another one.
ofApp::UnitTextures ofApp::processingSizeTexturesOnUnits() const {
    UnitTextures held{};
    if (!kit::gl::haveContext()) return held;
    std::vector<const ofTexture*> textures{&block1Fbo.getTexture(), &block2Fbo.getTexture(), &block3Fbo.getTexture(),
                                           &block3GeometryTexture};
    for (const DelayRing* ring : {&fb1DelayRing, &fb2DelayRing})
        for (const ofFbo& fbo : *ring) textures.push_back(&fbo.getTexture());
    for (int unit = 1; unit < kPassInputUnits; ++unit) {
        GLint bound = 0;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (bound == 0) continue;
        for (const ofTexture* texture : textures)
            if (texture->getTextureId() == static_cast<GLuint>(bound)) held[static_cast<size_t>(unit)] = texture;
    }
    glActiveTexture(GL_TEXTURE0);
    return held;
}

void ofApp::bindAgainOnUnits(const UnitTextures& held) {
    if (!kit::gl::haveContext()) return;
    for (int unit = 1; unit < kPassInputUnits; ++unit) {
        const ofTexture* texture = held[static_cast<size_t>(unit)];
        if (texture == nullptr || !texture->isAllocated()) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, texture->getTextureId());
    }
    glActiveTexture(GL_TEXTURE0);
}

void ofApp::giveBackReleasedMemory() {
    // The renderer frees released textures once the work that used them is
    // done.
    if (kit::gl::haveContext()) glFinish();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void ofApp::storeFramesInRings() {
    const auto w = static_cast<size_t>(delayslots::writeSlot(delayFrameIndex));
    copyInto(fb1DelayRing[w], block1Fbo);
    copyInto(fb2DelayRing[w], block2Fbo);

    delayFrameIndex = (delayFrameIndex + 1) % kDelayRingSize;

    clearToBlack(block1Fbo);
    clearToBlack(block2Fbo);
    if (gui->clearFb1DelayRequest) clearRing(fb1DelayRing);
    if (gui->clearFb2DelayRequest) clearRing(fb2DelayRing);
}
