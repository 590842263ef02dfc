// The label of every element a macro can target: what the target popup shows
// and what a macro's caption copies. Unique texts with no '#', since they are
// also the popup's radio-button identities.
#include <array>
#include <string>
#include <string_view>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/ParameterLabels.h"

namespace {

// Per group, in group order: the labels of its assignable elements.
constexpr std::array<std::array<std::string_view, 16>, kGroupCount> kLabels = {{
    // 0 ch1Adjust
    {{"ch1 x <->", "ch1 y <->", "ch1 z <->", "ch1 rotate <->", "ch1 hue ^^", "ch1 sat ^^", "ch1 bri ^^", "ch1 posterize", "ch1 kaleido", "ch1 kaleido slice", "ch1 blur", "ch1 blur rad", "ch1 sharp", "ch1 sharp rad", "ch1 filters boost"}},
    // 1 ch2MixAndKey
    {{"ch2 mix", "ch2 key red", "ch2 key green", "ch2 key blue", "ch2 key threshold", "ch2 key soft"}},
    // 2 ch2Adjust
    {{"ch2 x <->", "ch2 y <->", "ch2 z <->", "ch2 rotate <->", "ch2 hue ^^", "ch2 sat ^^", "ch2 bri ^^", "ch2 posterize", "ch2 kaleido", "ch2 kaleido slice", "ch2 blur", "ch2 blur rad", "ch2 sharp", "ch2 sharp rad", "ch2 filters boost"}},
    // 3 ch1AdjustLfo
    {{"ch1 x <-> a", "ch1 x <-> r", "ch1 y <-> a", "ch1 y <-> r", "ch1 z <-> a", "ch1 z <-> r", "ch1 rotate <-> a", "ch1 rotate <-> r", "ch1 hue ^^ a", "ch1 hue ^^ r", "ch1 sat ^^ a", "ch1 sat ^^ r", "ch1 bri ^^ a", "ch1 bri ^^ r", "ch1 kaleid sli a", "ch1 kaleid sli r"}},
    // 4 ch2MixAndKeyLfo
    {{"ch2 mix a", "ch2 mix r", "ch2 key thresh a", "ch2 key thresh r", "ch2 key soft a", "ch2 key soft r"}},
    // 5 ch2AdjustLfo
    {{"ch2 x <-> a", "ch2 x <-> r", "ch2 y <-> a", "ch2 y <-> r", "ch2 z <-> a", "ch2 z <-> r", "ch2 rotate <-> a", "ch2 rotate <-> r", "ch2 hue ^^ a", "ch2 hue ^^ r", "ch2 sat ^^ a", "ch2 sat ^^ r", "ch2 bri ^^ a", "ch2 bri ^^ r", "ch2 kaleid sli a", "ch2 kaleid sli r"}},
    // 6 fb1MixAndKey
    {{"fb1 mix", "fb1 key red", "fb1 key green", "fb1 key blue", "fb1 key threshold", "fb1 key soft"}},
    // 7 fb1Geo1
    {{"fb1 x <->", "fb1 y <->", "fb1 z <->", "fb1 rotate <->", "fb1 x stretch", "fb1 y stretch", "fb1 x shear", "fb1 y shear", "fb1 kaleid amt", "fb1 kaleid slice"}},
    // 8 fb1Color1
    {{"fb1 hue ++", "fb1 sat ++", "fb1 bri ++", "fb1 hue **", "fb1 sat **", "fb1 bri **", "fb1 hue ^^", "fb1 sat ^^", "fb1 bri ^^", "fb1 hue shaper", "fb1 posterize"}},
    // 9 fb1Filters
    {{"fb1 blur amt", "fb1 blur rad", "fb1 sharp amt", "fb1 sharp rad", "fb1 temp 1 amt", "fb1 temp 1 q", "fb1 temp 2 amt", "fb1 temp 2 q", "fb1 filters boost"}},
    // 10 fb1MixAndKeyLfo
    {{"fb1 mix a", "fb1 mix r", "fb1 ky thresh a", "fb1 ky thresh r", "fb1 ky soft a", "fb1 ky soft r"}},
    // 11 fb1Geo1Lfo1
    {{"fb1 x <-> a", "fb1 x <-> r", "fb1 y <-> a", "fb1 y <-> r", "fb1 z <-> a", "fb1 z <-> r", "fb1 rotate <-> a", "fb1 rotate <-> r"}},
    // 12 fb1Geo1Lfo2
    {{"fb1 x stretch a", "fb1 x stretch r", "fb1 y stretch a", "fb1 y stretch r", "fb1 x shear a", "fb1 x shear r", "fb1 y shear a", "fb1 y shear r", "fb1 kaleid sl a", "fb1 kaleid sl r"}},
    // 13 fb1Color1Lfo1
    {{"fb1 hue ** a", "fb1 hue ** r", "fb1 sat ** a", "fb1 sat ** r", "fb1 bri ** a", "fb1 bri ** r"}},
    // 14 block2InputAdjust
    {{"b2 input x <->", "b2 input y <->", "b2 input z <->", "b2 input rotate <->", "b2 input hue ^^", "b2 input sat ^^", "b2 input bri ^^", "b2 input posterize", "b2 input kaleido", "b2 input kaleido slice", "b2 input blur", "b2 input blur rad", "b2 input sharp", "b2 input sharp rad", "b2 input filters boost"}},
    // 15 block2InputAdjustLfo
    {{"b2 input x <-> a", "b2 input x <-> r", "b2 input y <-> a", "b2 input y <-> r", "b2 input z <-> a", "b2 input z <-> r", "b2 input rotate <-> a", "b2 input rotate <-> r", "b2 input hue ^^ a", "b2 input hue ^^ r", "b2 input sat ^^ a", "b2 input sat ^^ r", "b2 input bri ^^ a", "b2 input bri ^^ r", "b2 input kaleid sli a", "b2 input kaleid sli r"}},
    // 16 fb2MixAndKey
    {{"fb2 mix", "fb2 key red", "fb2 key green", "fb2 key blue", "fb2 key threshold", "fb2 key soft"}},
    // 17 fb2Geo1
    {{"fb2 x <->", "fb2 y <->", "fb2 z <->", "fb2 rotate <->", "fb2 x stretch", "fb2 y stretch", "fb2 x shear", "fb2 y shear", "fb2 kaleid amt", "fb2 kaleid slice"}},
    // 18 fb2Color1
    {{"fb2 hue ++", "fb2 sat ++", "fb2 bri ++", "fb2 hue **", "fb2 sat **", "fb2 bri **", "fb2 hue ^^", "fb2 sat ^^", "fb2 bri ^^", "fb2 hue shaper", "fb2 posterize"}},
    // 19 fb2Filters
    {{"fb2 blur amt", "fb2 blur rad", "fb2 sharp amt", "fb2 sharp rad", "fb2 temp 1 amt", "fb2 temp 1 q", "fb2 temp 2 amt", "fb2 temp 2 q", "fb2 filters boost"}},
    // 20 fb2MixAndKeyLfo
    {{"fb2 mix a", "fb2 mix r", "fb2 ky thresh a", "fb2 ky thresh r", "fb2 ky soft a", "fb2 ky soft r"}},
    // 21 fb2Geo1Lfo1
    {{"fb2 x <-> a", "fb2 x <-> r", "fb2 y <-> a", "fb2 y <-> r", "fb2 z <-> a", "fb2 z <-> r", "fb2 rotate <-> a", "fb2 rotate <-> r"}},
    // 22 fb2Geo1Lfo2
    {{"fb2 x stretch a", "fb2 x stretch r", "fb2 y stretch a", "fb2 y stretch r", "fb2 x shear a", "fb2 x shear r", "fb2 y shear a", "fb2 y shear r", "fb2 kaleid sl a", "fb2 kaleid sl r"}},
    // 23 fb2Color1Lfo1
    {{"fb2 hue ** a", "fb2 hue ** r", "fb2 sat ** a", "fb2 sat ** r", "fb2 bri ** a", "fb2 bri ** r"}},
    // 24 block1Geo
    {{"b1 x <->", "b1 y <->", "b1 z <->", "b1 rotate <->", "b1 x stretch", "b1 y stretch", "b1 x shear", "b1 y shear", "b1 kaleid amt", "b1 kaleid sli"}},
    // 25 block1Colorize
    {{"b1 band 1 hue/red", "b1 band 1 sat/green", "b1 band 1 bri/blue", "b1 band 2 hue/red", "b1 band 2 sat/green", "b1 band 2 bri/blue", "b1 band 3 hue/red", "b1 band 3 sat/green", "b1 band 3 bri/blue", "b1 band 4 hue/red", "b1 band 4 sat/green", "b1 band 4 bri/blue", "b1 band 5 hue/red", "b1 band 5 sat/green", "b1 band 5 bri/blue"}},
    // 26 block1Filters
    {{"b1 blur amt", "b1 blur rad", "b1 sharp amt", "b1 sharp rad", "b1 filt boost"}},
    // 27 block1Geo1Lfo1
    {{"b1 x <-> a", "b1 x <-> r", "b1 y <-> a", "b1 y <-> r", "b1 z <-> a", "b1 z <-> r", "b1 rotate <-> a", "b1 rotate <-> r"}},
    // 28 block1Geo1Lfo2
    {{"b1 x stretch a", "b1 x stretch r", "b1 y stretch a", "b1 y stretch r", "b1 x shear a", "b1 x shear r", "b1 y shear a", "b1 y shear r", "b1 kaleid sl a", "b1 kaleid sl r"}},
    // 29 block1ColorizeLfo1
    {{"b1 band 1 hue/red a", "b1 band 1 sat/green a", "b1 band 1 bri/blue a", "b1 band 1 hue/red r", "b1 band 1 sat/green r", "b1 band 1 bri/blue r", "b1 band 2 hue/red a", "b1 band 2 sat/green a", "b1 band 2 bri/blue a", "b1 band 2 hue/red r", "b1 band 2 sat/green r", "b1 band 2 bri/blue r"}},
    // 30 block1ColorizeLfo2
    {{"b1 band 3 hue/red a", "b1 band 3 sat/green a", "b1 band 3 bri/blue a", "b1 band 3 hue/red r", "b1 band 3 sat/green r", "b1 band 3 bri/blue r", "b1 band 4 hue/red a", "b1 band 4 sat/green a", "b1 band 4 bri/blue a", "b1 band 4 hue/red r", "b1 band 4 sat/green r", "b1 band 4 bri/blue r"}},
    // 31 block1ColorizeLfo3
    {{"b1 band 5 hue/red a", "b1 band 5 sat/green a", "b1 band 5 bri/blue a", "b1 band 5 hue/red r", "b1 band 5 sat/green r", "b1 band 5 bri/blue r"}},
    // 32 block2Geo
    {{"b2 x <->", "b2 y <->", "b2 z <->", "b2 rotate <->", "b2 x stretch", "b2 y stretch", "b2 x shear", "b2 y shear", "b2 kaleid amt", "b2 kaleid sli"}},
    // 33 block2Colorize
    {{"b2 band 1 hue/red", "b2 band 1 sat/green", "b2 band 1 bri/blue", "b2 band 2 hue/red", "b2 band 2 sat/green", "b2 band 2 bri/blue", "b2 band 3 hue/red", "b2 band 3 sat/green", "b2 band 3 bri/blue", "b2 band 4 hue/red", "b2 band 4 sat/green", "b2 band 4 bri/blue", "b2 band 5 hue/red", "b2 band 5 sat/green", "b2 band 5 bri/blue"}},
    // 34 block2Filters
    {{"b2 blur amt", "b2 blur rad", "b2 sharp amt", "b2 sharp rad", "b2 filt boost"}},
    // 35 block2Geo1Lfo1
    {{"b2 x <-> a", "b2 x <-> r", "b2 y <-> a", "b2 y <-> r", "b2 z <-> a", "b2 z <-> r", "b2 rotate <-> a", "b2 rotate <-> r"}},
    // 36 block2Geo1Lfo2
    {{"b2 x stretch a", "b2 x stretch r", "b2 y stretch a", "b2 y stretch r", "b2 x shear a", "b2 x shear r", "b2 y shear a", "b2 y shear r", "b2 kaleid sl a", "b2 kaleid sl r"}},
    // 37 block2ColorizeLfo1
    {{"b2 band 1 hue/red a", "b2 band 1 sat/green a", "b2 band 1 bri/blue a", "b2 band 1 hue/red r", "b2 band 1 sat/green r", "b2 band 1 bri/blue r", "b2 band 2 hue/red a", "b2 band 2 sat/green a", "b2 band 2 bri/blue a", "b2 band 2 hue/red r", "b2 band 2 sat/green r", "b2 band 2 bri/blue r"}},
    // 38 block2ColorizeLfo2
    {{"b2 band 3 hue/red a", "b2 band 3 sat/green a", "b2 band 3 bri/blue a", "b2 band 3 hue/red r", "b2 band 3 sat/green r", "b2 band 3 bri/blue r", "b2 band 4 hue/red a", "b2 band 4 sat/green a", "b2 band 4 bri/blue a", "b2 band 4 hue/red r", "b2 band 4 sat/green r", "b2 band 4 bri/blue r"}},
    // 39 block2ColorizeLfo3
    {{"b2 band 5 hue/red a", "b2 band 5 sat/green a", "b2 band 5 bri/blue a", "b2 band 5 hue/red r", "b2 band 5 sat/green r", "b2 band 5 bri/blue r"}},
    // 40 matrixMix
    {{"matrix b1 r -> b2 r", "matrix b1 r -> b2 g", "matrix b1 r -> b2 b", "matrix b1 g -> b2 r", "matrix b1 g -> b2 g", "matrix b1 g -> b2 b", "matrix b1 b -> b2 r", "matrix b1 b -> b2 g", "matrix b1 b -> b2 b"}},
    // 41 finalMixAndKey
    {{"final mix", "final key red", "final key green", "final key blue", "final key threshold", "final key soft"}},
    // 42 matrixMixLfo1
    {{"matrix b1 r -> b2 r a", "matrix b1 r -> b2 g a", "matrix b1 r -> b2 b a", "matrix b1 r -> b2 r r", "matrix b1 r -> b2 g r", "matrix b1 r -> b2 b r", "matrix b1 g -> b2 r a", "matrix b1 g -> b2 g a", "matrix b1 g -> b2 b a", "matrix b1 g -> b2 r r", "matrix b1 g -> b2 g r", "matrix b1 g -> b2 b r"}},
    // 43 matrixMixLfo2
    {{"matrix b1 b -> b2 r a", "matrix b1 b -> b2 g a", "matrix b1 b -> b2 b a", "matrix b1 b -> b2 r r", "matrix b1 b -> b2 g r", "matrix b1 b -> b2 b r"}},
    // 44 finalMixAndKeyLfo
    {{"final mix a", "final mix r", "final ky thresh a", "final ky thresh r", "final ky soft a", "final ky soft r"}},
}};

// Counts the leading non-empty labels and stops at the first empty one, so a label after a gap is
// never counted; group 1 lists six labels and its ten unset entries are empty views, giving 6.
constexpr int labelledCount(const std::array<std::string_view, 16>& labels) {
    int n = 0;
    while (n < 16 && !labels[static_cast<std::size_t>(n)].empty()) ++n;
    return n;
}

// Compares each group's label count with GuiApp::macroGroupCounts. Only the static_assert below
// runs it, so adding or dropping an assignable element without its label, or the reverse, stops
// the build.
constexpr bool countsMatch() {
    for (int g = 0; g < kGroupCount; ++g)
        if (labelledCount(kLabels[static_cast<std::size_t>(g)]) != GuiApp::macroGroupCounts[g]) return false;
    return true;
}
// Checked when this file compiles, not at start-up.
static_assert(countsMatch(), "every assignable element needs exactly one label");

// The adjust groups carry a placeholder in their spare sixteenth element.
constexpr std::array<int, 3> kNullLabelGroups = {0, 2, 14};

// Returned by reference from every lookup that has no entry to point at, so both label getters can
// hand back a reference in all cases.
const std::string kEmpty;

}  // namespace

