/*
 * Runs the output engine under test on a shared GL window. SetUp writes either the repository's
 * three shader programs or the probe fragment programs into a temporary data root, builds a fresh
 * control state at the fixture's size and starts the engine. startEngine runs setup, checks that
 * all three programs loaded, applies the processing size through one update, drains stale GL
 * errors and can open the solid-colour inputs. Every request flag on `gui` is raised for exactly
 * one update and lowered after it, so later updates do not apply it again. The read-back helpers
 * turn framebuffers and ring slots into RGBA bytes and centre pixels for assertions.
 */
#include "EngineFixture.h"

#include <fstream>
#include <sstream>

#include "kit/gl/Draw.h"

namespace enginetest {

// Mode 3 packs sizes into colour bytes: with ch1Dim (32, 24), ch1Scaler 1 and ch1Crib.y 0 the
// read-back is about (32, 24, 64), because 1 / 4 of 255 rounds to 64.
const char* kProbe1Frag = R"(#version 150
uniform sampler2D tex0;
uniform sampler2D fb1TemporalFilter;
uniform sampler2D ch1Tex;
uniform sampler2D ch2Tex;
uniform float fb1MixAmount;
uniform int ch1GeoOverflow;
uniform vec2 ch1Dim;
uniform float ch1Scaler;
uniform vec2 ch1Crib;
in vec2 uv;
out vec4 outputColor;
void main() {
    vec3 c;
    if (ch1GeoOverflow == 1) c = texture(ch1Tex, vec2(0.5)).rgb;
    else if (ch1GeoOverflow == 2) c = texture(ch2Tex, vec2(0.5)).rgb;
    else if (ch1GeoOverflow == 3) c = vec3(ch1Dim / 255.0, ch1Scaler / 4.0 + ch1Crib.y / 255.0);
    else c = vec3(fb1MixAmount * 0.5, texture(tex0, uv).r, texture(fb1TemporalFilter, uv).r);
    outputColor = vec4(c, 1.0);
}
)";

// Mode 2 has no crib term, so blue carries only block2InputScaler / 4.
const char* kProbe2Frag = R"(#version 150
uniform sampler2D tex0;
uniform sampler2D fb2TemporalFilter;
uniform sampler2D block2InputTex;
uniform float fb2MixAmount;
uniform int block2InputGeoOverflow;
uniform vec2 block2InputDim;
uniform float block2InputScaler;
in vec2 uv;
out vec4 outputColor;
void main() {
    vec3 c;
    if (block2InputGeoOverflow == 1) c = texture(block2InputTex, vec2(0.5)).rgb;
    else if (block2InputGeoOverflow == 2) c = vec3(block2InputDim / 255.0, block2InputScaler / 4.0);
    else c = vec3(fb2MixAmount * 0.5, texture(tex0, uv).r, texture(fb2TemporalFilter, uv).r);
    outputColor = vec4(c, 1.0);
}
)";

// Red and green show which block each pixel came from, and blue gives center.x as an 8-bit value
// while it stays below 256.
const char* kProbe3Frag = R"(#version 150
uniform sampler2D tex0;
uniform sampler2D block1Output;
uniform sampler2D block2Output;
uniform vec2 center;
in vec2 uv;
out vec4 outputColor;
void main() {
    outputColor = vec4(texture(block1Output, uv).r, texture(block2Output, uv).r, center.x / 255.0, 1.0);
}
)";

