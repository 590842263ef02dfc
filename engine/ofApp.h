#pragma once
// ofApp: the output window's application, the video engine. It reads the
// control state through `gui` every frame and never writes it.
#include <memory>

#include "app/GuiApp.h"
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

    // ---- geometric overlays (engine/overlays/) ---------------------------

    // ---- framebuffers, delay rings, passes and layouts (engine/) ---------
};
