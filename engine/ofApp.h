#pragma once
// ofApp: the output window's application, the video engine. It reads the
// control state through `gui` every frame and never writes it.
#include <memory>

#include "app/GuiApp.h"
#include "engine/eval/ParameterEvaluation.h"
#include "engine/overlays/Overlays.h"
#include "kit/core/app.h"

// Flipped by the 'f' key, consumed by the next update.
extern bool fullScreenKeyRequest;

class ofApp : public ofBaseApp {
public:
    ofApp();
    ~ofApp() override;

    void setup() override;
    void update() override;
    void draw() override;
    void keyPressed(int key) override;

    std::shared_ptr<GuiApp> gui;

    // ---- capture inputs (engine/capture/) --------------------------------

    // ---- parameter evaluation and oscillators (engine/eval/) -------------
    // Range constants, oscillator phases and the three passes' uniform tables.
    ParameterEvaluation evaluation;
    // Once per update, before draw: every oscillator moves on by one frame.
    void advanceLfoPhases();

    // ---- geometric overlays (engine/overlays/) ---------------------------
    // Animation state of the four figures, shared by blocks 1 and 2.
    Overlays overlays;
    // setup: builds the star paths from the output window's height.
    void setupOverlays();
    // Each steps its figure once and draws it (engine/overlays/OfAppOverlays.cpp).
    void drawDancingLine();
    void drawHypercube();
    void drawSeptagram();
    void drawLissajousBall();
    // Passes 1 and 2: after the program ends, before the block framebuffer ends.
    void drawBlock1Overlays(float fboWidth, float fboHeight);
    void drawBlock2Overlays(float fboWidth, float fboHeight);

    // ---- framebuffers, delay rings, passes and layouts (engine/) ---------
};
