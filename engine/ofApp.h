#pragma once
// ofApp: the output window's application, the video engine. It reads the
// control state through `gui` every frame and never writes it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <glm/vec2.hpp>

#include "app/GuiApp.h"
#include "engine/eval/ParameterEvaluation.h"
#include "engine/overlays/Overlays.h"
#include "engine/variants/PassProgram.h"
#include "engine/variants/StageTable.h"
#include "kit/core/app.h"
#include "kit/video/ofVideoGrabber.h"
#include "kit/gl/MipCopy.h"
#include "kit/gl/ofFbo.h"
#include "kit/gl/ProgramWorker.h"
#include "kit/gl/ofShader.h"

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
    // Capture sizes by resolution index: setup fills 0..6; 7 stands for the
    // input's own custom size; 8..11 stay (0, 0).
    std::array<glm::vec2, 12> resolutionPresets{};
    ofVideoGrabber input1Grabber, input2Grabber;
    // The input fit: capture pixels per processing pixel, and how far the
    // fitted picture overhangs the processing frame on each side.
    glm::vec2 input1Crib{0, 0};
    float input1Scaler = 1.0f;
    glm::vec2 input2Crib{0, 0};
    float input2Scaler = 1.0f;

    void fillResolutionPresets();
    // Closes and reopens input1Grabber or input2Grabber.
    void setupCaptureInput(int deviceId, int resolutionIndex, ofVideoGrabber& grabber);
    // Leaves the outputs as they were when the sizes cannot be compared.
    static void computeInputFit(float inputWidth, float inputHeight, float processingW, float processingH, float& scaler,
                                float& cribX, float& cribY);
    // The capture steps of update, in update's order:
    void updateInputChangeRequests();      // after the window reshape
    void refitInputsToProcessingSize();    // processing-size change, after allocateFramebuffers
    void updateGrabbers();                 // last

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
    // The size of every framebuffer and of the pass-3 geometry texture; it
    // changes only through the processing-size request.
    float processingWidth = 1280.0f;
    float processingHeight = 720.0f;

    ofFbo block1Fbo, block2Fbo, block3Fbo;
    // The full programs, loaded at setup; each pass draws through its
    // PassProgram, which picks the full program or a variant of it.
    ofShader shader1, shader2, shader3;
    // Builds the variants off the frame loop (started by setup, stopped first
    // by the destructor).
    kit::gl::ProgramWorker programWorker;
    PassProgram pass1Program{0, shader1, "shader1", &programWorker};
    PassProgram pass2Program{1, shader2, "shader2", &programWorker};
    PassProgram pass3Program{2, shader3, "shader3", &programWorker};
    // This frame's variant key of each program (engine/variants/).
    MacroTargets macroTargets;
    StageMask variantKeys[kProgramCount] = {fullKey(0), fullKey(1), fullKey(2)};
    // Once per draw, after the evaluation: the stages each program needs.
    void updateVariantKeys();

    // Allocates the three blocks and both rings at width x height (truncated)
    // and clears all of them to opaque black. When one allocation fails it
    // says so on the console and releases them all (false).
    bool allocateFramebuffers(float width, float height);
    // The same without a word: the caller says what happens next.
    bool reallocateFramebuffers(int width, int height);
    // Everything a processing size has: the framebuffers and block 3's
    // geometry texture, without a word. When one of them cannot be
    // allocated, all are released, so that no size is in force with a
    // picture missing, and the answer names what failed for the console
    // line; nullptr when everything was allocated.
    const char* allocateProcessingSize(int width, int height);
    static constexpr const char* kFramebuffers = "the framebuffers";
    static constexpr const char* kGeometryTexture = "the geometry texture of block 3";
    // The three blocks and both rings, so that no pass mixes sizes.
    void releaseFramebuffers();
    // "<what> could not be allocated at <width> x <height>", the start of
    // the console line of a failed allocation.
    static std::string notAllocatedAt(const char* what, int width, int height);
    // Ends the console line of a failed allocation that leaves no size in force.
    static constexpr const char* kNoSizeInForce =
        "; no size is in force, and the output stays black until another processing resolution is chosen";
    // The size the framebuffers have now; 0 x 0 when none is in force (the
    // start-up allocation failed, or a failed change could not bring the old
    // size back). They and the geometry texture are allocated all together
    // or not at all.
    glm::ivec2 sizeInForce() const;
    // Hands the memory of released framebuffers back to the system: with
    // textures in system memory the allocator would otherwise keep it, and
    // the process would stay at its largest size for good.
    static void giveBackReleasedMemory();
    // The processing-size textures the passes' input units hold, by unit
    // (null: none of them), noted before the framebuffers are released so
    // that the units can be given the same framebuffers' new textures.
    static constexpr int kPassInputUnits = 10;
    using UnitTextures = std::array<const ofTexture*, kPassInputUnits>;
    UnitTextures processingSizeTexturesOnUnits() const;
    static void bindAgainOnUnits(const UnitTextures& held);
    // Update step: applies a raised processing-size request. A size whose
    // framebuffers or geometry texture cannot all be allocated gives way to
    // the size in force before, allocated again, if there was one.
    void applyProcessingSizeRequest();
    // The size setup refused, until the end of the first update, whose
    // request for the same size is then refused without a second line.
    glm::ivec2 sizeRefusedAtStartUp{0, 0};
    // Tells the control side (processingSizeInForce) that the size in force,
    // or none, was kept instead of the one asked for.
    void keepSizeInForce();
    // A size the framebuffers cannot take (0 or less, past the GL limit, or
    // more than the renderer's memory holds) is refused with one console
    // line before anything is released or allocated.
    bool processingSizeRefused(int width, int height) const;
    // Bytes a processing size takes: every picture kept at that size (the
    // three blocks, both rings and the pass-3 geometry texture) and the
    // filters' coarse copies, the input filters' at the largest of the
    // processing size and `inputSizes` (saturating, never wraps).
    static std::uint64_t processingSizeBytes(int width, int height, std::span<const glm::ivec2> inputSizes = {});
    // The size of each open capture input (0 x 0: not open).
    std::array<glm::ivec2, 2> openInputSizes() const;
    // Bytes of those pictures allocated now.
    std::uint64_t allocatedProcessingSizeBytes() const;

    // The three passes of draw, in order (engine/Passes.cpp).
    void renderPass1();
    void renderPass2();
    void renderPass3();
    // Step 4 of each pass: every uniform and input texture of its program.
    void setPass1Uniforms();
    void setPass2Uniforms();
    void setPass3Uniforms();
    // Pass 1's channel `which` (1 or 2) from its source table.
    void setChannelSource(PassProgram& program, int which, int source);
    // Blur and sharpen read a smooth average of the picture they filter,
    // made from a coarse copy of it (engine/FilterCopies.cpp). Before a pass
    // draws, through `program`: the averages it reads with the uniforms it
    // holds, bound on the filters' units; a filter at rest draws nothing (it
    // keeps its copy allocated). After the pass's uniforms: the averages as
    // the program's textures.
    static constexpr int kFilterSites = 7;
    kit::gl::MipCopy filterCopies[kFilterSites];
    // What each copy holds this frame: its picture and its spread.
    GLuint filterCopySources[kFilterSites] = {};
    float filterCopySpreads[kFilterSites] = {};
    // What each filter's unit holds for this frame's draw: an average, or a
    // stand-in of its kind.
    const ofTexture* filterCopyBound[kFilterSites] = {};
    int filterCopyFrame = -1;
    void makeFilterCopies(PassProgram& program, int pass, const ofTexture& geometry);
    void setFilterCopyUniforms(PassProgram& program, int pass);
    // What the copies could not allocate (a copy, the programs' first draws
    // for a kind of picture, a stand-in) is tried again at a size change,
    // as memory was released and taken, and every so many frames (about a
    // second at the frame rate setup asks for), as memory that another
    // program held may have come back: a passing failure does not last.
    static constexpr int kFramesBetweenAllocationRetries = 30;
    int framesSinceAllocationRetry = 0;
    void tryFailedAllocationsAgain();
    // Bytes the filters' copies keep at the processing size width x height
    // with inputs of `inputSizes` (the room check's share of them).
    static std::uint64_t filterCopiesBytes(int width, int height, std::span<const glm::ivec2> inputSizes);

    // Output layouts (engine/Layouts.cpp).
    void drawOutputLayout();
    void drawFboFitted(const ofFbo& fbo, glm::vec2 box);
    void drawFboFittedAt(const ofFbo& fbo, glm::vec2 box, int xOffset, int yOffset);

    // End of draw: stores blocks 1 and 2 in the rings, advances the counter,
    // clears the blocks and serves the ring clear requests.
    void storeFramesInRings();
};
