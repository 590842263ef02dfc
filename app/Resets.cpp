// Resets bring parts of the control state back to neutral; mutation shakes
// the continuous parameters at random. None of them touches the geometry
// overflow modes, the sources, midiGui/reset flags, the hypercube settings,
// drawSelection or the capture, processing and window settings.
#include <array>
#include <cmath>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/random.h"

namespace {
// Both ends are inclusive, and first > last clears nothing. Group numbers must lie in 0..44,
// because group() indexes kGroups without a check. Each group's clear() keeps its midiGui and
// reset flags.
void clearGroups(GuiApp& app, int first, int last) {
    for (int g = first; g <= last; ++g) app.group(g).clear();
}
}  // namespace

// Only the values and latch flags of all 45 groups are cleared; the switches, modes and macros
// stay as they are.
void GuiApp::resetAllParameterGroups() { clearGroups(*this, 0, kGroupCount - 1); }

void GuiApp::resetBlock1Inputs() {
    // Groups 0..5 are ch1Adjust, ch2MixAndKey and ch2Adjust, together with their three LFO groups.
    clearGroups(*this, 0, 5);
    ch1HMirror = ch1VMirror = ch1HueInvert = ch1SaturationInvert = ch1BrightInvert = false;
    ch1HFlip = ch1VFlip = ch1RGBInvert = ch1Solarize = false;
    ch2HMirror = ch2VMirror = ch2HueInvert = ch2SaturationInvert = ch2BrightInvert = false;
    ch2HFlip = ch2VFlip = ch2RGBInvert = ch2Solarize = false;
    ch2KeyOrder = ch2MixType = ch2MixOverflow = ch2KeyMode = 0;
}

void GuiApp::resetFb1Groups() {
    // Groups 6..13 are the BLOCK_1 feedback groups, fb1MixAndKey through fb1Color1Lfo1.
    clearGroups(*this, 6, 13);
    fb1KeyOrder = fb1MixType = fb1MixOverflow = fb1KeyMode = 0;
    // 1 is also the value fb1DelayTime starts with, not 0 like the other modes.
    fb1DelayTime = 1;
    fb1HMirror = fb1VMirror = fb1HFlip = fb1VFlip = fb1RotateMode = false;
    fb1HueInvert = fb1SaturationInvert = fb1BrightInvert = false;
}

void GuiApp::resetBlock2Input() {
    // Groups 14 and 15 are block2InputAdjust and its LFO group.
    clearGroups(*this, 14, 15);
    block2InputHMirror = block2InputVMirror = block2InputHueInvert = block2InputSaturationInvert = false;
    block2InputBrightInvert = block2InputHFlip = block2InputVFlip = block2InputRGBInvert = false;
    block2InputSolarize = false;
}

void GuiApp::resetFb2Groups() {
    // Groups 16..23 are the BLOCK_2 feedback groups, fb2MixAndKey through fb2Color1Lfo1.
    clearGroups(*this, 16, 23);
    fb2KeyOrder = fb2MixType = fb2MixOverflow = fb2KeyMode = 0;
    fb2DelayTime = 1;
    fb2HMirror = fb2VMirror = fb2HFlip = fb2VFlip = fb2RotateMode = false;
    fb2HueInvert = fb2SaturationInvert = fb2BrightInvert = false;
}

void GuiApp::resetBlock3() {
    // Groups 24..44 form all of BLOCK_3. The b1/b2 drawing switches are left as they are here;
    // only resetAll lowers them.
    clearGroups(*this, 24, 44);
    block1HMirror = block1VMirror = block1HFlip = block1VFlip = block1RotateMode = false;
    block1ColorizeSwitch = block1ColorizeHSB_RGB = false;
    block2HMirror = block2VMirror = block2HFlip = block2VFlip = block2RotateMode = false;
    block2ColorizeSwitch = block2ColorizeHSB_RGB = false;
    matrixMixType = matrixMixOverflow = 0;
    finalKeyOrder = finalMixType = finalMixOverflow = finalKeyMode = 0;
}