namespace {

// Holds one frame of solid colour that is written and published once in the constructor, so every
// read of the mailbox sees the same picture; poll always reports an empty string.
class SolidSession : public kit::CaptureSession {
public:
    SolidSession(int w, int h, unsigned char r, unsigned char g, unsigned char b) : w_(w), h_(h) {
        // Tightly packed RGB rows: a stride of w * 3 bytes and 3 bytes per pixel.
        kit::VideoFrame& f = box_.beginWrite(w, h, w * 3, 3);
        for (int i = 0; i < w * h; ++i) {
            f.bytes[static_cast<size_t>(i) * 3 + 0] = r;
            f.bytes[static_cast<size_t>(i) * 3 + 1] = g;
            f.bytes[static_cast<size_t>(i) * 3 + 2] = b;
        }
        // Published only after every pixel is filled, so a reader never sees a half-written frame.
        box_.publish();
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    std::string poll() override { return {}; }
    kit::FrameMailbox& mailbox() override { return box_; }

private:
    int w_, h_;
    kit::FrameMailbox box_;
};

class SolidBackend : public kit::CaptureBackend {
public:
    std::vector<ofVideoDevice> listDevices() override { return {{0, "red"}, {1, "green"}}; }
    // Any device id other than 0 or 1 fills `error` and returns null, which gives tests a way to
    // exercise a failed open.
    std::unique_ptr<kit::CaptureSession> open(const kit::CaptureRequest& request, std::string& error) override {
        if (request.deviceId == 0) return std::make_unique<SolidSession>(32, 24, 200, 0, 0);
        if (request.deviceId == 1) return std::make_unique<SolidSession>(16, 16, 0, 150, 0);
        error = "no such device";
        return nullptr;
    }
};

}  // namespace

// Covers only the shorter of the two buffers, so extra bytes in either are ignored. The bytes are
// promoted to int before the + 1, so 255 cannot wrap: 200 against 201 counts as equal and 200
// against 202 as differing. Lit counts skip every fourth byte (alpha) and look only at
// `reference`.
PixelComparison compareWithinOneStep(const std::vector<unsigned char>& picture,
                                     const std::vector<unsigned char>& reference, int litAbove) {
    PixelComparison c;
    for (std::size_t i = 0; i < reference.size() && i < picture.size(); ++i) {
        if (picture[i] > reference[i] + 1 || reference[i] > picture[i] + 1) ++c.differing;
        if (i % 4 != 3 && reference[i] > litAbove) ++c.lit;
    }
    return c;
}

void installSolidCaptureBackend() { kit::setCaptureBackend(std::make_shared<SolidBackend>()); }
void removeCaptureBackend() { kit::setCaptureBackend(nullptr); }

// Both change requests stay raised for one update only; left set, every later update would reopen
// the devices.
void EngineFixture::openSolidInputs() {
    installSolidCaptureBackend();
    gui->input1DeviceId = 0;
    gui->input2DeviceId = 1;
    gui->input1ResSelect = 1;
    gui->input2ResSelect = 1;
    gui->input1ChangeRequest = 1;
    gui->input2ChangeRequest = 1;
    app->update();
    gui->input1ChangeRequest = 0;
    gui->input2ChangeRequest = 0;
}

// Without a display the test is skipped here; TearDown then returns early on the same check.
void EngineFixture::SetUp() {
    if (glWindow() == nullptr) GTEST_SKIP() << "no display";
    // Clears the kit's draw state so nothing from an earlier test reaches this one.
    kit::resetDrawState();
    root = std::make_unique<testsupport::TempDataRoot>();
    if (realShaders) {
        for (const char* name : {"shader1.vert", "shader1.frag", "shader2.vert", "shader2.frag", "shader3.vert", "shader3.frag"}) {
            std::ifstream in(std::string(SYNTH_DATA_DIR) + "/shadersGL3/" + name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            root->write(std::string("shadersGL3/") + name, text.str());
        }
    } else {
        root->write("shadersGL3/shader1.vert", kProbeVert);
        root->write("shadersGL3/shader1.frag", kProbe1Frag);
        root->write("shadersGL3/shader2.vert", kProbeVert);
        root->write("shadersGL3/shader2.frag", kProbe2Frag);
        root->write("shadersGL3/shader3.vert", kProbeVert);
        root->write("shadersGL3/shader3.frag", kProbe3Frag);
    }
    // Each test gets a new control state. The input-change and window-reshape requests are cleared
    // so the first update neither opens inputs nor reshapes the window.
    gui = std::make_shared<GuiApp>();
    gui->input1ChangeRequest = 0;
    gui->input2ChangeRequest = 0;
    gui->appWindowReshapeRequest = false;
    gui->processingXRes = width;
    gui->processingYRes = height;
    startEngine();
}

void EngineFixture::startEngine() {
    app = std::make_shared<ofApp>();
    app->gui = gui;
    // Small from the start: the rings are allocated at this size by setup.
    app->processingWidth = static_cast<float>(width);
    app->processingHeight = static_cast<float>(height);
    app->setup();
    // ASSERT_TRUE returns from startEngine on failure, which skips the size request and the input
    // opening.
    ASSERT_TRUE(app->shader1.isLoaded());
    ASSERT_TRUE(app->shader2.isLoaded());
    ASSERT_TRUE(app->shader3.isLoaded());
    requestProcessingSize(width, height);  // as the control side raises it at launch
    // Drains errors left by setup so that TearDown's check blames only the test body.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (solidInputs) openSolidInputs();
}

// The GL error is checked while the engine still exists. The engine and control state are then
// released, and the capture backend is removed, so the next test starts with inputs off.
void EngineFixture::TearDown() {
    if (glWindow() == nullptr) return;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    app.reset();
    gui.reset();
    removeCaptureBackend();
    kit::resetDrawState();
}

void EngineFixture::clearWindow() {
    // Called for its side effect: it creates the shared window on first use.
    glWindow();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ofGetWidth(), ofGetHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    kit::setupScreen(ofGetWidth(), ofGetHeight(), false);
}

void EngineFixture::frame() {
    clearWindow();
    app->update();
    app->draw();
}

// The size fields are written before the flag is raised, so the one update that sees the flag
// reads the new size.
void EngineFixture::requestProcessingSize(int x, int y) {
    gui->processingXRes = x;
    gui->processingYRes = y;
    gui->processingSizeChangeRequest = true;
    app->update();
    gui->processingSizeChangeRequest = false;
}

// A failed readPixels is recorded as a test failure without stopping the test, and the buffer then
// stays zero-filled.
std::vector<unsigned char> EngineFixture::read(const ofFbo& fbo) const {
    std::vector<unsigned char> px(static_cast<size_t>(fbo.getWidth() * fbo.getHeight() * 4));
    EXPECT_TRUE(fbo.readPixels(px.data()));
    return px;
}

// The slot written one frame before delayFrameIndex, wrapping at the start: an index of 0 gives n
// = kDelayRingSize - 1. That logical position is mapped through delayslots::writeSlot, and any
// ring number other than 1 reads the feedback-2 ring.
std::vector<unsigned char> EngineFixture::lastStored(int ring) const {
    const int n = (delayFrameIndex + kDelayRingSize - 1) % kDelayRingSize;
    const auto slot = static_cast<size_t>(delayslots::writeSlot(n));
    return read(ring == 1 ? fb1DelayRing[slot] : fb2DelayRing[slot]);
}

// Uses the fixture's width as the row width, so the ring must be at the processing size; at 64 x
// 36 it reads pixel (32, 18).
Rgba EngineFixture::lastStoredCentre(int ring) const { return pixelAt(lastStored(ring), width, width / 2, height / 2); }

// Integer halves of the framebuffer's own size: 64 x 36 gives (32, 18), and 65 x 37 gives (32, 18)
// too.
Rgba EngineFixture::centreOf(const ofFbo& fbo) const {
    return pixelAt(read(fbo), static_cast<int>(fbo.getWidth()), static_cast<int>(fbo.getWidth()) / 2, static_cast<int>(fbo.getHeight()) / 2);
}

// Only opaque black passes: any pixel whose alpha is not 255 fails.
bool EngineFixture::allBlack(const ofFbo& fbo) const {
    auto px = read(fbo);
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] != 0 || px[i + 1] != 0 || px[i + 2] != 0 || px[i + 3] != 255) return false;
    return true;
}

