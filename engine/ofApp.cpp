#include "engine/ofApp.h"

#include <GL/glew.h>

#include <string>

#include "engine/DelayRings.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/Program.h"

bool fullScreenKeyRequest = false;

ofApp::ofApp() = default;
ofApp::~ofApp() = default;

void ofApp::setup() {
    ofSetFrameRate(30);
    ofBackground(0, 255);
    ofHideCursor();
    allocateFramebuffers(processingWidth, processingHeight);
    block3GeometryTexture.allocate(static_cast<int>(processingWidth), static_cast<int>(processingHeight), GL_RGBA);
    setupOverlays();
    fillResolutionPresets();
    shader1.load("shadersGL3/shader1");
    shader2.load("shadersGL3/shader2");
    shader3.load("shadersGL3/shader3");
    kit::gl::allowParallelCompile();
}

void ofApp::updateVariantKeys() {
    macroTargets.collect(*gui);
    for (int p = 0; p < kProgramCount; ++p) variantKeys[p] = variantKey(p, *gui, macroTargets);
}

void ofApp::update() {
    if (fullScreenKeyRequest) {
        ofToggleFullscreen();
        fullScreenKeyRequest = false;
    }
    if (gui->fullScreenToggleRequest) ofToggleFullscreen();
    advanceLfoPhases();
    if (gui->appWindowReshapeRequest) {
        ofSetWindowShape(gui->appWidth, gui->appHeight);
        ofSetWindowPosition(gui->appXPosition, gui->appYPosition);
    }
    updateInputChangeRequests();
    if (gui->processingSizeChangeRequest) applyProcessingSizeRequest();
    updateGrabbers();
}

void ofApp::applyProcessingSizeRequest() {
    const int xRes = gui->processingXRes;
    const int yRes = gui->processingYRes;
    // A size the framebuffers cannot take would leave the engine with no
    // picture at all: keep the one it has.
    const int limit = kit::gl::maxTextureSize();
    if (xRes <= 0 || yRes <= 0 || (limit > 0 && (xRes > limit || yRes > limit))) {
        kit::consoleLine("processing resolution " + std::to_string(xRes) + " x " + std::to_string(yRes) +
                         " refused: width and height must be from 1 to " + std::to_string(limit > 0 ? limit : 16384) +
                         "; keeping " + std::to_string(static_cast<int>(processingWidth)) + " x " +
                         std::to_string(static_cast<int>(processingHeight)));
        return;
    }
    kit::consoleLine("B E G I N changing Processing Resolution");
    processingWidth = static_cast<float>(xRes);
    processingHeight = static_cast<float>(yRes);
    kit::consoleLine("reallocating the framebuffers");
    allocateFramebuffers(processingWidth, processingHeight);
    refitInputsToProcessingSize();
    kit::consoleLine("F I N I S H E D changing processing resolution");
    block3GeometryTexture.clear();
    block3GeometryTexture.allocate(static_cast<int>(processingWidth), static_cast<int>(processingHeight), GL_RGBA);
    evaluation.rewriteSizeRanges(processingWidth, processingHeight);
}

void ofApp::draw() {
    evaluation.evaluate(*gui);
    updateVariantKeys();
    renderPass1();
    renderPass2();
    renderPass3();
    drawOutputLayout();
    storeFramesInRings();
    kit::gl::reportErrors("the output window's draw");
}

void ofApp::keyPressed(int key) {
    if (key == 'f') fullScreenKeyRequest = !fullScreenKeyRequest;
}