// Does everything the five block resets do, and also lowers the drawing switches and clears the
// delay-time macro values and all sixteen macros.
void GuiApp::resetAll() {
    resetAllParameterGroups();

    ch1HMirror = ch1VMirror = ch1HueInvert = ch1SaturationInvert = ch1BrightInvert = false;
    ch1HFlip = ch1VFlip = ch1RGBInvert = ch1Solarize = false;
    ch2HMirror = ch2VMirror = ch2HueInvert = ch2SaturationInvert = ch2BrightInvert = false;
    ch2HFlip = ch2VFlip = ch2RGBInvert = ch2Solarize = false;
    block2InputHMirror = block2InputVMirror = block2InputHueInvert = block2InputSaturationInvert = false;
    block2InputBrightInvert = block2InputHFlip = block2InputVFlip = block2InputRGBInvert = false;
    block2InputSolarize = false;
    fb1HMirror = fb1VMirror = fb1HFlip = fb1VFlip = fb1RotateMode = false;
    fb2HMirror = fb2VMirror = fb2HFlip = fb2VFlip = fb2RotateMode = false;
    block1HMirror = block1VMirror = block1HFlip = block1VFlip = block1RotateMode = false;
    block2HMirror = block2VMirror = block2HFlip = block2VFlip = block2RotateMode = false;
    fb1HueInvert = fb1SaturationInvert = fb1BrightInvert = false;
    fb2HueInvert = fb2SaturationInvert = fb2BrightInvert = false;
    block1ColorizeSwitch = block1ColorizeHSB_RGB = false;
    block2ColorizeSwitch = block2ColorizeHSB_RGB = false;
    b1Hypercube = b1DancingLine = b1Septagram = b1LissajousBall = false;
    b2Hypercube = b2DancingLine = b2Septagram = b2LissajousBall = false;

    ch2KeyOrder = ch2MixType = ch2MixOverflow = ch2KeyMode = 0;
    fb1KeyOrder = fb1MixType = fb1MixOverflow = fb1KeyMode = 0;
    fb2KeyOrder = fb2MixType = fb2MixOverflow = fb2KeyMode = 0;
    finalKeyOrder = finalMixType = finalMixOverflow = finalKeyMode = 0;
    matrixMixType = matrixMixOverflow = 0;

    fb1DelayTime = 1;
    fb2DelayTime = 1;
    fb1DelayTimeMacroValue = 0.0f;
    fb2DelayTimeMacroValue = 0.0f;

    // Each macro loses its value, its latch and its label.
    for (int m = 0; m < 16; ++m) {
        macroData[m] = 0.0f;
        macroLatch[m] = false;
        macroLabels[m].clear();
    }
    clearMacroAssignments();
    // The assignment-reset request is lowered after clearMacroAssignments has run.
    macroResetAssignments = false;
}

void GuiApp::mutateValue(float probability, float amount, float& value) {
    float r1 = std::fabs(ofRandomf());
    if (probability > r1) {
        float r2 = ofRandomf();
        value = value + r2 * amount;
    }
}

// The inner group order of mutation: BLOCK_3 groups, then BLOCK_2, then
// BLOCK_1 in its own order. Fixed, so a seeded generator mutates the same
// elements by the same amounts.
namespace {
// Every group from 0 to 44 must appear exactly once. BLOCK_1 interleaves its first six groups as
// 0, 3, 2, 5, 1, 4.
constexpr std::array<int, 45> kMutationGroupOrder = {
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,  // BLOCK_3
    14, 15, 16, 17, 18, 19, 20, 21, 22, 23,                                              // BLOCK_2
    0,  3,  2,  5,  1,  4,  6,  7,  8,  9,  10, 11, 12, 13};                             // BLOCK_1
}  // namespace

void GuiApp::mutateParameters(float probability, float amount) {
    // Element-major order: element 0 of every group is handled before element 1, and so on. All
    // sixteen elements are mutated, including those past a group's `used` count. Even with a
    // probability of 0, this still draws 16 x 45 = 720 random numbers.
    for (int k = 0; k < 16; ++k)
        for (int g : kMutationGroupOrder) mutateValue(probability, amount, group(g).values[k]);
}
