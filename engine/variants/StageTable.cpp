#include "engine/variants/StageTable.h"

#include <initializer_list>
#include <string_view>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/MacroSlots.h"

namespace {

constexpr int G(std::string_view key) {
    for (const GroupInfo& g : kGroups)
        if (g.key == key) return g.index;
    throw "no such group";  // a compile error in a constant expression
}

constexpr std::uint16_t E(std::initializer_list<int> elements) {
    std::uint16_t mask = 0;
    for (int e : elements) mask = static_cast<std::uint16_t>(mask | (1u << e));
    return mask;
}

constexpr Knobs K(std::string_view group, std::initializer_list<int> elements, Neutral n = Neutral::Zero) {
    return {G(group), E(elements), n};
}

// Element numbers below follow the groups' layouts (see the evaluation's
// family tables): adjust 0-3 displace, zoom and rotate, 4-6 HSB attenuate, 7
// posterize, 8 kaleidoscope amount, 10 blur amount, 12 sharpen amount, 14
// boost, LFO amplitudes 0, 2, 4, 6 of the geometry and 8, 10, 12 of the
// attenuation; geometry 0-7 displace, zoom, rotate and shear, 8 kaleidoscope
// amount, LFO amplitudes 0, 2, 4, 6 in both groups; mix and key 0 amount, 4
// threshold, 5 soft, LFO amplitudes 0, 2, 4; feedback filters 0 blur, 2
// sharpen, 4-5 temporal filter 1, 6-7 temporal filter 2, 8 boost; colour 0-9
// offset, attenuate, power map and hue shaper, 10 posterize, LFO amplitudes
// 0, 2, 4. The kaleidoscope lives inside the geometry: its amount turns the
// geometry on too. A rotate mode only moves the pivot of a rotation, so it
// is no stage of its own. The stage numbers (FIRST, LAYER) are positions in
// the program's list.
// clang-format off
#define GEOMETRY_SWITCHES(GROUP) \
    {&GuiApp::GROUP##HMirror, &GuiApp::GROUP##VMirror, &GuiApp::GROUP##HFlip, &GuiApp::GROUP##VFlip}

#define ADJUST_STAGES(P, GROUP, PARENT, FIRST)                                                                   \
    Stage{"NO_" P "_GEOMETRY", PARENT, {K(#GROUP "Adjust", {0, 1, 2, 3, 8}), K(#GROUP "AdjustLfo", {0, 2, 4, 6})}, \
          GEOMETRY_SWITCHES(GROUP)},                                                                          \
        Stage{"NO_" P "_KALEIDOSCOPE", FIRST, {K(#GROUP "Adjust", {8})}, {}},                                  \
        Stage{"NO_" P "_FILTERS", PARENT, {K(#GROUP "Adjust", {10, 12, 14})}, {}},                             \
        Stage{"NO_" P "_COLOUR",                                                                               \
              PARENT,                                                                                          \
              {K(#GROUP "Adjust", {4, 5, 6}), K(#GROUP "Adjust", {7}, Neutral::NotPositive),                   \
               K(#GROUP "AdjustLfo", {8, 10, 12})},                                                            \
              {&GuiApp::GROUP##HueInvert, &GuiApp::GROUP##SaturationInvert, &GuiApp::GROUP##BrightInvert,     \
               &GuiApp::GROUP##RGBInvert, &GuiApp::GROUP##Solarize}}

#define GEOMETRY_STAGES(P, GROUP, GEO, PARENT, FIRST)                                                   \
    Stage{"NO_" P "_GEOMETRY",                                                                        \
          PARENT,                                                                                     \
          {K(#GROUP GEO, {0, 1, 2, 3, 4, 5, 6, 7, 8}), K(#GROUP "Geo1Lfo1", {0, 2, 4, 6}),           \
           K(#GROUP "Geo1Lfo2", {0, 2, 4, 6})},                                                       \
          GEOMETRY_SWITCHES(GROUP)},                                                                  \
        Stage{"NO_" P "_KALEIDOSCOPE", FIRST, {K(#GROUP GEO, {8})}, {}}

#define FEEDBACK_STAGES(P, GROUP, LAYER)                                                                          \
    Stage{"NO_" P, -1, {K(#GROUP "MixAndKey", {0, 4}), K(#GROUP "MixAndKeyLfo", {0, 2})}, {}},                    \
        GEOMETRY_STAGES(P, GROUP, "Geo1", LAYER, LAYER + 1),                                                       \
        Stage{"NO_" P "_FILTERS", LAYER, {K(#GROUP "Filters", {0, 2, 8})}, {}},                                  \
        Stage{"NO_" P "_COLOUR",                                                                                 \
              LAYER,                                                                                             \
              {K(#GROUP "Color1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), K(#GROUP "Color1", {10}, Neutral::NotPositive), \
               K(#GROUP "Color1Lfo1", {0, 2, 4})},                                                               \
              {&GuiApp::GROUP##HueInvert, &GuiApp::GROUP##SaturationInvert, &GuiApp::GROUP##BrightInvert}},      \
        Stage{"NO_" P "_TEMPORAL1", LAYER, {K(#GROUP "Filters", {4, 5})}, {}},                                   \
        Stage{"NO_" P "_TEMPORAL2", LAYER, {K(#GROUP "Filters", {6, 7})}, {}}

// Block 1: channel 1 is the picture; channel 2 and the feedback are layers
// mixed over it, whose stages only matter while the layer is mixed in.
const Stage kProgram1[] = {
    ADJUST_STAGES("CH1", ch1, -1, 0),
    Stage{"NO_CH2", -1, {K("ch2MixAndKey", {0, 4}), K("ch2MixAndKeyLfo", {0, 2})}, {}},
    ADJUST_STAGES("CH2", ch2, 4, 5),
    FEEDBACK_STAGES("FB1", fb1, 9),
};

// Block 2: the selected input is the picture, the feedback a layer.
const Stage kProgram2[] = {
    ADJUST_STAGES("INPUT", block2Input, -1, 0),
    FEEDBACK_STAGES("FB2", fb2, 4),
};

// Block 3: block 1 is the picture; block 2 only matters to the matrix mixer
// and the final mix. With zero gains the mixer passes block 1 through
// whatever its type, and the final mix with no amount, threshold or soft
// edge does too.
#define BLOCK_STAGES(P, GROUP, PARENT, FIRST)                                   \
    GEOMETRY_STAGES(P, GROUP, "Geo", PARENT, FIRST),                              \
        Stage{"NO_" P "_FILTERS", PARENT, {K(#GROUP "Filters", {0, 2, 4})}, {}}, \
        Stage{"NO_" P "_COLORIZE", PARENT, {}, {&GuiApp::GROUP##ColorizeSwitch}}

constexpr Knobs kMatrixGains[] = {K("matrixMix", {0, 1, 2, 3, 4, 5, 6, 7, 8}), K("matrixMixLfo1", {0, 1, 2, 6, 7, 8}),
                                  K("matrixMixLfo2", {0, 1, 2})};
constexpr Knobs kFinalMix[] = {K("finalMixAndKey", {0, 4, 5}), K("finalMixAndKeyLfo", {0, 2, 4})};

const Stage kProgram3[] = {
    BLOCK_STAGES("BLOCK1", block1, -1, 0),
    Stage{"NO_BLOCK2", -1, {kMatrixGains[0], kMatrixGains[1], kMatrixGains[2], kFinalMix[0], kFinalMix[1]}, {}},
    BLOCK_STAGES("BLOCK2", block2, 4, 5),
    Stage{"NO_MATRIX", 4, {kMatrixGains[0], kMatrixGains[1], kMatrixGains[2]}, {}},
    Stage{"NO_FINAL_MIX", 4, {kFinalMix[0], kFinalMix[1]}, {}},
};
// clang-format on

#undef ADJUST_STAGES
#undef FEEDBACK_STAGES
#undef GEOMETRY_STAGES
#undef GEOMETRY_SWITCHES
#undef BLOCK_STAGES

const std::span<const Stage> kPrograms[kProgramCount] = {kProgram1, kProgram2, kProgram3};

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

}  // namespace

std::span<const Stage> programStages(int pass) {
    if (pass < 0 || pass >= kProgramCount) return {};
    return kPrograms[pass];
}

StageMask fullKey(int pass) {
    const auto n = programStages(pass).size();
    return n >= 32 ? ~StageMask{0} : (StageMask{1} << n) - 1;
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

StageMask variantKey(int pass, const GuiApp& gui, const MacroTargets& targets) {
    const std::span<const Stage> stages = programStages(pass);
    StageMask key = 0;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const Stage& stage = stages[i];
        const bool parentActive = stage.parent < 0 || (key & (StageMask{1} << stage.parent)) != 0;
        if (parentActive && stageActive(gui, stage, targets)) key |= StageMask{1} << i;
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
