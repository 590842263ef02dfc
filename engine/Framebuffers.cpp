// Block framebuffers, the rings' allocation, and the end-of-frame ring write
// and clears.
#include <GL/glew.h>

#include "engine/DelayRings.h"
#include "engine/ofApp.h"

namespace {

void clearToBlack(ofFbo& fbo) {
    fbo.begin();
    ofClear(0, 0, 0, 255);
    fbo.end();
}

void clearRing(DelayRing& ring) {
    for (ofFbo& fbo : ring) clearToBlack(fbo);
}

}  // namespace

void ofApp::allocateFramebuffers(float width, float height) {
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    for (ofFbo* fbo : {&block1Fbo, &block2Fbo, &block3Fbo}) {
        fbo->allocate(w, h, GL_RGBA, 0);
        clearToBlack(*fbo);
    }
    for (int i = 0; i < kDelayRingSize; ++i) {
        const auto slot = static_cast<size_t>(i);
        fb1DelayRing[slot].allocate(w, h, GL_RGBA, 0);
        clearToBlack(fb1DelayRing[slot]);
        fb2DelayRing[slot].allocate(w, h, GL_RGBA, 0);
        clearToBlack(fb2DelayRing[slot]);
    }
}

void ofApp::storeFramesInRings() {
    const auto w = static_cast<size_t>(delayslots::writeSlot(delayFrameIndex));
    // Plain texture draws: the copies take the lasting drawing colour too.
    fb1DelayRing[w].begin();
    block1Fbo.draw(0, 0);
    fb1DelayRing[w].end();
    fb2DelayRing[w].begin();
    block2Fbo.draw(0, 0);
    fb2DelayRing[w].end();

    delayFrameIndex = (delayFrameIndex + 1) % kDelayRingSize;

    clearToBlack(block1Fbo);
    clearToBlack(block2Fbo);
    if (gui->clearFb1DelayRequest) clearRing(fb1DelayRing);
    if (gui->clearFb2DelayRequest) clearRing(fb2DelayRing);
}