// Writes through a pointer to a GuiApp member when the stage has a first switch. Otherwise it sets
// the lowest set bit of the first knob's element mask: a mask of 0b0100 sets values[2] to 0.25. A
// mask with none of the low 16 bits set changes nothing.
void switchStageOn(GuiApp& gui, const Stage& stage) {
    if (stage.switches[0] != nullptr) {
        gui.*stage.switches[0] = true;
        return;
    }
    const Knobs& k = stage.knobs[0];
    for (int e = 0; e < 16; ++e)
        if (k.elements & (1u << e)) {
            gui.group(k.group).values[e] = 0.25f;
            return;
        }
}

// Any p other than 0 or 1 selects pass 3.
PassProgram& EngineFixture::passProgram(int p) const {
    return p == 0 ? app->pass1Program : p == 1 ? app->pass2Program : app->pass3Program;
}

const ofFbo& EngineFixture::passBlock(int p) const {
    return p == 0 ? app->block1Fbo : p == 1 ? app->block2Fbo : app->block3Fbo;
}

// A p outside 0 to 2 draws nothing.
void EngineFixture::renderPass(int p) {
    if (p == 0) app->renderPass1();
    if (p == 1) app->renderPass2();
    if (p == 2) app->renderPass3();
}

// The first draw must bind the variant key the engine chose for this pass. Switching useVariants
// off forces the full program for the second draw. The flag is restored before the second check,
// so the pass uses variants again even if that check fails.
EngineFixture::VariantAndFull EngineFixture::drawVariantThenFull(int p) {
    VariantAndFull drawn;
    renderPass(p);
    EXPECT_EQ(passProgram(p).boundKey(), app->variantKeys[p]) << "the chosen variant did not draw";
    drawn.variant = read(passBlock(p));
    passProgram(p).useVariants = false;
    renderPass(p);
    passProgram(p).useVariants = true;
    EXPECT_EQ(passProgram(p).boundKey(), fullKey(p)) << "the full program did not draw";
    drawn.full = read(passBlock(p));
    return drawn;
}

}  // namespace enginetest
