// The output window: one block fitted to the window's height and centred, or
// the three blocks tiled. Plain texture draws, so the lasting drawing colour
// tints what is shown.
#include "engine/ofApp.h"

void ofApp::drawFboFitted(const ofFbo& fbo, glm::vec2 box) { drawFboFittedAt(fbo, box, 0, 0); }

void ofApp::drawFboFittedAt(const ofFbo& fbo, glm::vec2 box, int xOffset, int yOffset) {
    if (!fbo.isAllocated()) return;
    // Always the box's full height; a picture wider than the box overhangs it
    // equally on both sides.
    const float r = fbo.getWidth() / fbo.getHeight();
    const float drawnWidth = box.y * r;
    const float x = (box.x - drawnWidth) * 0.5f + static_cast<float>(xOffset);
    fbo.draw(x, static_cast<float>(yOffset), drawnWidth, box.y);
}

void ofApp::drawOutputLayout() {
    switch (gui->drawSelection) {
        case 0: drawFboFitted(block1Fbo, {static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight())}); break;
        case 1: drawFboFitted(block2Fbo, {static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight())}); break;
        case 2: drawFboFitted(block3Fbo, {static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight())}); break;
        case 3: {
            // Block 2 top right, block 1 top left over it, block 3 bottom
            // centre over both; the window size is read for every tile.
            auto halfBox = [] { return glm::vec2(static_cast<float>(ofGetWidth() / 2), static_cast<float>(ofGetHeight() / 2)); };
            drawFboFittedAt(block2Fbo, halfBox(), ofGetWidth() / 2, 0);
            drawFboFittedAt(block1Fbo, halfBox(), 0, 0);
            drawFboFittedAt(block3Fbo, halfBox(), ofGetWidth() / 4, ofGetHeight() / 2);
            break;
        }
        default: break;  // only the window's background
    }
}