// Bounds are checked before indexing, so any g or k out of range gives an empty view instead of
// reading past the table; inside the range a spare element also comes back empty.
std::string_view parameterLabelText(int g, int k) {
    if (g < 0 || g >= kGroupCount || k < 0 || k >= 16) return {};
    // A view into the constexpr table, whose literals have static storage, so the view stays valid
    // for the whole program.
    return kLabels[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)];
}

// Builds the flat label table: entry g * 16 + k holds element k of group g, so group 2 element 3
// lands at 35. The two entries after the last group, 720 and 721 with 45 groups, are the ones
// delayTimeLabel reads.
void GuiApp::fillParameterLabels() {
    // Only grows the vector: a larger table keeps its size and its extra entries, and a repeat
    // call just rewrites the same texts.
    if (parameterLabels.size() < static_cast<std::size_t>(kGroupCount * 16 + 2))
        parameterLabels.resize(static_cast<std::size_t>(kGroupCount * 16 + 2));
    for (int g = 0; g < kGroupCount; ++g) {
        // Stops at the group's element count, so spare elements and the two delay-time entries are
        // not written here and keep what they held, which is empty after the first resize.
        for (int k = 0; k < macroGroupCounts[g]; ++k)
            parameterLabels[static_cast<std::size_t>(g * 16 + k)] = std::string(parameterLabelText(g, k));
    }
    // Index g * 16 + 15, for example 239 for group 14. Groups 0, 2 and 14 have 15 labelled
    // elements, so the loop above never reaches this entry.
    for (int g : kNullLabelGroups) parameterLabels[static_cast<std::size_t>(g * 16 + 15)] = "null";
}

