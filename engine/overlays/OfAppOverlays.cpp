// The engine's side of the overlays: the figures read the control state
// through `gui` and draw about the centre of the block framebuffer in use.
#include "engine/ofApp.h"
#include "kit/core/app.h"

void ofApp::setupOverlays() { overlays.buildStarPaths(static_cast<float>(ofGetHeight())); }

void ofApp::drawDancingLine() { overlays.drawDancingLine(); }

void ofApp::drawHypercube() {
    if (!gui) return;
    overlays.drawHypercube(gui->hypercubeSize, gui->hypercubeThetaRate, gui->hypercubePhiRate);
}

void ofApp::drawSeptagram() { overlays.drawSeptagram(); }

void ofApp::drawLissajousBall() { overlays.drawLissajousBall(); }

void ofApp::drawBlock1Overlays(float fboWidth, float fboHeight) {
    if (gui) overlays.drawBlock(1, *gui, fboWidth, fboHeight);
}

void ofApp::drawBlock2Overlays(float fboWidth, float fboHeight) {
    if (gui) overlays.drawBlock(2, *gui, fboWidth, fboHeight);
}
