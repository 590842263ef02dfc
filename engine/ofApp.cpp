#include "engine/ofApp.h"

bool fullScreenKeyRequest = false;

ofApp::ofApp() = default;
ofApp::~ofApp() = default;

void ofApp::setup() {
    ofSetFrameRate(30);
    ofBackground(0, 255);
    ofHideCursor();
}

void ofApp::update() {
    if (fullScreenKeyRequest) {
        ofToggleFullscreen();
        fullScreenKeyRequest = false;
    }
    if (gui->fullScreenToggleRequest) ofToggleFullscreen();
    if (gui->appWindowReshapeRequest) {
        ofSetWindowShape(gui->appWidth, gui->appHeight);
        ofSetWindowPosition(gui->appXPosition, gui->appYPosition);
    }
}

void ofApp::draw() {}

void ofApp::keyPressed(int key) {
    if (key == 'f') fullScreenKeyRequest = !fullScreenKeyRequest;
}
