#pragma once
// An output application on the shared hidden window, with probe programs in
// place of the real shaders, at a small processing size. Inputs are off
// unless a test installs the solid-colour capture backend.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "GlTestWindow.h"
#include "app/GuiApp.h"
#include "engine/DelayRings.h"
#include "engine/ofApp.h"
#include "engine/variants/StageTable.h"
#include "kit/video/ofVideoGrabber.h"
#include "tests/support/TestSupport.h"

namespace enginetest {

// Pass 1 probe. Mode from ch1GeoOverflow:
//   0: (fb1MixAmount / 2, geometry.r, fb1TemporalFilter.r) - the frame marker
//   1: ch1Tex at the centre     2: ch2Tex at the centre
//   3: (ch1Dim / 255, ch1Scaler / 4 + ch1Crib.y / 255)
extern const char* kProbe1Frag;
// Pass 2 probe. Mode from block2InputGeoOverflow:
//   0: (fb2MixAmount / 2, geometry.r, fb2TemporalFilter.r)
//   1: block2InputTex at the centre
//   2: (block2InputDim / 255, block2InputScaler / 4)
extern const char* kProbe2Frag;
// Pass 3 probe: (block1Output.r, block2Output.r, center.x / 255).
extern const char* kProbe3Frag;

// Two read-backs of the same size compared: bytes more than one 8-bit step
// apart, and colour bytes of `reference` above `litAbove` (so a comparison of
// two black pictures shows).
struct PixelComparison {
    int differing = 0;
    int lit = 0;
};
PixelComparison compareWithinOneStep(const std::vector<unsigned char>& picture,
                                     const std::vector<unsigned char>& reference, int litAbove);

// A capture backend whose device 0 shows solid red (32 x 24) and device 1
// solid green (16 x 16).
void installSolidCaptureBackend();
void removeCaptureBackend();

// Turns one stage on in the simplest way its table row allows: its first
// switch, or else its first control knob at 0.25.
void switchStageOn(GuiApp& gui, const Stage& stage);

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new engine in `app` on the same control state, set up as SetUp sets
    // up the first (the caller releases the one before).
    void startEngine();
    // The window as the kit's loop hands it to a frame: current, cleared,
    // with the screen set up.
    void clearWindow();
    // One frame as the kit's loop serves it: update, then draw.
    void frame();
    // An update that applies a processing-size request for x x y.
    void requestProcessingSize(int x, int y);
    // Frames until `done` holds (after at least five), for at most 30 s:
    // program variants are built on the engine's worker thread.
    template <typename Done>
    bool framesUntil(Done done) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;; ++i) {
            frame();
            if (i >= 5 && done()) return true;
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
        }
    }
    // Installs the solid-colour backend and opens input 1 on its red device
    // and input 2 on its green one, through one update.
    void openSolidInputs();
    // The frame just drawn, as stored in the feedback-1 or -2 ring.
    std::vector<unsigned char> lastStored(int ring) const;
    Rgba lastStoredCentre(int ring) const;
    Rgba centreOf(const ofFbo& fbo) const;
    std::vector<unsigned char> read(const ofFbo& fbo) const;
    bool allBlack(const ofFbo& fbo) const;

    // Pass p (0, 1, 2 for passes 1 to 3): its program, the block it draws
    // into, and one draw of it.
    PassProgram& passProgram(int p) const;
    const ofFbo& passBlock(int p) const;
    void renderPass(int p);
    // Pass p drawn once more by the variant its key chose, then by the full
    // program, with the same uniforms and inputs: the two pictures.
    struct VariantAndFull {
        std::vector<unsigned char> variant, full;
    };
    VariantAndFull drawVariantThenFull(int p);

    // The repository's three programs instead of the probes.
    bool realShaders = false;
    // SetUp ends by opening the solid-colour inputs (openSolidInputs).
    bool solidInputs = false;
    int width = 64, height = 36;
    std::unique_ptr<testsupport::TempDataRoot> root;
    std::shared_ptr<GuiApp> gui;
    std::shared_ptr<ofApp> app;
};

}  // namespace enginetest
