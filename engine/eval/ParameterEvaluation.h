#pragma once
// Turns the control state's knob values into shader uniform values, once per
// frame, and runs the 117 oscillators that modulate them.
//
// The mapping from group elements to uniform components is data: one table
// per family of stages (adjust, mix and key, geometry, colour, filters,
// colorize, matrix mixer), instantiated for each stage with its own prefix,
// groups, first oscillator and range constants. Evaluation walks that flat
// list and writes three preallocated tables, one per pass, so a frame costs
// no heap allocation.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "app/ParameterGroup.h"

class GuiApp;

enum class UniformType { F1, F2, F3, F4, I1 };

struct UniformValue {
    const char* name;
    UniformType type;
    float v[4];
    int i;
};

// Stages that own range constants, plus the constants shared by all stages.
enum class RangeStage { Ch1, Ch2, Block2Input, Fb1, Fb2, Block1, Block2, Shared, Count };

// Unit is the literal range 1 of the formulas that have no constant of their own.
enum class RangeProperty {
    Unit,
    XDisplace,
    YDisplace,
    ZDisplace,
    Rotate,
    KaleidoscopeAmount,
    KaleidoscopeSlice,
    Posterize,
    BlurRadius,  // also the sharpen radius
    SharpenAmount,
    XStretch,
    XShear,
    YShear,
    YStretch,
    HSBOffset,
    HSBAttenuate,
    HSBPowmap,
    HueShaper,
    TemporalFilterAmount,  // both temporal filters of a stage
    MixAmount,             // shared
    KeyValue,              // shared
    KeyThreshold,          // shared
    MatrixMix,             // shared
    Count
};

enum class Formula {
    Scaled,            // R v
    ScaledOsc,         // R v + R a sin(phase)
    Offset,            // 1 + R v
    OffsetOsc,         // 1 + R v + R a sin(phase)
    PosterizeLevels,   // (1 - v) R + 1
    PosterizeInverse,  // 1 / levels
    PosterizeSwitch,   // int: v > 0
    Kaleidoscope,      // floor(v R)
    OutlineThickness,  // v 0.2
};

inline constexpr int kOscillatorCount = 117;
inline constexpr int kPassCount = 3;

// A knob that feeds a uniform: a value element, or the amplitude of an
// oscillator added to it (`amplitude`; `rate` is the element of the same
// group that moves its phase, -1 for a value). Rates move phases only, never
// a uniform on their own.
struct UniformSource {
    ParameterGroup GuiApp::*group;
    int element;
    Formula formula;
    bool amplitude;
    int rate;
};

// Every knob that feeds the named uniform of pass `pass` (any component), in
// table order; empty for a uniform the evaluation does not write.
std::vector<UniformSource> uniformSources(int pass, std::string_view name);
// The named uniform's place in every evaluator's passTable(pass); -1 for a
// uniform the evaluation does not write.
int uniformSlot(int pass, std::string_view name);

class ParameterEvaluation {
public:
    ParameterEvaluation();

    // Phase p moves on by lfoRateScale times its rate knob (held to -1..1);
    // never wrapped.
    void advanceLfoPhases(const GuiApp& gui);
    // The displacement ranges that follow the processing size.
    void rewriteSizeRanges(float w, float h);
    // Every continuous uniform from the control state and the current phases.
    void evaluate(const GuiApp& gui);

    // Views of this evaluator's own tables: they last as long as it does.
    std::span<const UniformValue> pass1() const { return passTable(0); }
    std::span<const UniformValue> pass2() const { return passTable(1); }
    std::span<const UniformValue> pass3() const { return passTable(2); }
    std::span<const UniformValue> passTable(int pass) const;

    // Looks a uniform up by name in all three tables (not for the frame loop).
    const UniformValue* find(std::string_view name) const;

    float range(RangeStage stage, RangeProperty property) const;
    void setRange(RangeStage stage, RangeProperty property, float value);

    float lfoRateScale = 0.15f;
    std::array<float, kOscillatorCount> lfoPhases{};

private:
    static constexpr std::size_t kStages = static_cast<std::size_t>(RangeStage::Count);
    static constexpr std::size_t kProperties = static_cast<std::size_t>(RangeProperty::Count);
    std::array<std::array<float, kProperties>, kStages> ranges_{};
    std::array<std::vector<UniformValue>, kPassCount> tables_;
};
