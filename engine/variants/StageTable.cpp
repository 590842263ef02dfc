#include "engine/variants/StageTable.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "engine/eval/ParameterEvaluation.h"
#include "midi/MacroSlots.h"

namespace {

// Each stage: its #define, its parent, then the uniforms of the programs
// (data/shadersGL3) it reads: controls, switches, and the rest. Every
// control uniform that only a stage (or a stage under it) reads is named by
// it, so leaving the stage out loses nothing the picture needs; the engine
// suite links each variant and holds the names to what the compiler keeps.
// The kaleidoscope lives inside the geometry: its amount turns the geometry
// on too. A rotate mode only moves the pivot of a rotation, so it is no
// stage of its own. The stage numbers (FIRST, LAYER) are positions in the
// program's list.
// clang-format off
#define SWITCH(GROUP, NAME) StageSwitch{#GROUP #NAME, &GuiApp::GROUP##NAME}
#define GEOMETRY_SWITCHES(GROUP) \
    {SWITCH(GROUP, HMirror), SWITCH(GROUP, VMirror), SWITCH(GROUP, HFlip), SWITCH(GROUP, VFlip)}

#define FILTERS_STAGE(P, GROUP, PARENT)                                                            \
    Stage{"NO_" P "_FILTERS", PARENT,                                                              \
          {#GROUP "BlurAmount", #GROUP "SharpenAmount", #GROUP "FiltersBoost"}, {}, {}}

// Within the filters, blur and sharpen: the read of the average. With both
// at rest (boost alone on), or cancelling (the filter's weight, blur minus
// sharpen as evaluated, is 0), a filter makes no average, and a program
// that still read one would pay the full price of a read of its unit's
// stand-in (engine/FilterCopies.cpp); its variant leaves the read out.
// FILTERS is the filters stage's position in the program's list; the
// average stages come after every other, so the positions above stay as
// they are.
#define AVERAGE_STAGE(P, GROUP, FILTERS)                                                           \
    Stage{"NO_" P "_AVERAGE", FILTERS, {#GROUP "BlurAmount", #GROUP "SharpenAmount"}, {},         \
          {#GROUP "BlurRadius", #GROUP "SharpenRadius"}, #GROUP "BlurAmount", #GROUP "SharpenAmount"}

#define ADJUST_STAGES(P, GROUP, PARENT, FIRST)                                                     \
    Stage{"NO_" P "_GEOMETRY", PARENT,                                                             \
          {#GROUP "XYDisplace", #GROUP "ZDisplace", #GROUP "Rotate", #GROUP "KaleidoscopeAmount"}, \
          GEOMETRY_SWITCHES(GROUP), {#GROUP "GeoOverflow", #GROUP "KaleidoscopeSlice"}},           \
        Stage{"NO_" P "_KALEIDOSCOPE", FIRST, {#GROUP "KaleidoscopeAmount"}, {},                   \
              {#GROUP "KaleidoscopeSlice"}},                                                       \
        FILTERS_STAGE(P, GROUP, PARENT),                                                           \
        Stage{"NO_" P "_COLOUR", PARENT, {#GROUP "HSBAttenuate", #GROUP "PosterizeSwitch"},        \
              {SWITCH(GROUP, HueInvert), SWITCH(GROUP, SaturationInvert), SWITCH(GROUP, BrightInvert), \
               SWITCH(GROUP, RGBInvert), SWITCH(GROUP, Solarize)},                                 \
              {#GROUP "Posterize", #GROUP "PosterizeInvert"}}

#define GEOMETRY_STAGES(P, GROUP, PARENT, FIRST)                                                   \
    Stage{"NO_" P "_GEOMETRY", PARENT,                                                             \
          {#GROUP "XYDisplace", #GROUP "ZDisplace", #GROUP "Rotate", #GROUP "ShearMatrix",         \
           #GROUP "KaleidoscopeAmount"},                                                           \
          GEOMETRY_SWITCHES(GROUP),                                                                \
          {#GROUP "RotateMode", #GROUP "GeoOverflow", #GROUP "KaleidoscopeSlice"}},                \
        Stage{"NO_" P "_KALEIDOSCOPE", FIRST, {#GROUP "KaleidoscopeAmount"}, {},                   \
              {#GROUP "KaleidoscopeSlice"}}

// A layer keyed and mixed over the picture is on while it is mixed in or
// keyed; the key colour, soft edge and modes only shape it.
#define MIX_READS(GROUP) \
    #GROUP "KeyValue", #GROUP "KeySoft", #GROUP "KeyOrder", #GROUP "MixType", #GROUP "MixOverflow"

#define FEEDBACK_STAGES(P, GROUP, LAYER, ...)                                                      \
    Stage{"NO_" P, -1, {#GROUP "MixAmount", #GROUP "KeyThreshold"}, {},                            \
          {MIX_READS(GROUP) __VA_OPT__(, ) __VA_ARGS__}},                                          \
        GEOMETRY_STAGES(P, GROUP, LAYER, LAYER + 1),                                               \
        FILTERS_STAGE(P, GROUP, LAYER),                                                            \
        Stage{"NO_" P "_COLOUR", LAYER,                                                            \
              {#GROUP "HSBOffset", #GROUP "HSBAttenuate", #GROUP "HSBPowmap", #GROUP "HueShaper",  \
               #GROUP "PosterizeSwitch"},                                                          \
              {SWITCH(GROUP, HueInvert), SWITCH(GROUP, SaturationInvert), SWITCH(GROUP, BrightInvert)}, \
              {#GROUP "Posterize", #GROUP "PosterizeInvert"}},                                     \
        Stage{"NO_" P "_TEMPORAL1", LAYER,                                                         \
              {#GROUP "TemporalFilter1Amount", #GROUP "TemporalFilter1Resonance"}, {}, {}},        \
        Stage{"NO_" P "_TEMPORAL2", LAYER,                                                         \
              {#GROUP "TemporalFilter2Amount", #GROUP "TemporalFilter2Resonance"}, {}, {}}

// Block 1: channel 1 is the picture; channel 2 and the feedback are layers
// mixed over it, whose stages only matter while the layer is mixed in.
// Channel 2's posterize levels also carry whether its input has a picture;
// the key outline only shows on the feedback layer.
std::vector<Stage> program1() {
    return {
        ADJUST_STAGES("CH1", ch1, -1, 0),
        Stage{"NO_CH2", -1, {"ch2MixAmount", "ch2KeyThreshold"}, {},
              {MIX_READS(ch2), "ch2Posterize", "ch2PosterizeInvert"}},
        ADJUST_STAGES("CH2", ch2, 4, 5),
        FEEDBACK_STAGES("FB1", fb1, 9, "fb1KeyOutlineSwitch", "fb1KeyOutlineThick", "fb1KeyOutlineColor"),
        AVERAGE_STAGE("CH1", ch1, 2),
        AVERAGE_STAGE("CH2", ch2, 7),
        AVERAGE_STAGE("FB1", fb1, 12),
    };
}

// Block 2: the selected input is the picture, the feedback a layer.
std::vector<Stage> program2() {
    return {
        ADJUST_STAGES("INPUT", block2Input, -1, 0),
        FEEDBACK_STAGES("FB2", fb2, 4),
        AVERAGE_STAGE("INPUT", block2Input, 2),
        AVERAGE_STAGE("FB2", fb2, 7),
    };
}

// Block 3: block 1 is the picture; block 2 only matters to the matrix mixer
// and the final mix. With zero gains the mixer passes block 1 through
// whatever its type, and the final mix with no amount, threshold or soft
// edge does too (with the mixer on it always applies its key, which then
// changes nothing: the gains only shape it).
#define BLOCK_STAGES(P, GROUP, PARENT, FIRST)                                                      \
    GEOMETRY_STAGES(P, GROUP, PARENT, FIRST),                                                      \
        FILTERS_STAGE(P, GROUP, PARENT),                                                           \
        Stage{"NO_" P "_COLORIZE", PARENT, {}, {SWITCH(GROUP, ColorizeSwitch)},                    \
              {#GROUP "ColorizeHSB_RGB", #GROUP "ColorizeBand1", #GROUP "ColorizeBand2",           \
               #GROUP "ColorizeBand3", #GROUP "ColorizeBand4", #GROUP "ColorizeBand5"}}

#define MATRIX_GAINS "bgRGBIntoFgRed", "bgRGBIntoFgGreen", "bgRGBIntoFgBlue"
#define FINAL_MIX "finalMixAmount", "finalKeyThreshold", "finalKeySoft"

std::vector<Stage> program3() {
    return {
        BLOCK_STAGES("BLOCK1", block1, -1, 0),
        Stage{"NO_BLOCK2", -1, {MATRIX_GAINS, FINAL_MIX}, {}, {}},
        BLOCK_STAGES("BLOCK2", block2, 4, 5),
        Stage{"NO_MATRIX", 4, {MATRIX_GAINS}, {}, {"matrixMixType", "matrixMixOverflow"}},
        Stage{"NO_FINAL_MIX", 4, {FINAL_MIX}, {},
              {"finalKeyValue", "finalKeyOrder", "finalMixType", "finalMixOverflow", MATRIX_GAINS}},
        AVERAGE_STAGE("BLOCK1", block1, 2),
        AVERAGE_STAGE("BLOCK2", block2, 7),
    };
}
// clang-format on

#undef SWITCH
#undef GEOMETRY_SWITCHES
#undef FILTERS_STAGE
#undef AVERAGE_STAGE
#undef ADJUST_STAGES
#undef GEOMETRY_STAGES
#undef MIX_READS
#undef FEEDBACK_STAGES
#undef BLOCK_STAGES
#undef MATRIX_GAINS
#undef FINAL_MIX

[[noreturn]] void tableFault(const char* what, const char* stage, const char* name) {
    std::fprintf(stderr, "stage table fault: %s: %s %s\n", what, stage, name);
    std::abort();
}

int groupOf(ParameterGroup GuiApp::*member) {
    for (const GroupInfo& g : kGroups)
        if (g.member == member) return g.index;
    return -1;
}

// A weight's two uniforms are controls of its stage, so that the stage's
// knobs are every knob that can move them apart, and one-component values
// the evaluation writes.
void deriveWeightSlots(Stage& stage, int pass) {
    if (stage.weightPlus == nullptr && stage.weightMinus == nullptr) return;
    const char* names[2] = {stage.weightPlus, stage.weightMinus};
    // The span points into the evaluation, which must outlive every read.
    const ParameterEvaluation evaluation;
    const std::span<const UniformValue> table = evaluation.passTable(pass);
    for (int w = 0; w < 2; ++w) {
        if (names[w] == nullptr) tableFault("a weight of one uniform", stage.leaveOut, "");
        bool control = false;
        for (const char* c : stage.controls) control = control || std::string_view(c) == names[w];
        if (!control) tableFault("weight not among the controls", stage.leaveOut, names[w]);
        const int slot = uniformSlot(pass, names[w]);
        if (slot < 0 || table[static_cast<std::size_t>(slot)].type != UniformType::F1)
            tableFault("weight not an evaluated float", stage.leaveOut, names[w]);
        stage.weightSlots[w] = slot;
    }
}

// The knobs of a stage's controls, from the evaluation's own table. A
// posterize switch is on only above 0; every other knob is neutral at 0.
void deriveKnobs(Stage& stage, int pass) {
    int count = 0;
    for (const char* uniform : stage.controls) {
        const std::vector<UniformSource> sources = uniformSources(pass, uniform);
        if (sources.empty()) tableFault("no evaluated uniform", stage.leaveOut, uniform);
        for (const UniformSource& source : sources) {
            const int group = groupOf(source.group);
            if (group < 0) tableFault("no group", stage.leaveOut, uniform);
            const Neutral neutral =
                !source.amplitude && source.formula == Formula::PosterizeSwitch ? Neutral::NotPositive : Neutral::Zero;
            int k = 0;
            while (k < count && (stage.knobs[k].group != group || stage.knobs[k].neutral != neutral ||
                                 stage.knobs[k].amplitudes != source.amplitude))
                ++k;
            if (k == count) {
                if (count == kMaxStageKnobs) tableFault("too many knob groups", stage.leaveOut, uniform);
                stage.knobs[count++] = Knobs{group, 0, neutral, source.amplitude};
            }
            stage.knobs[k].elements = static_cast<std::uint16_t>(stage.knobs[k].elements | (1u << source.element));
        }
    }
    if (stage.switchFields.size() > static_cast<std::size_t>(kMaxStageSwitches))
        tableFault("too many switches", stage.leaveOut, "");
    for (std::size_t s = 0; s < stage.switchFields.size(); ++s) stage.switches[s] = stage.switchFields[s].field;
    deriveWeightSlots(stage, pass);
}

// An average stage sits under the filters stage of its own picture.
void checkAverageParent(const std::vector<Stage>& stages, const Stage& stage) {
    const std::string name = stage.leaveOut;
    const std::string tail = "_AVERAGE";
    if (!name.ends_with(tail)) return;
    const std::string filters = name.substr(0, name.size() - tail.size()) + "_FILTERS";
    if (stage.parent < 0 || filters != stages[static_cast<std::size_t>(stage.parent)].leaveOut)
        tableFault("not under its filters stage", stage.leaveOut, filters.c_str());
}

// Built on first use, never changed after.
const std::array<std::vector<Stage>, kProgramCount>& programs() {
    static const std::array<std::vector<Stage>, kProgramCount> built = [] {
        std::array<std::vector<Stage>, kProgramCount> all = {program1(), program2(), program3()};
        for (int p = 0; p < kProgramCount; ++p)
            for (Stage& stage : all[static_cast<std::size_t>(p)]) {
                deriveKnobs(stage, p);
                checkAverageParent(all[static_cast<std::size_t>(p)], stage);
            }
        return all;
    }();
    return built;
}

bool awayFromNeutral(const GuiApp& gui, const Knobs& k, const MacroTargets& targets) {
    const ParameterGroup& g = gui.group(k.group);
    if ((targets.elements[k.group] & k.elements) != 0) return true;
    for (int e = 0; e < 16; ++e) {
        if ((k.elements & (1u << e)) == 0) continue;
        const float v = g.values[e];
        if (k.neutral == Neutral::Zero ? v != 0.0f : v > 0.0f) return true;
    }
    return false;
}

bool stageActive(const GuiApp& gui, const Stage& stage, const MacroTargets& targets) {
    for (const Knobs& k : stage.knobs)
        if (k.group >= 0 && awayFromNeutral(gui, k, targets)) return true;
    for (bool GuiApp::*s : stage.switches)
        if (s != nullptr && gui.*s) return true;
    return false;
}

// A weighted stage whose weight is 0 this frame and stays 0 until the next
// key: its two uniforms are equal as evaluated (so the programs' bounded
// difference is 0 too), no macro targets a knob of theirs and no oscillator
// moves them. Then the stage changes nothing in the picture, however far
// its knobs are from rest.
bool weightSurelyZero(const GuiApp& gui, const Stage& stage, const MacroTargets& targets,
                      std::span<const UniformValue> evaluated) {
    if (stage.weightSlots[0] < 0) return false;
    for (const Knobs& k : stage.knobs) {
        if (k.group < 0) continue;
        if ((targets.elements[k.group] & k.elements) != 0) return false;
        if (k.amplitudes && awayFromNeutral(gui, k, targets)) return false;
    }
    const auto slot = [&](int w) { return static_cast<std::size_t>(stage.weightSlots[w]); };
    if (slot(0) >= evaluated.size() || slot(1) >= evaluated.size()) return false;
    return evaluated[slot(0)].v[0] == evaluated[slot(1)].v[0];
}

}  // namespace

std::span<const Stage> programStages(int pass) {
    if (pass < 0 || pass >= kProgramCount) return {};
    return programs()[static_cast<std::size_t>(pass)];
}

StageMask fullKey(int pass) {
    const auto n = programStages(pass).size();
    return n >= 32 ? ~StageMask{0} : (StageMask{1} << n) - 1;
}

StageMask stageBit(int pass, std::string_view leaveOut) {
    const std::span<const Stage> stages = programStages(pass);
    for (std::size_t k = 0; k < stages.size(); ++k)
        if (leaveOut == stages[k].leaveOut) return StageMask{1} << k;
    const std::string program = "in program " + std::to_string(pass);
    tableFault("no such stage", std::string(leaveOut).c_str(), program.c_str());
}

void MacroTargets::collect(const GuiApp& gui) {
    for (auto& e : elements) e = 0;
    for (const auto& selectors : gui.selectMacro)
        for (const MacroSlot& slot : kMacroSlots) {
            const int s = selectors[slot.slot];
            if (slot.kind == MacroSlotKind::Group && s >= 1 && s <= 16)
                elements[slot.group] = static_cast<std::uint16_t>(elements[slot.group] | (1u << (s - 1)));
        }
}

StageMask variantKey(int pass, const GuiApp& gui, const MacroTargets& targets, const ParameterEvaluation& evaluated) {
    const std::span<const Stage> stages = programStages(pass);
    const std::span<const UniformValue> values = evaluated.passTable(pass);
    StageMask key = 0;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const Stage& stage = stages[i];
        const bool parentActive = stage.parent < 0 || (key & (StageMask{1} << stage.parent)) != 0;
        if (parentActive && stageActive(gui, stage, targets) && !weightSurelyZero(gui, stage, targets, values))
            key |= StageMask{1} << i;
    }
    return key;
}

std::string variantSource(const std::string& source, int pass, StageMask key) {
    if (key == fullKey(pass)) return source;
    const std::size_t versionEnd = source.find('\n');
    if (versionEnd == std::string::npos) return source;
    std::string preamble;
    const std::span<const Stage> stages = programStages(pass);
    for (std::size_t i = 0; i < stages.size(); ++i)
        if ((key & (StageMask{1} << i)) == 0) preamble += std::string("#define ") + stages[i].leaveOut + "\n";
    preamble += "#line 2\n";
    std::string out = source;
    out.insert(versionEnd + 1, preamble);
    return out;
}
