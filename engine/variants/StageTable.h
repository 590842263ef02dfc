#pragma once
// The stages of the three shader programs, as data: for each program, the
// stages a variant can leave out, the #define that leaves one out (the GLSL
// guards it with #ifndef) and the controls that can take it away from
// neutral. From the control state the engine works out, once per frame, each
// program's variant key: the set of stages that can be away from neutral.
#include <cstdint>
#include <span>
#include <string>

class GuiApp;

using StageMask = std::uint32_t;

// Knobs of one parameter group, as a mask of its elements. A knob is away
// from neutral when its value is not 0 (or, for a switch-like knob, above 0),
// or when a macro targets it: MIDI may move it at any moment.
enum class Neutral { Zero, NotPositive };
struct Knobs {
    int group = -1;  // index into kGroups; -1 ends the list
    std::uint16_t elements = 0;
    Neutral neutral = Neutral::Zero;
};

struct Stage {
    const char* leaveOut;  // the #define that leaves the stage out
    int parent;            // a stage that only matters while another is active (-1: none)
    Knobs knobs[5];
    bool GuiApp::*switches[5];
};

inline constexpr int kProgramCount = 3;

// The stages of program `pass` (0, 1 or 2: shader1, shader2, shader3).
std::span<const Stage> programStages(int pass);
// Every stage of the program: the full program's key.
StageMask fullKey(int pass);

// Which (group, element) knobs some macro targets, recomputed per frame.
struct MacroTargets {
    std::uint16_t elements[45] = {};
    void collect(const GuiApp& gui);
};

// The stages of program `pass` that can be away from neutral.
StageMask variantKey(int pass, const GuiApp& gui, const MacroTargets& targets);

// The source with a #define for every stage the key leaves out, inserted
// after the #version line (a #line keeps the driver's messages pointing at
// the file's own lines). The full key returns the source unchanged.
std::string variantSource(const std::string& source, int pass, StageMask key);
