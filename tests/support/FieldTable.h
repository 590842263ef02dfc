/*
 * Lists the control state's discrete fields in one X-macro table and turns each name into a
 * FieldAccess that can set the field to a marker, test whether the marker survives and read the
 * field as a number. The prefix macros stamp out the same suffixes for each channel, feedback path
 * or block, and SYNTH_DISCRETE_FIELDS joins them with the single fields. X_INT, X_BOOL and X_FLOAT
 * are defined only inside discreteFields, so the table expands to entries there alone. A test
 * marks every field, runs an operation and reads which entries are no longer marked.
 */
#pragma once
// Every discrete field of the control state by name, so tests can fill the
// whole state with markers and see exactly which fields an operation changed.
#include <functional>
#include <string>
#include <vector>

#include "app/GuiApp.h"

// Expands to ten fields per prefix, each suffix pasted onto the prefix with ##: ch1 gives
// ch1GeoOverflow, ch1HMirror and so on.
#define SYNTH_ADJUST_FIELDS(p)                                                                                 \
    X_INT(p##GeoOverflow) X_BOOL(p##HMirror) X_BOOL(p##VMirror) X_BOOL(p##HueInvert) X_BOOL(p##SaturationInvert) \
        X_BOOL(p##BrightInvert) X_BOOL(p##HFlip) X_BOOL(p##VFlip) X_BOOL(p##RGBInvert) X_BOOL(p##Solarize)
#define SYNTH_MIXKEY_FIELDS(p) X_INT(p##KeyOrder) X_INT(p##MixType) X_INT(p##MixOverflow) X_INT(p##KeyMode)
#define SYNTH_GEO_FIELDS(p) \
    X_INT(p##GeoOverflow) X_BOOL(p##HMirror) X_BOOL(p##VMirror) X_BOOL(p##HFlip) X_BOOL(p##VFlip) X_BOOL(p##RotateMode)
#define SYNTH_COLOR_FIELDS(p) X_BOOL(p##HueInvert) X_BOOL(p##SaturationInvert) X_BOOL(p##BrightInvert)
#define SYNTH_COLORIZE_FIELDS(p) X_BOOL(p##ColorizeSwitch) X_BOOL(p##ColorizeHSB_RGB)

// The order here is the order of the vector that discreteFields returns; a field is covered by the
// tests only once it is added here with the macro of its type.
#define SYNTH_DISCRETE_FIELDS                                                                                     \
    SYNTH_ADJUST_FIELDS(ch1) SYNTH_ADJUST_FIELDS(ch2) SYNTH_ADJUST_FIELDS(block2Input) SYNTH_MIXKEY_FIELDS(ch2)   \
    SYNTH_MIXKEY_FIELDS(fb1) SYNTH_MIXKEY_FIELDS(fb2) SYNTH_MIXKEY_FIELDS(final) SYNTH_GEO_FIELDS(fb1)            \
    SYNTH_GEO_FIELDS(fb2) SYNTH_GEO_FIELDS(block1) SYNTH_GEO_FIELDS(block2) SYNTH_COLOR_FIELDS(fb1)               \
    SYNTH_COLOR_FIELDS(fb2) SYNTH_COLORIZE_FIELDS(block1) SYNTH_COLORIZE_FIELDS(block2) X_INT(matrixMixType)      \
    X_INT(matrixMixOverflow) X_INT(fb1DelayTime) X_INT(fb2DelayTime) X_INT(ch1Source) X_INT(ch2Source)           \
    X_INT(block2InputSource) X_BOOL(b1Hypercube) X_BOOL(b1DancingLine) X_BOOL(b1Septagram)                       \
    X_BOOL(b1LissajousBall) X_BOOL(b2Hypercube) X_BOOL(b2DancingLine) X_BOOL(b2Septagram) X_BOOL(b2LissajousBall) \
    X_FLOAT(hypercubeSize) X_FLOAT(hypercubeThetaRate) X_FLOAT(hypercubePhiRate) X_INT(drawSelection)            \
    X_BOOL(clearFb1DelayRequest) X_BOOL(clearFb2DelayRequest) X_FLOAT(fb1DelayTimeMacroValue)                     \
    X_FLOAT(fb2DelayTimeMacroValue) X_BOOL(macrosOn) X_BOOL(macroReset) X_BOOL(macroResetAssignments)             \
    X_INT(input1ResSelect) X_INT(input1ChangeRequest) X_INT(input1DeviceId) X_INT(input1CustomXRes)              \
    X_INT(input1CustomYRes) X_INT(input2ResSelect) X_INT(input2ChangeRequest) X_INT(input2DeviceId)              \
    X_INT(input2CustomXRes) X_INT(input2CustomYRes) X_INT(processingXRes) X_INT(processingYRes)                  \
    X_BOOL(processingSizeChangeRequest) X_INT(guiScale) X_INT(guiXPosition) X_INT(guiYPosition) X_INT(guiWidth)   \
    X_INT(guiHeight) X_BOOL(guiWindowReshapeRequest) X_INT(appXPosition) X_INT(appYPosition) X_INT(appWidth)      \
    X_INT(appHeight) X_BOOL(appWindowReshapeRequest) X_INT(settingsItemWidth) X_BOOL(firstFrame)                  \
    X_BOOL(fullScreenToggleRequest)

struct FieldAccess {
    std::string name;
    std::function<void(GuiApp&)> mark;          // set to a non-neutral marker
    std::function<bool(const GuiApp&)> marked;  // still holds the marker
    std::function<double(const GuiApp&)> read;  // current value as a number
};

inline std::vector<FieldAccess> discreteFields() {
    std::vector<FieldAccess> f;
// Ints take 7, so a field that an operation sets to any other value shows as changed; #n turns the
// field into the entry's name.
#define X_INT(n) \
    f.push_back({#n, [](GuiApp& a) { a.n = 7; }, [](const GuiApp& a) { return a.n == 7; }, [](const GuiApp& a) { return double(a.n); }});
// A bool's marker is true, so marked is the field itself, and a reset to false reads as changed.
#define X_BOOL(n) \
    f.push_back({#n, [](GuiApp& a) { a.n = true; }, [](const GuiApp& a) { return a.n; }, [](const GuiApp& a) { return double(a.n); }});
// 0.75f is exact in float, so the equality test holds for a field that was left alone.
#define X_FLOAT(n)                                                                 \
    f.push_back({#n, [](GuiApp& a) { a.n = 0.75f; }, [](const GuiApp& a) { return a.n == 0.75f; }, \
                 [](const GuiApp& a) { return double(a.n); }});
    SYNTH_DISCRETE_FIELDS
#undef X_INT
#undef X_BOOL
#undef X_FLOAT
    return f;
}
