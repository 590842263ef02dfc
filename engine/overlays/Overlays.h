#pragma once
// The four animated figures drawn over blocks 1 and 2: hypercube, dancing
// line, septagram and lissajous ball. They are plain kit drawing (lines and
// filled circles in the kit's current colour) and are drawn into the block's
// framebuffer, so they feed the feedback rings when no camera does.
//
// How the engine uses them (ofApp members declared in engine/ofApp.h, defined
// in engine/overlays/OfAppOverlays.cpp):
//   - ofApp::setup, after the framebuffers and the pass-3 geometry texture are
//     allocated and before the resolution presets:  setupOverlays();
//   - pass 1, after shader1.end() and before block1Fbo.end():
//         drawBlock1Overlays(block1Fbo.getWidth(), block1Fbo.getHeight());
//   - pass 2, after shader2.end() and before block2Fbo.end():
//         drawBlock2Overlays(block2Fbo.getWidth(), block2Fbo.getHeight());
//
// The state is shared by both blocks: a figure switched on in both is stepped
// twice per frame and the blocks show consecutive steps. Each figure leaves
// the kit's current colour at the last colour it set, and nothing restores it:
// the output and the ring copies are tinted by it on purpose.
//
// Sizes follow the output window (ofGetWidth/ofGetHeight, read on every call),
// not the framebuffer; only the star paths keep the window height they were
// built with.
#include <array>

#include <glm/vec2.hpp>

class GuiApp;

class Overlays {
public:
    // Fills the heptagon and both star paths with the radius taken from the
    // output window height, and puts both dots at the start of their paths.
    void buildStarPaths(float windowHeight);

    // Each call advances the figure by one step and draws it once (the
    // hypercube three times).
    void drawDancingLine();
    void drawHypercube(float size, float thetaRate, float phiRate);
    void drawSeptagram();
    void drawLissajousBall();

    // The switched-on figures of block 1 or 2 in their fixed order (dancing
    // line, septagram, lissajous ball, hypercube), each about the centre of a
    // framebuffer of the given size. Any other block number draws nothing.
    void drawBlock(int block, const GuiApp& gui, float fboWidth, float fboHeight);

    // ---- dancing line
    float lineAngleZ = 0.0f, lineAngleY = 0.0f, lineAngleX = 0.0f;

    // ---- hypercube
    float hypercubeTheta = 0.0f, hypercubePhi = 0.0f;
    float hypercubeHue = 0.0f;

    // ---- septagram
    std::array<glm::vec2, 7> heptagonPoints{};
    std::array<glm::vec2, 8> starPathA{};
    std::array<glm::vec2, 7> starPathB{};
    glm::vec2 dotAPosition{0.0f, 0.0f}, dotBPosition{0.0f, 0.0f};
    float dotAProgress = 0.0f, dotBProgress = 0.0f;
    int dotATarget = 0, dotBTarget = 0;
    std::array<float, 4> septagramPhase{0.0f, 0.0f, 0.0f, 0.0f};

    // ---- lissajous ball
    std::array<float, 3> ballPhase{0.0f, 0.0f, 0.0f};
    std::array<float, 3> ballPhaseRate{0.07f, 0.08f, 0.05f};
    std::array<float, 3> ballAmplitude{0.0f, 0.0f, 0.0f};
    std::array<float, 3> ballGrowth{0.75f, 0.55f, 0.65f};

    static constexpr float kDotASpeed = 0.002f;
    static constexpr float kDotBSpeed = 0.00125f;
    static constexpr float kArrivalDistance = 0.125f;
    static constexpr std::array<double, 3> kSeptagramPhaseRates{0.021257, 0.083713, 0.00612374};

private:
    void stepDot(glm::vec2& position, float& progress, int& target, const glm::vec2* path, int pathLength,
                 float speed, float hue, float saturation, int diameter);
};
