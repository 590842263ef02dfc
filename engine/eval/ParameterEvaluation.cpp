/*
 * Builds a single shared mapping from control-state group elements to shader uniform components,
 * and applies it each frame. The mapping is built on first use by applying each family row table
 * to every stage in kStages. The result holds three per-pass uniform tables, a flat list of
 * entries, and the binding of each of the 117 phases to its rate knob. Each ParameterEvaluation
 * copies the template tables and keeps its own range constants. The shown ofApp calls
 * advanceLfoPhases from update and evaluate from draw. uniformSources and uniformSlot answer
 * questions about the same layout by pass and uniform name.
 */
#include "engine/eval/ParameterEvaluation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "app/GuiApp.h"

namespace {

using Group = ParameterGroup GuiApp::*;
using RP = RangeProperty;
using UT = UniformType;
using F = Formula;

// An LFO group either holds (amplitude, rate) pairs, or three amplitudes
// followed by their three rates.
enum class LfoLayout { Pair, Triple };

// In the pair layout, the amplitude sits at element a and its rate at a+1. In the triple layout,
// the rate sits at a+3. For example, colorize amplitude 7 has its rate at element 10.
int rateOffset(LfoLayout layout) { return layout == LfoLayout::Pair ? 1 : 3; }

// One row of a family table: the value element, the uniform it feeds (without
// the stage prefix) and how. `lfo` picks one of the stage's LFO groups (-1:
// no oscillator); `phase` is relative to the stage's first phase.
struct Row {
    int element;
    const char* suffix;
    UT type;
    // Index into the uniform's v array, so rows that share a suffix fill one vector uniform
    // component by component.
    int component;
    F formula;
    RP range;
    int lfo;
    // Element of the chosen LFO group that holds the amplitude; rateOffset derives the rate
    // element from it.
    int amplitude;
    int phase;
};

// Oscillating rows use amplitudes 0, 2, 4 and so on in the pair layout, with consecutive phases 0
// to 7, so each adjust stage takes eight phases. Element 7 feeds three posterize uniforms through
// three formulas.
constexpr Row kAdjustRows[] = {
    {0, "XYDisplace", UT::F2, 0, F::ScaledOsc, RP::XDisplace, 0, 0, 0},
    {1, "XYDisplace", UT::F2, 1, F::ScaledOsc, RP::YDisplace, 0, 2, 1},
    {2, "ZDisplace", UT::F1, 0, F::OffsetOsc, RP::ZDisplace, 0, 4, 2},
    {3, "Rotate", UT::F1, 0, F::ScaledOsc, RP::Rotate, 0, 6, 3},
    {4, "HSBAttenuate", UT::F3, 0, F::OffsetOsc, RP::Unit, 0, 8, 4},
    {5, "HSBAttenuate", UT::F3, 1, F::OffsetOsc, RP::Unit, 0, 10, 5},
    {6, "HSBAttenuate", UT::F3, 2, F::OffsetOsc, RP::Unit, 0, 12, 6},
    {7, "Posterize", UT::F1, 0, F::PosterizeLevels, RP::Posterize, -1, 0, 0},
    {7, "PosterizeInvert", UT::F1, 0, F::PosterizeInverse, RP::Posterize, -1, 0, 0},
    {7, "PosterizeSwitch", UT::I1, 0, F::PosterizeSwitch, RP::Posterize, -1, 0, 0},
    {8, "KaleidoscopeAmount", UT::F1, 0, F::Kaleidoscope, RP::KaleidoscopeAmount, -1, 0, 0},
    {9, "KaleidoscopeSlice", UT::F1, 0, F::ScaledOsc, RP::KaleidoscopeSlice, 0, 14, 7},
    {10, "BlurAmount", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
    {11, "BlurRadius", UT::F1, 0, F::Offset, RP::BlurRadius, -1, 0, 0},
    {12, "SharpenAmount", UT::F1, 0, F::Scaled, RP::SharpenAmount, -1, 0, 0},
    {13, "SharpenRadius", UT::F1, 0, F::Offset, RP::BlurRadius, -1, 0, 0},
    {14, "FiltersBoost", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
};

// Three oscillators on relative phases 0, 1 and 2, which is why the next stage's firstPhase is
// three higher. The three KeyValue components do not oscillate.
constexpr Row kMixAndKeyRows[] = {
    {0, "MixAmount", UT::F1, 0, F::ScaledOsc, RP::MixAmount, 0, 0, 0},
    {1, "KeyValue", UT::F3, 0, F::Scaled, RP::KeyValue, -1, 0, 0},
    {2, "KeyValue", UT::F3, 1, F::Scaled, RP::KeyValue, -1, 0, 0},
    {3, "KeyValue", UT::F3, 2, F::Scaled, RP::KeyValue, -1, 0, 0},
    {4, "KeyThreshold", UT::F1, 0, F::ScaledOsc, RP::KeyThreshold, 0, 2, 1},
    {5, "KeySoft", UT::F1, 0, F::ScaledOsc, RP::Unit, 0, 4, 2},
};

// Elements past the mix-and-key stage's sliders that only the first feedback
// loop reads.
constexpr Row kKeyOutlineRows[] = {
    {6, "KeyOutlineThick", UT::F1, 0, F::OutlineThickness, RP::Unit, -1, 0, 0},
    {7, "KeyOutlineColor", UT::F4, 0, F::Scaled, RP::Unit, -1, 0, 0},
    {8, "KeyOutlineColor", UT::F4, 1, F::Scaled, RP::Unit, -1, 0, 0},
    {9, "KeyOutlineColor", UT::F4, 2, F::Scaled, RP::Unit, -1, 0, 0},
    {10, "KeyOutlineColor", UT::F4, 3, F::Scaled, RP::Unit, -1, 0, 0},
};

// The shear matrix is (x stretch, x shear, y shear, y stretch): elements 4, 6, 7, 5.
constexpr Row kGeometryRows[] = {
    {0, "XYDisplace", UT::F2, 0, F::ScaledOsc, RP::XDisplace, 0, 0, 0},
    {1, "XYDisplace", UT::F2, 1, F::ScaledOsc, RP::YDisplace, 0, 2, 1},
    {2, "ZDisplace", UT::F1, 0, F::OffsetOsc, RP::ZDisplace, 0, 4, 2},
    {3, "Rotate", UT::F1, 0, F::ScaledOsc, RP::Rotate, 0, 6, 3},
    {4, "ShearMatrix", UT::F4, 0, F::OffsetOsc, RP::XStretch, 1, 0, 4},
    {6, "ShearMatrix", UT::F4, 1, F::ScaledOsc, RP::XShear, 1, 4, 5},
    {7, "ShearMatrix", UT::F4, 2, F::ScaledOsc, RP::YShear, 1, 6, 6},
    {5, "ShearMatrix", UT::F4, 3, F::OffsetOsc, RP::YStretch, 1, 2, 7},
    {8, "KaleidoscopeAmount", UT::F1, 0, F::Kaleidoscope, RP::KaleidoscopeAmount, -1, 0, 0},
    {9, "KaleidoscopeSlice", UT::F1, 0, F::ScaledOsc, RP::KaleidoscopeSlice, 1, 8, 8},
};

// Only the attenuate components oscillate, on relative phases 0 to 2. Element 10 drives all three
// posterize uniforms.
constexpr Row kColourRows[] = {
    {0, "HSBOffset", UT::F3, 0, F::Scaled, RP::HSBOffset, -1, 0, 0},
    {1, "HSBOffset", UT::F3, 1, F::Scaled, RP::HSBOffset, -1, 0, 0},
    {2, "HSBOffset", UT::F3, 2, F::Scaled, RP::HSBOffset, -1, 0, 0},
    {3, "HSBAttenuate", UT::F3, 0, F::OffsetOsc, RP::HSBAttenuate, 0, 0, 0},
    {4, "HSBAttenuate", UT::F3, 1, F::OffsetOsc, RP::HSBAttenuate, 0, 2, 1},
    {5, "HSBAttenuate", UT::F3, 2, F::OffsetOsc, RP::HSBAttenuate, 0, 4, 2},
    {6, "HSBPowmap", UT::F3, 0, F::Offset, RP::HSBPowmap, -1, 0, 0},
    {7, "HSBPowmap", UT::F3, 1, F::Offset, RP::HSBPowmap, -1, 0, 0},
    {8, "HSBPowmap", UT::F3, 2, F::Offset, RP::HSBPowmap, -1, 0, 0},
    {9, "HueShaper", UT::F1, 0, F::Scaled, RP::HueShaper, -1, 0, 0},
    {10, "Posterize", UT::F1, 0, F::PosterizeLevels, RP::Posterize, -1, 0, 0},
    {10, "PosterizeInvert", UT::F1, 0, F::PosterizeInverse, RP::Posterize, -1, 0, 0},
    {10, "PosterizeSwitch", UT::I1, 0, F::PosterizeSwitch, RP::Posterize, -1, 0, 0},
};

// No row oscillates, so the stages using this table can give empty lfos and a firstPhase of 0 that
// is never read.
constexpr Row kFeedbackFilterRows[] = {
    {0, "BlurAmount", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
    {1, "BlurRadius", UT::F1, 0, F::Offset, RP::BlurRadius, -1, 0, 0},
    {2, "SharpenAmount", UT::F1, 0, F::Scaled, RP::SharpenAmount, -1, 0, 0},
    {3, "SharpenRadius", UT::F1, 0, F::Offset, RP::BlurRadius, -1, 0, 0},
    {4, "TemporalFilter1Amount", UT::F1, 0, F::Scaled, RP::TemporalFilterAmount, -1, 0, 0},
    {5, "TemporalFilter1Resonance", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
    {6, "TemporalFilter2Amount", UT::F1, 0, F::Scaled, RP::TemporalFilterAmount, -1, 0, 0},
    {7, "TemporalFilter2Resonance", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
    {8, "FiltersBoost", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
};

// The feedback filter set without the temporal filters, used by the two block stages.
constexpr Row kBlockFilterRows[] = {
    {0, "BlurAmount", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
    {1, "BlurRadius", UT::F1, 0, F::Offset, RP::BlurRadius, -1, 0, 0},
    {2, "SharpenAmount", UT::F1, 0, F::Scaled, RP::SharpenAmount, -1, 0, 0},
    {3, "SharpenRadius", UT::F1, 0, F::Offset, RP::BlurRadius, -1, 0, 0},
    {4, "FiltersBoost", UT::F1, 0, F::Scaled, RP::Unit, -1, 0, 0},
};

// Five bands of three components; LFO groups in the triple layout.
constexpr Row kColorizeRows[] = {
    {0, "ColorizeBand1", UT::F3, 0, F::ScaledOsc, RP::Unit, 0, 0, 0},
    {1, "ColorizeBand1", UT::F3, 1, F::ScaledOsc, RP::Unit, 0, 1, 1},
    {2, "ColorizeBand1", UT::F3, 2, F::ScaledOsc, RP::Unit, 0, 2, 2},
    {3, "ColorizeBand2", UT::F3, 0, F::ScaledOsc, RP::Unit, 0, 6, 3},
    {4, "ColorizeBand2", UT::F3, 1, F::ScaledOsc, RP::Unit, 0, 7, 4},
    {5, "ColorizeBand2", UT::F3, 2, F::ScaledOsc, RP::Unit, 0, 8, 5},
    {6, "ColorizeBand3", UT::F3, 0, F::ScaledOsc, RP::Unit, 1, 0, 6},
    {7, "ColorizeBand3", UT::F3, 1, F::ScaledOsc, RP::Unit, 1, 1, 7},
    {8, "ColorizeBand3", UT::F3, 2, F::ScaledOsc, RP::Unit, 1, 2, 8},
    {9, "ColorizeBand4", UT::F3, 0, F::ScaledOsc, RP::Unit, 1, 6, 9},
    {10, "ColorizeBand4", UT::F3, 1, F::ScaledOsc, RP::Unit, 1, 7, 10},
    {11, "ColorizeBand4", UT::F3, 2, F::ScaledOsc, RP::Unit, 1, 8, 11},
    {12, "ColorizeBand5", UT::F3, 0, F::ScaledOsc, RP::Unit, 2, 0, 12},
    {13, "ColorizeBand5", UT::F3, 1, F::ScaledOsc, RP::Unit, 2, 1, 13},
    {14, "ColorizeBand5", UT::F3, 2, F::ScaledOsc, RP::Unit, 2, 2, 14},
};

// Row i of the mixer: how much of the background's red, green and blue goes
// into the foreground's red (i = 0), green or blue.
constexpr Row kMatrixRows[] = {
    {0, "bgRGBIntoFgRed", UT::F3, 0, F::ScaledOsc, RP::MatrixMix, 0, 0, 0},
    {1, "bgRGBIntoFgRed", UT::F3, 1, F::ScaledOsc, RP::MatrixMix, 0, 1, 1},
    {2, "bgRGBIntoFgRed", UT::F3, 2, F::ScaledOsc, RP::MatrixMix, 0, 2, 2},
    {3, "bgRGBIntoFgGreen", UT::F3, 0, F::ScaledOsc, RP::MatrixMix, 0, 6, 3},
    {4, "bgRGBIntoFgGreen", UT::F3, 1, F::ScaledOsc, RP::MatrixMix, 0, 7, 4},
    {5, "bgRGBIntoFgGreen", UT::F3, 2, F::ScaledOsc, RP::MatrixMix, 0, 8, 5},
    {6, "bgRGBIntoFgBlue", UT::F3, 0, F::ScaledOsc, RP::MatrixMix, 1, 0, 6},
    {7, "bgRGBIntoFgBlue", UT::F3, 1, F::ScaledOsc, RP::MatrixMix, 1, 1, 7},
    {8, "bgRGBIntoFgBlue", UT::F3, 2, F::ScaledOsc, RP::MatrixMix, 1, 2, 8},
};

// One stage: a family table applied with the stage's names, groups, first
// phase and range constants.
struct Stage {
    // One family table can serve several stages; for example, kAdjustRows serves ch1, ch2 and
    // block2Input.
    std::span<const Row> rows;
    // Index into Layout::tables, from 0 to kPassCount - 1.
    int pass;
    // Prepended to each row suffix. The matrix stage's prefix is empty, so its uniforms carry the
    // bare suffix, for example bgRGBIntoFgRed.
    const char* prefix;
    Group values;
    // Indexed by Row::lfo. Slots left out are null, and buildLayout aborts if a row refers to one.
    std::array<Group, 3> lfos;
    LfoLayout layout;
    // Added to Row::phase. The stages tile the phases back to back: ch1 takes 0 to 7, ch2 mix and
    // key takes 8 to 10, and so on up to final mix and key at 114 to 116, ending exactly at
    // kOscillatorCount.
    int firstPhase;
    // The row of ranges_ that the stage reads, except for properties that rangeStageFor sends to
    // Shared.
    RangeStage ranges;
};

// In pass order, and within a pass in the order the pass lists its uniforms.
const Stage kStages[] = {
    {kAdjustRows, 0, "ch1", &GuiApp::ch1Adjust, {&GuiApp::ch1AdjustLfo}, LfoLayout::Pair, 0, RangeStage::Ch1},
    {kMixAndKeyRows, 0, "ch2", &GuiApp::ch2MixAndKey, {&GuiApp::ch2MixAndKeyLfo}, LfoLayout::Pair, 8,
     RangeStage::Shared},
    {kAdjustRows, 0, "ch2", &GuiApp::ch2Adjust, {&GuiApp::ch2AdjustLfo}, LfoLayout::Pair, 11, RangeStage::Ch2},
    {kMixAndKeyRows, 0, "fb1", &GuiApp::fb1MixAndKey, {&GuiApp::fb1MixAndKeyLfo}, LfoLayout::Pair, 19,
     RangeStage::Shared},
    {kKeyOutlineRows, 0, "fb1", &GuiApp::fb1MixAndKey, {}, LfoLayout::Pair, 0, RangeStage::Fb1},
    {kGeometryRows, 0, "fb1", &GuiApp::fb1Geo1, {&GuiApp::fb1Geo1Lfo1, &GuiApp::fb1Geo1Lfo2}, LfoLayout::Pair, 22,
     RangeStage::Fb1},
    {kColourRows, 0, "fb1", &GuiApp::fb1Color1, {&GuiApp::fb1Color1Lfo1}, LfoLayout::Pair, 31, RangeStage::Fb1},
    {kFeedbackFilterRows, 0, "fb1", &GuiApp::fb1Filters, {}, LfoLayout::Pair, 0, RangeStage::Fb1},

    {kAdjustRows, 1, "block2Input", &GuiApp::block2InputAdjust, {&GuiApp::block2InputAdjustLfo}, LfoLayout::Pair, 34,
     RangeStage::Block2Input},
    {kMixAndKeyRows, 1, "fb2", &GuiApp::fb2MixAndKey, {&GuiApp::fb2MixAndKeyLfo}, LfoLayout::Pair, 42,
     RangeStage::Shared},
    {kGeometryRows, 1, "fb2", &GuiApp::fb2Geo1, {&GuiApp::fb2Geo1Lfo1, &GuiApp::fb2Geo1Lfo2}, LfoLayout::Pair, 45,
     RangeStage::Fb2},
    {kColourRows, 1, "fb2", &GuiApp::fb2Color1, {&GuiApp::fb2Color1Lfo1}, LfoLayout::Pair, 54, RangeStage::Fb2},
    {kFeedbackFilterRows, 1, "fb2", &GuiApp::fb2Filters, {}, LfoLayout::Pair, 0, RangeStage::Fb2},

    {kGeometryRows, 2, "block1", &GuiApp::block1Geo, {&GuiApp::block1Geo1Lfo1, &GuiApp::block1Geo1Lfo2},
     LfoLayout::Pair, 57, RangeStage::Block1},
    {kColorizeRows, 2, "block1", &GuiApp::block1Colorize,
     {&GuiApp::block1ColorizeLfo1, &GuiApp::block1ColorizeLfo2, &GuiApp::block1ColorizeLfo3}, LfoLayout::Triple, 66,
     RangeStage::Block1},
    {kBlockFilterRows, 2, "block1", &GuiApp::block1Filters, {}, LfoLayout::Pair, 0, RangeStage::Block1},
    {kGeometryRows, 2, "block2", &GuiApp::block2Geo, {&GuiApp::block2Geo1Lfo1, &GuiApp::block2Geo1Lfo2},
     LfoLayout::Pair, 81, RangeStage::Block2},
    {kColorizeRows, 2, "block2", &GuiApp::block2Colorize,
     {&GuiApp::block2ColorizeLfo1, &GuiApp::block2ColorizeLfo2, &GuiApp::block2ColorizeLfo3}, LfoLayout::Triple, 90,
     RangeStage::Block2},
    {kBlockFilterRows, 2, "block2", &GuiApp::block2Filters, {}, LfoLayout::Pair, 0, RangeStage::Block2},
    {kMatrixRows, 2, "", &GuiApp::matrixMix, {&GuiApp::matrixMixLfo1, &GuiApp::matrixMixLfo2}, LfoLayout::Triple,
     105, RangeStage::Shared},
    {kMixAndKeyRows, 2, "final", &GuiApp::finalMixAndKey, {&GuiApp::finalMixAndKeyLfo}, LfoLayout::Pair, 114,
     RangeStage::Shared},
};

// Mix and key constants are one set for every stage.
RangeStage rangeStageFor(RangeStage stage, RP property) {
    // The mix, key and matrix constants are read from Shared whatever stage the table names, so
    // every mix and key stage sees one set.
    switch (property) {
        case RP::MixAmount:
        case RP::KeyValue:
        case RP::KeyThreshold:
        case RP::MatrixMix:
            return RangeStage::Shared;
        default:
            return stage;
    }
}

// A stage row resolved to its table slot and its sources.
struct Entry {
    int pass;
    // Index into tables[pass]. Several entries can share one uniform, each writing its own
    // component.
    int uniform;
    int component;
    F formula;
    Group values;
    int element;
    // Already redirected through rangeStageFor.
    RangeStage rangeStage;
    RP range;
    Group lfo;  // null: no oscillator
    int amplitude;
    // Absolute index into lfoPhases, from 0 to 116. It stays 0 and unused when lfo is null.
    int phase;
};

// Its position in Layout::oscillators is the phase it drives. It names the group and element of
// the knob that advances that phase.
struct Oscillator {
    Group lfo = nullptr;
    // The amplitude element plus rateOffset for the stage's layout.
    int rate = 0;
};

// The resolved mapping, the same for every evaluator: built once, never changed.
struct Layout {
    // A deque's push_back never moves existing elements, so the c_str pointers stored in each
    // UniformValue::name stay valid as names are added. A vector could reallocate and invalidate
    // them.
    std::deque<std::string> names;  // stable storage for the uniform names
    // Templates with all values zero; each evaluator copies them in its constructor.
    std::array<std::vector<UniformValue>, kPassCount> tables;
    // In kStages order, which is the order evaluate writes them.
    std::vector<Entry> entries;
    // Indexed by phase.
    std::array<Oscillator, kOscillatorCount> oscillators{};
};

// The layout comes only from the constant tables above, so any fault is a disagreement among them.
// It is reported with the offending index, and the process stops at first use.
[[noreturn]] void layoutFault(const char* what, int index) {
    std::fprintf(stderr, "parameter evaluation table fault: %s %d\n", what, index);
    std::abort();
}

// For each stage row, this finds or appends the uniform by its full name and resolves the entry.
// It then claims the row's phase, if it has one. At the end it checks that every phase was claimed
// exactly once.
Layout buildLayout() {
    Layout layout;
    std::array<int, kOscillatorCount> phaseUses{};
    for (const Stage& stage : kStages) {
        auto& table = layout.tables[static_cast<std::size_t>(stage.pass)];
        for (const Row& row : stage.rows) {
            // For example, fb1 with ShearMatrix gives fb1ShearMatrix.
            std::string name = std::string(stage.prefix) + row.suffix;
            int uniform = -1;
            // Rows can land on one uniform: the four ShearMatrix components, or the fb1
            // mix-and-key and key-outline stages. The first row that names a uniform fixes its
            // type and slot, so each table is in order of first appearance.
            for (std::size_t u = 0; u < table.size(); ++u)
                if (name == table[u].name) uniform = static_cast<int>(u);
            if (uniform < 0) {
                layout.names.push_back(name);
                table.push_back(UniformValue{layout.names.back().c_str(), row.type, {0, 0, 0, 0}, 0});
                uniform = static_cast<int>(table.size()) - 1;
            }
            // Built with no oscillator; filled in below when the row has one.
            Entry e{stage.pass, uniform,     row.component, row.formula, stage.values, row.element,
                    rangeStageFor(stage.ranges, row.range), row.range, nullptr, row.amplitude, 0};
            if (row.lfo >= 0) {
                e.lfo = stage.lfos[static_cast<std::size_t>(row.lfo)];
                // For example, the fb1 geometry YStretch row gets phase 22 + 7 = 29, group
                // fb1Geo1Lfo2, amplitude element 2 and, in the pair layout, rate element 3.
                e.phase = stage.firstPhase + row.phase;
                if (e.lfo == nullptr || e.phase < 0 || e.phase >= kOscillatorCount) layoutFault("phase", e.phase);
                auto p = static_cast<std::size_t>(e.phase);
                // A second claim means two stages' phase ranges overlap.
                if (phaseUses[p]++ != 0) layoutFault("phase used twice", e.phase);
                layout.oscillators[p] = Oscillator{e.lfo, row.amplitude + rateOffset(stage.layout)};
            }
            layout.entries.push_back(e);
        }
    }
    // A phase nobody claimed would leave a null group for advanceLfoPhases, so the firstPhase
    // values must cover 0 to 116 with no gap.
    for (int p = 0; p < kOscillatorCount; ++p)
        if (phaseUses[static_cast<std::size_t>(p)] != 1) layoutFault("phase without oscillator", p);
    return layout;
}

const Layout& layout() {
    // A function-local static: built on the first call, with thread-safe initialisation as C++
    // guarantees. Every evaluator and both free functions share it.
    static const Layout built = buildLayout();
    return built;
}

// Used as the rotate and kaleidoscope slice ranges.
constexpr float kPi = 3.14159265358979323846f;

// An oscillator's rate and amplitude held to the knob's own range, -1..1,
// where they are used. A preset can hold anything: a rate of 3e38 would run
// the phase to infinity in a few frames, and the sine of that is NaN, which
// even an amplitude of 0 passes on. Not a number counts as 0 (stopped,
// silent).
float oscillatorKnob(float x) {
    // Every comparison with NaN is false, so NaN falls through all three tests to 0, while
    // infinities clamp to -1 or 1.
    if (x >= -1.0f && x <= 1.0f) return x;
    if (x > 1.0f) return 1.0f;
    if (x < -1.0f) return -1.0f;
    return 0.0f;
}

}  // namespace

// Each matching entry yields a value source. If it oscillates, it also yields an amplitude source
// that carries its rate element. An unknown pass gives an empty list.
std::vector<UniformSource> uniformSources(int pass, std::string_view name) {
    std::vector<UniformSource> sources;
    if (pass < 0 || pass >= kPassCount) return sources;
    const Layout& l = layout();
    const auto& table = l.tables[static_cast<std::size_t>(pass)];
    for (const Entry& e : l.entries) {
        // The pass test must come first: e.uniform indexes only its own pass's table.
        if (e.pass != pass || name != table[static_cast<std::size_t>(e.uniform)].name) continue;
        sources.push_back(UniformSource{e.values, e.element, e.formula, false, -1});
        if (e.lfo != nullptr)
            sources.push_back(UniformSource{e.lfo, e.amplitude, e.formula, true,
                                            l.oscillators[static_cast<std::size_t>(e.phase)].rate});
    }
    return sources;
}

// The slot comes from the shared layout. Each evaluator's tables are copies in the same order, so
// the slot holds for all of them.
int uniformSlot(int pass, std::string_view name) {
    if (pass < 0 || pass >= kPassCount) return -1;
    const auto& table = layout().tables[static_cast<std::size_t>(pass)];
    for (std::size_t u = 0; u < table.size(); ++u)
        if (name == table[u].name) return static_cast<int>(u);
    return -1;
}

ParameterEvaluation::ParameterEvaluation() {
    // Unit is 1 in every stage, Shared included; every other constant starts at 0 from the
    // value-initialised array.
    for (auto& stage : ranges_) stage[static_cast<std::size_t>(RP::Unit)] = 1.0f;
    auto set = [this](RangeStage s, RP p, float v) { setRange(s, p, v); };

    // Constructor values of the size-following ranges; the first processing
    // size request replaces them before anything is drawn.
    const float sizeX[] = {-640.0f, -640.0f, -640.0f, -80.0f, -80.0f, -1280.0f, -1280.0f};
    const float sizeY[] = {480.0f, 480.0f, 480.0f, 80.0f, 80.0f, 720.0f, 720.0f};
    // Indices 0 to 6 are Ch1 through Block2 in enum order, so sizeX[s] and sizeY[s] pair with the
    // stage. For example, Fb1 gets -80 and 80. Shared is left out of the loop.
    for (int s = 0; s < 7; ++s) {
        auto stage = static_cast<RangeStage>(s);
        bool feedback = stage == RangeStage::Fb1 || stage == RangeStage::Fb2;
        bool block = stage == RangeStage::Block1 || stage == RangeStage::Block2;
        set(stage, RP::XDisplace, sizeX[s]);
        set(stage, RP::YDisplace, sizeY[s]);
        set(stage, RP::ZDisplace, feedback ? 0.5f : 1.0f);
        set(stage, RP::Rotate, kPi);
        set(stage, RP::KaleidoscopeAmount, 21.0f);
        set(stage, RP::KaleidoscopeSlice, kPi);
        // Block stages use the geometry, colorize and block filter tables, none of which has a
        // posterize row.
        if (!block) set(stage, RP::Posterize, 15.0f);
        set(stage, RP::BlurRadius, 9.0f);
        set(stage, RP::SharpenAmount, feedback ? 0.6f : 1.0f);
        // Only the feedback stages read the shear, colour-offset, powmap, hue-shaper and temporal
        // constants. Ch1 and Ch2 attenuate with Unit.
        if (feedback) {
            set(stage, RP::XStretch, 0.25f);
            set(stage, RP::XShear, -0.25f);
            set(stage, RP::YShear, 0.25f);
            set(stage, RP::YStretch, 0.25f);
            set(stage, RP::HSBOffset, 0.25f);
            set(stage, RP::HSBAttenuate, 0.25f);
            set(stage, RP::HSBPowmap, 0.1f);
            set(stage, RP::HueShaper, 1.0f);
            set(stage, RP::TemporalFilterAmount, 2.0f);
        }
        // The blocks use the geometry table's shear rows but take wider ranges than the feedback
        // loops.
        if (block) {
            set(stage, RP::XStretch, 1.0f);
            set(stage, RP::XShear, -1.0f);
            set(stage, RP::YShear, 1.0f);
            set(stage, RP::YStretch, 1.0f);
        }
    }
    set(RangeStage::Shared, RP::MixAmount, 2.0f);
    set(RangeStage::Shared, RP::KeyValue, 1.0f);
    set(RangeStage::Shared, RP::KeyThreshold, 1.7330508f);
    set(RangeStage::Shared, RP::MatrixMix, 6.0f);

    // Copying forces the layout build here, so a table fault aborts at construction rather than
    // mid-frame. The copied names point into the static layout's deque.
    tables_ = layout().tables;
}

std::span<const UniformValue> ParameterEvaluation::passTable(int pass) const {
    // An out-of-range pass gives an empty span.
    if (pass < 0 || pass >= kPassCount) return {};
    return tables_[static_cast<std::size_t>(pass)];
}

const UniformValue* ParameterEvaluation::find(std::string_view name) const {
    // Searches passes in order and returns the first match, pointing into this evaluator's own
    // table.
    for (const auto& table : tables_)
        for (const auto& u : table)
            if (name == u.name) return &u;
    return nullptr;
}

float ParameterEvaluation::range(RangeStage stage, RangeProperty property) const {
    // Indexed directly by the enum values.
    return ranges_[static_cast<std::size_t>(stage)][static_cast<std::size_t>(property)];
}

void ParameterEvaluation::setRange(RangeStage stage, RangeProperty property, float value) {
    ranges_[static_cast<std::size_t>(stage)][static_cast<std::size_t>(property)] = value;
}

// The channel inputs and block2Input get the full width and height as their X and Y ranges. The
// shown ofApp calls this only after a new size has been allocated.
void ParameterEvaluation::rewriteSizeRanges(float w, float h) {
    for (RangeStage s : {RangeStage::Ch1, RangeStage::Ch2, RangeStage::Block2Input}) {
        setRange(s, RP::XDisplace, w);
        setRange(s, RP::YDisplace, h);
    }
    // Both feedback ranges follow the width.
    for (RangeStage s : {RangeStage::Fb1, RangeStage::Fb2}) {
        // Computed in double, then narrowed: a width of 1280 gives -80 and 80, the constructor's
        // feedback values.
        setRange(s, RP::XDisplace, static_cast<float>(static_cast<double>(w) * -0.0625));
        setRange(s, RP::YDisplace, static_cast<float>(static_cast<double>(w) * 0.0625));
    }
    // Block 2's X range is the height; the blocks' Y ranges stay 720.
    setRange(RangeStage::Block1, RP::XDisplace, w);
    // Block2's X range takes the height; neither block's Y range is touched here.
    setRange(RangeStage::Block2, RP::XDisplace, h);
}

// For example, a rate knob of 0.5 with the default scale of 0.15 moves its phase by 0.075 per
// call.
void ParameterEvaluation::advanceLfoPhases(const GuiApp& gui) {
    const auto& oscillators = layout().oscillators;
    for (std::size_t p = 0; p < oscillators.size(); ++p) {
        const Oscillator& o = oscillators[p];
        // o.lfo is never null here, because buildLayout aborted on any phase without an
        // oscillator.
        lfoPhases[p] = lfoPhases[p] + lfoRateScale * oscillatorKnob((gui.*o.lfo).values[o.rate]);
    }
}

// Writes into the preallocated tables_, one component, or the int for a switch, per entry, in
// layout order.
void ParameterEvaluation::evaluate(const GuiApp& gui) {
    for (const Entry& e : layout().entries) {
        // Value knobs are used as stored; only oscillator knobs pass through oscillatorKnob.
        const float v = (gui.*e.values).values[e.element];
        const float r = range(e.rangeStage, e.range);
        // A silent oscillator adds exactly nothing, whatever its phase holds.
        float oscillation = 0.0f;
        if (e.lfo != nullptr) {
            const float a = oscillatorKnob((gui.*e.lfo).values[e.amplitude]);
            // For example, fb1 XStretch with r 0.25, v 0.4, a 0.5 and a sine of 1 comes out as 1 +
            // 0.1 + 0.125 = 1.225 under OffsetOsc.
            if (a != 0.0f) oscillation = r * a * std::sin(lfoPhases[static_cast<std::size_t>(e.phase)]);
        }
        UniformValue& u = tables_[static_cast<std::size_t>(e.pass)][static_cast<std::size_t>(e.uniform)];
        // Bound even for PosterizeSwitch, which writes u.i instead and leaves out untouched.
        float& out = u.v[e.component];
        switch (e.formula) {
            case F::Scaled:
                out = r * v;
                break;
            case F::ScaledOsc:
                out = r * v + oscillation;
                break;
            case F::Offset:
                out = 1.0f + r * v;
                break;
            case F::OffsetOsc:
                out = 1.0f + r * v + oscillation;
                break;
            case F::PosterizeLevels:
                // With r 15, v 0 gives 16 levels and v 1 gives 1 level.
                out = (1.0f - v) * r + 1.0f;
                break;
            case F::PosterizeInverse:
                // The reciprocal of the levels value: 16 levels give 0.0625.
                out = 1.0f / ((1.0f - v) * r + 1.0f);
                break;
            case F::PosterizeSwitch:
                // The switch is on for any positive v.
                u.i = v > 0.0f ? 1 : 0;
                break;
            case F::Kaleidoscope:
                // v 0.5 with r 21 gives floor(10.5) = 10.
                out = std::floor(v * r);
                break;
            case F::OutlineThickness:
                // A fixed factor: its row names Unit, but this formula reads no range.
                out = v * 0.2f;
                break;
        }
    }
}