// Reads the table filled by fillParameterLabels; applyMacro assigns the result to a macro's
// caption.
const std::string& GuiApp::parameterLabel(int g, int k) const {
    // Same range test as parameterLabelText, so a spare element inside the range still reaches the
    // table and returns its content, which is empty or null.
    if (g < 0 || g >= kGroupCount || k < 0 || k >= 16) return kEmpty;
    // For example g 44, k 15 gives 719, the last group entry.
    const auto index = static_cast<std::size_t>(g * 16 + k);
    // The size test covers calls made before fillParameterLabels has sized the table; the returned
    // reference points into the vector and is invalidated by any resize that reallocates it.
    return index < parameterLabels.size() ? parameterLabels[index] : kEmpty;
}

// Only feedback 1 and 2 have a label; any other number returns the empty string.
const std::string& GuiApp::delayTimeLabel(int feedback) const {
    if (feedback != 1 && feedback != 2) return kEmpty;
    // Delay-time labels follow all the group entries: feedback 1 maps to kGroupCount * 16 and
    // feedback 2 to the next index.
    const auto index = static_cast<std::size_t>(kGroupCount * 16 + feedback - 1);
    // Falls back to the empty string when the table is still too short, as parameterLabel does.
    return index < parameterLabels.size() ? parameterLabels[index] : kEmpty;
}
