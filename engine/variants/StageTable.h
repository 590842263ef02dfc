#pragma once
// The stages of the three shader programs, as data: for each program, the
// stages a variant can leave out, the #define that leaves one out (the GLSL
// guards it with #ifndef) and the uniforms the stage reads. From the control
// state the engine works out, once per frame, each program's variant key:
// the set of stages that can be away from neutral.
//
// A stage names its uniforms only. Which knobs feed a uniform is the
// parameter evaluation's business, so the knobs that can take a stage away
// from neutral are looked up there, once, and can never drift apart from
// what the evaluation really sends.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/GroupTable.h"

class ParameterEvaluation;

using StageMask = std::uint32_t;

// Knobs of one parameter group, as a mask of its elements. A knob is away
// from neutral when its value is not 0 (or, for a switch-like knob, above 0),
// or when a macro targets it: MIDI may move it at any moment. An
// oscillator's amplitude away from 0 moves its uniform every frame.
enum class Neutral { Zero, NotPositive };
struct Knobs {
    int group = -1;  // index into kGroups; -1 ends the list
    std::uint16_t elements = 0;
    Neutral neutral = Neutral::Zero;
    bool amplitudes = false;  // the elements are oscillator amplitudes
};

// A control-state switch that turns a stage on, and the uniform carrying it.
struct StageSwitch {
    const char* uniform;
    bool GuiApp::*field;
};

inline constexpr int kMaxStageKnobs = 6;
inline constexpr int kMaxStageSwitches = 5;

struct Stage {
    const char* leaveOut;  // the #define that leaves the stage out
    int parent;            // a stage that only matters while another is active (-1: none)
    // Evaluated uniforms whose value can take the stage away from neutral.
    std::vector<const char*> controls;
    // Switches that turn the stage on.
    std::vector<StageSwitch> switchFields;
    // Every other uniform the stage reads: what only shapes the stage once
    // something above turns it on (radii, slices, key colours, modes), and
    // its inputs.
    std::vector<const char*> reads;
    // A stage that changes the picture by the difference of two of its
    // controls (a filter's weight: blur minus sharpen), named here, and by
    // nothing while their evaluated values are equal and none of its knobs
    // can move them apart (no macro target, no oscillator). Null: none.
    const char* weightPlus = nullptr;
    const char* weightMinus = nullptr;

    // Worked out from the above: every knob that feeds a control (its value
    // elements and the amplitudes of its oscillators), and the switches.
    Knobs knobs[kMaxStageKnobs] = {};
    bool GuiApp::*switches[kMaxStageSwitches] = {};
    // The weight's uniforms' places in the evaluation's table of the pass.
    int weightSlots[2] = {-1, -1};
};

inline constexpr int kProgramCount = 3;

// The stages of program `pass` (0, 1 or 2: shader1, shader2, shader3).
std::span<const Stage> programStages(int pass);
// Every stage of the program: the full program's key.
StageMask fullKey(int pass);
// The bit in program `pass`'s keys of the stage that `leaveOut` leaves out.
// A name the program has no stage for is a fault of the tables that name
// stages: it stops the program with a line naming it, as the table's own
// faults do.
StageMask stageBit(int pass, std::string_view leaveOut);

// Which (group, element) knobs some macro targets, recomputed per frame.
struct MacroTargets {
    std::uint16_t elements[kGroupCount] = {};
    void collect(const GuiApp& gui);
};

// The stages of program `pass` that can be away from neutral, from the
// control state and this frame's evaluated uniforms (evaluate first).
StageMask variantKey(int pass, const GuiApp& gui, const MacroTargets& targets, const ParameterEvaluation& evaluated);

// The source with a #define for every stage the key leaves out, inserted
// after the #version line (a #line keeps the driver's messages pointing at
// the file's own lines). The full key returns the source unchanged.
std::string variantSource(const std::string& source, int pass, StageMask key);
