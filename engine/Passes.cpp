// The three shader passes. Each one draws its geometry through its program
// before it sets the program's uniforms and binds its input textures, so a
// program always runs with what the previous frame set: that is what makes a
// ring's oldest slot, bound in one frame and written at its end, show the
// block's previous frame in the next one.
#include "engine/DelayRings.h"
#include "engine/ofApp.h"

namespace {

// An int or switch uniform that carries a control-state field unchanged.
struct FieldUniform {
    // The uniform's name in the pass program, sent with setUniform1i on every frame.
    const char* name;
    // When not null, this int member of the control state is the value sent, and boolField is not
    // read.
    int GuiApp::*intField;
    // Read only when intField is null: true is sent as 1, false as 0.
    bool GuiApp::*boolField;
};

// Leaves boolField null, so setFieldUniforms reads the int member.
constexpr FieldUniform I(const char* name, int GuiApp::*f) { return {name, f, nullptr}; }
// Leaves intField null, so the switch is read and sent as 0 or 1.
constexpr FieldUniform B(const char* name, bool GuiApp::*f) { return {name, nullptr, f}; }

// The prefix is pasted into both the uniform name and the member name, so "ch1" gives the uniform
// "ch1GeoOverflow" read from GuiApp::ch1GeoOverflow. A uniform and its field must therefore share
// one spelling. Each use adds one int and nine switches.
#define ADJUST_FIELDS(P)                                                                                              \
    I(#P "GeoOverflow", &GuiApp::P##GeoOverflow), B(#P "HMirror", &GuiApp::P##HMirror),                               \
        B(#P "VMirror", &GuiApp::P##VMirror), B(#P "HFlip", &GuiApp::P##HFlip), B(#P "VFlip", &GuiApp::P##VFlip),    \
        B(#P "HueInvert", &GuiApp::P##HueInvert), B(#P "SaturationInvert", &GuiApp::P##SaturationInvert),            \
        B(#P "BrightInvert", &GuiApp::P##BrightInvert), B(#P "RGBInvert", &GuiApp::P##RGBInvert),                    \
        B(#P "Solarize", &GuiApp::P##Solarize)

// Three ints per use: key order, mix type and mix overflow.
#define MIX_FIELDS(P) \
    I(#P "KeyOrder", &GuiApp::P##KeyOrder), I(#P "MixType", &GuiApp::P##MixType), I(#P "MixOverflow", &GuiApp::P##MixOverflow)

// Five switches, with RotateMode read as a bool, and one int overflow: six entries per use.
#define GEO_FIELDS(P)                                                                                              \
    B(#P "HMirror", &GuiApp::P##HMirror), B(#P "VMirror", &GuiApp::P##VMirror), B(#P "HFlip", &GuiApp::P##HFlip), \
        B(#P "VFlip", &GuiApp::P##VFlip), B(#P "RotateMode", &GuiApp::P##RotateMode),                              \
        I(#P "GeoOverflow", &GuiApp::P##GeoOverflow)

#define FB_COLOR_FIELDS(P)                                                                    \
    B(#P "HueInvert", &GuiApp::P##HueInvert), B(#P "SaturationInvert", &GuiApp::P##SaturationInvert), \
        B(#P "BrightInvert", &GuiApp::P##BrightInvert)

// Two switches per use.
#define COLORIZE_FIELDS(P) \
    B(#P "ColorizeSwitch", &GuiApp::P##ColorizeSwitch), B(#P "ColorizeHSB_RGB", &GuiApp::P##ColorizeHSB_RGB)

// 35 entries: 10 + 3 + 10 + 3 + 6 + 3.
const FieldUniform kPass1Fields[] = {
    ADJUST_FIELDS(ch1), MIX_FIELDS(ch2), ADJUST_FIELDS(ch2), MIX_FIELDS(fb1), GEO_FIELDS(fb1), FB_COLOR_FIELDS(fb1),
};
// 22 entries: 10 + 3 + 6 + 3.
const FieldUniform kPass2Fields[] = {
    ADJUST_FIELDS(block2Input), MIX_FIELDS(fb2), GEO_FIELDS(fb2), FB_COLOR_FIELDS(fb2),
};
// 21 entries: the two geometry and colorize groups, the final mix's three, and the two matrix
// ints.
const FieldUniform kPass3Fields[] = {
    GEO_FIELDS(block1),   COLORIZE_FIELDS(block1),
    GEO_FIELDS(block2),   COLORIZE_FIELDS(block2),
    MIX_FIELDS(final),    I("matrixMixType", &GuiApp::matrixMixType),
    I("matrixMixOverflow", &GuiApp::matrixMixOverflow),
};

#undef ADJUST_FIELDS
#undef MIX_FIELDS
#undef GEO_FIELDS
#undef FB_COLOR_FIELDS
#undef COLORIZE_FIELDS

// N is deduced from the table's array type, so a table grows without any count to keep in step.
template <size_t N>
void setFieldUniforms(PassProgram& shader, const GuiApp& gui, const FieldUniform (&fields)[N]) {
    for (const FieldUniform& f : fields) {
        // Bool switches go out as ints, because setUniform1i is the only call used for both kinds.
        const int value = f.intField ? gui.*(f.intField) : (gui.*(f.boolField) ? 1 : 0);
        shader.setUniform1i(f.name, value);
    }
}

// The table holds values computed elsewhere each frame. The type picks how many floats of v are
// sent, or the int i for I1.
void setEvaluated(PassProgram& shader, std::span<const UniformValue> table) {
    for (const UniformValue& u : table) {
        switch (u.type) {
            case UniformType::F1: shader.setUniform1f(u.name, u.v[0]); break;
            case UniformType::F2: shader.setUniform2f(u.name, u.v[0], u.v[1]); break;
            case UniformType::F3: shader.setUniform3f(u.name, u.v[0], u.v[1], u.v[2]); break;
            case UniformType::F4: shader.setUniform4f(u.name, u.v[0], u.v[1], u.v[2], u.v[3]); break;
            case UniformType::I1: shader.setUniform1i(u.name, u.i); break;
        }
    }
}

// The four uniforms of one input: picture, its size, and its fit.
struct SourceNames {
    // The sampler uniform's name. Its unit is chosen by the caller.
    const char* tex;
    const char* dim;
    // With crib, this is the fit computed by computeInputFit: the capture size over the processing
    // size, and the overhang in processing pixels.
    const char* scaler;
    const char* crib;
};
constexpr SourceNames kCh1{"ch1Tex", "ch1Dim", "ch1Scaler", "ch1Crib"};
constexpr SourceNames kCh2{"ch2Tex", "ch2Dim", "ch2Scaler", "ch2Crib"};
constexpr SourceNames kBlock2Input{"block2InputTex", "block2InputDim", "block2InputScaler", "block2InputCrib"};

// Framebuffer inputs are already processing-sized, so callers pass the processing size, a scaler
// of 1 and a zero crib. Only grabbers pass their own size and fit.
void setSource(PassProgram& shader, const SourceNames& names, int unit, const ofTexture& tex, float w, float h, float scaler,
               glm::vec2 crib) {
    shader.setUniformTexture(names.tex, tex, unit);
    shader.setUniform2f(names.dim, w, h);
    shader.setUniform1f(names.scaler, scaler);
    shader.setUniform2f(names.crib, crib.x, crib.y);
}

}  // namespace

// A channel of pass 1: 0 input 1, 1 input 2, 2 the feedback-2 ring's oldest
// frame; any other value leaves the channel as the previous frame set it.
void ofApp::setChannelSource(PassProgram& shader, int which, int source) {
    // Any value of which other than 1 selects channel 2. Channel 1 samples unit 2 and channel 2
    // unit 3.
    const SourceNames& names = which == 1 ? kCh1 : kCh2;
    const int unit = which == 1 ? 2 : 3;
    switch (source) {
        case 0:
            setSource(shader, names, unit, input1Grabber.getTexture(), input1Grabber.getWidth(), input1Grabber.getHeight(),
                      input1Scaler, input1Crib);
            break;
        case 1:
            setSource(shader, names, unit, input2Grabber.getTexture(), input2Grabber.getWidth(), input2Grabber.getHeight(),
                      input2Scaler, input2Crib);
            break;
        case 2: {
            // The feedback-2 ring's oldest slot, so channel input 2 shows block 2's previous
            // frame.
            const auto oldest = static_cast<size_t>(delayslots::oldestSlot(delayFrameIndex));
            setSource(shader, names, unit, fb2DelayRing[oldest].getTexture(), processingWidth, processingHeight, 1.0f, {0.0f, 0.0f});
            break;
        }
        default: break;
    }
}

// With no framebuffer to draw into (a failed allocation) a pass draws
// nothing, so neither its program nor its overlays reach the window.
void ofApp::renderPass1() {
    // Checked before begin: an unallocated framebuffer's begin would leave the window bound.
    if (!block1Fbo.isAllocated()) return;
    const auto n = delayFrameIndex;
    // The delay length comes from the macro value and the delay time, and delaySlot counts it back
    // from the current frame index to a ring slot.
    const auto slot = static_cast<size_t>(delayslots::delaySlot(n, delayslots::delayFrames(gui->fb1DelayTimeMacroValue, gui->fb1DelayTime)));

    block1Fbo.begin();
    pass1Program.begin(variantKeys[0]);
    // The filters' averages are made from the same slot that the draw below renders, before the
    // program reads them.
    makeFilterCopies(pass1Program, 0, fb1DelayRing[slot].getTexture());
    // This draw runs with the uniforms the previous frame set. Those set next take effect in the
    // next frame's draw.
    fb1DelayRing[slot].draw(0, 0);
    setPass1Uniforms();
    // Like the uniforms above, these reach only the next draw.
    setFilterCopyUniforms(pass1Program, 0);
    pass1Program.end();

    // Drawn after the program ends but before the framebuffer closes, so overlays land in block 1
    // without passing through the shader.
    drawBlock1Overlays(block1Fbo.getWidth(), block1Fbo.getHeight());
    block1Fbo.end();
}

void ofApp::setPass1Uniforms() {
    const auto oldest = static_cast<size_t>(delayslots::oldestSlot(delayFrameIndex));
    // Unit 1; units 2 and 3 go to the two channels below.
    pass1Program.setUniformTexture("fb1TemporalFilter", fb1DelayRing[oldest].getTexture(), 1);
    setChannelSource(pass1Program, 1, gui->ch1Source);
    pass1Program.setUniform2f("processingDim", processingWidth, processingHeight);
    setChannelSource(pass1Program, 2, gui->ch2Source);
    // Sent as 0 every frame, whatever the panel holds.
    pass1Program.setUniform1i("fb1KeyOutlineSwitch", 0);
    setFieldUniforms(pass1Program, *gui, kPass1Fields);
    // Set after the field uniforms, so a name present in both tables ends with the evaluated
    // value.
    setEvaluated(pass1Program, evaluation.pass1());
}

void ofApp::renderPass2() {
    if (!block2Fbo.isAllocated()) return;
    const auto n = delayFrameIndex;
    // The same delay-slot derivation as pass 1, but from the feedback-2 ring and its own controls.
    const auto slot = static_cast<size_t>(delayslots::delaySlot(n, delayslots::delayFrames(gui->fb2DelayTimeMacroValue, gui->fb2DelayTime)));

    block2Fbo.begin();
    pass2Program.begin(variantKeys[1]);
    makeFilterCopies(pass2Program, 1, fb2DelayRing[slot].getTexture());
    fb2DelayRing[slot].draw(0, 0);
    setPass2Uniforms();
    setFilterCopyUniforms(pass2Program, 1);
    pass2Program.end();

    drawBlock2Overlays(block2Fbo.getWidth(), block2Fbo.getHeight());
    block2Fbo.end();
}

void ofApp::setPass2Uniforms() {
    const auto oldest = static_cast<size_t>(delayslots::oldestSlot(delayFrameIndex));
    // Unit 5 here, and unit 6 for block 2's input below, so the units stay apart from pass 1's
    // units 1 to 3.
    pass2Program.setUniformTexture("fb2TemporalFilter", fb2DelayRing[oldest].getTexture(), 5);
    pass2Program.setUniform2f("processingDim", processingWidth, processingHeight);
    switch (gui->block2InputSource) {
        case 0:
            // Block 1's framebuffer is processing-sized, so no fit is applied.
            setSource(pass2Program, kBlock2Input, 6, block1Fbo.getTexture(), processingWidth, processingHeight, 1.0f, {0.0f, 0.0f});
            break;
        case 1:
            setSource(pass2Program, kBlock2Input, 6, input1Grabber.getTexture(), input1Grabber.getWidth(), input1Grabber.getHeight(),
                      input1Scaler, input1Crib);
            break;
        case 2:
            setSource(pass2Program, kBlock2Input, 6, input2Grabber.getTexture(), input2Grabber.getWidth(), input2Grabber.getHeight(),
                      input2Scaler, input2Crib);
            break;
        default: break;  // the program keeps the previous frame's input
    }
    setFieldUniforms(pass2Program, *gui, kPass2Fields);
    setEvaluated(pass2Program, evaluation.pass2());
}

void ofApp::renderPass3() {
    if (!block3Fbo.isAllocated()) return;
    block3Fbo.begin();
    pass3Program.begin(variantKeys[2]);
    // Pass 3 filters its geometry texture rather than a ring slot, and it draws no overlays.
    makeFilterCopies(pass3Program, 2, block3GeometryTexture);
    block3GeometryTexture.draw(0, 0);
    setPass3Uniforms();
    setFilterCopyUniforms(pass3Program, 2);
    pass3Program.end();
    block3Fbo.end();
}

void ofApp::setPass3Uniforms() {
    // Units 8 and 9, below the units from 10 up that the filters' averages are bound on.
    pass3Program.setUniformTexture("block2Output", block2Fbo.getTexture(), 8);
    pass3Program.setUniformTexture("block1Output", block1Fbo.getTexture(), 9);
    pass3Program.setUniform2f("processingDim", processingWidth, processingHeight);
    // Half the processing size: at 1280 x 720, the centre is (640, 360).
    pass3Program.setUniform2f("center", processingWidth * 0.5f, processingHeight * 0.5f);
    setFieldUniforms(pass3Program, *gui, kPass3Fields);
    setEvaluated(pass3Program, evaluation.pass3());
}
