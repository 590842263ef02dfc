// BLOCK_2: the input of pass 2 and the second feedback loop. Tree nodes
// 12-20; the input's oscillators sit at sub-tab level, outside the accordion.
#include "panel/BlockTabs.h"

namespace panel {
namespace {

// ---- resets row ------------------------------------------------------------

void resetBlock2(GuiApp& app) {
    // The whole-block reset runs the two narrower resets below back to back, feedback-loop groups
    // first and input second; the "reset BLOCK_2" button on kBlock2Tab calls it.
    app.resetFb2Groups();
    app.resetBlock2Input();
}
// Touches only the input's groups; the fb2 groups keep their values.
void resetInput(GuiApp& app) {
    app.resetBlock2Input();
}
// Touches only the feedback-loop groups and leaves the input as it is.
void resetFb2(GuiApp& app) {
    app.resetFb2Groups();
}

// ---- input -------------------------------------------------------------------

// Block 1's output comes first here, unlike the channel sources of BLOCK_1.
const char* const kBlock2SourceItems[] = {"BLOCK_1", "input1", "input2"};

// Dear ImGui shows a label only up to "##" but hashes the whole string, suffix and trailing spaces
// included, as the widget ID, so editing any suffix here changes that widget's ID. The nine
// switches match the two switchRows counts, 4 + 5.
const GroupPanelSpec kBlock2InputAdjust{
    .kind = PanelKind::Adjust,
    .group = groupOf(&GuiApp::block2InputAdjust),
    .midiGuiLabel = "midi/gui ##block2InputAdjust",
    .resetLabel = "reset ##block2InputAdjust",
    .sliders = {{"x <-> ##block2Input", "y <-> ##block2Input", "z <-> ##block2Input", "rotate <-> ##block2Input",
                 "hue ^^ ##block2Input", "sat ^^ ##block2Input", "bri ^^ ##block2Input", "posterize ##block2Input",
                 "kaleido ##block2Input ", "kaleido slice ##block2Input ", "blur ##block2Input ",
                 "blur rad ##block2Input ", "sharp ##block2Input ", "sharp rad ##block2Input ",
                 "filters boost ##block2Input "}},
    .geoOverflow = {"##block2Input geo overflow", &GuiApp::block2InputGeoOverflow, {}},
    .switches = {{{"h mirror ##block2Input", &GuiApp::block2InputHMirror},
                  {"v mirror ##block2Input", &GuiApp::block2InputVMirror},
                  {"h flip ##block2Input", &GuiApp::block2InputHFlip},
                  {"v flip ##block2Input", &GuiApp::block2InputVFlip},
                  {"hue invert ##block2Input", &GuiApp::block2InputHueInvert},
                  {"sat invert ##block2Input", &GuiApp::block2InputSaturationInvert},
                  {"bri invert ##block2Input", &GuiApp::block2InputBrightInvert},
                  {"rgb invert ##block2Input", &GuiApp::block2InputRGBInvert},
                  {"solarize ##block2Input", &GuiApp::block2InputSolarize}}},
    .switchRows = {4, 5},
};

// Sixteen sliders in a and r pairs, one pair for each of eight input parameters: x, y, z, rotate,
// hue, sat, bri and kaleido slice. Posterize, the filters and the non-slice kaleido slider of the
// adjust panel get no pair.
const GroupPanelSpec kBlock2InputAdjustLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::block2InputAdjustLfo),
    .midiGuiLabel = "midi/gui ##block2InputAdjustLfo",
    .resetLabel = "reset ##block2InputAdjustLfo",
    .sliders = {{"x <-> a ##block2Input", "x <-> r ##block2Input", "y <-> a ##block2Input", "y <-> r ##block2Input",
                 "z <-> a ##block2Input", "z <-> r ##block2Input", "rotate <-> a ##block2Input",
                 "rotate <-> r ##block2Input", "hue ^^ a ##block2Input", "hue ^^ r ##block2Input",
                 "sat ^^ a ##block2Input", "sat ^^ r ##block2Input", "bri ^^ a ##block2Input", "bri ^^ r ##block2Input",
                 "kaleid sli a ##block2Input", "kaleid sli r ##block2Input"}},
};

// ---- feedback 2 --------------------------------------------------------------

const char* const kFb2KeyOrderItems[] = {"key order ch1->fb2", "key order fb2->ch1"};

// Its void(GuiApp&) shape is what a Custom entry's draw callback takes; it binds the shared
// delayTimeRow helper to fb2's own delay time and clear-request field.
void fb2DelayRow(GuiApp& app) {
    delayTimeRow("fb2 delay time     ", app.fb2DelayTime, "fb2 framebuffer clear", app.clearFb2DelayRequest);
}

// Six sliders: mix first, then key red, green and blue, threshold and softness. Only the key order
// combo brings its own item list; the other three combos pass {}. Item 0 of kFb2KeyOrderItems puts
// ch1 ahead of fb2, and item 1 the reverse.
const GroupPanelSpec kFb2MixAndKey{
    .kind = PanelKind::MixAndKey,
    .group = groupOf(&GuiApp::fb2MixAndKey),
    .midiGuiLabel = "midi/gui ##fb2",
    .resetLabel = "reset ##fb2",
    .sliders = {{"mix ##fb2", "key red ##fb2", "key green ##fb2", "key blue ##fb2", "key threshold ##fb2",
                 "key soft ##fb2"}},
    .keyOrder = {"key order ##fb2 ", &GuiApp::fb2KeyOrder, kFb2KeyOrderItems},
    .mixType = {"mix type ##fb2 ", &GuiApp::fb2MixType, {}},
    .mixOverflow = {"overflow ##fb2Mix", &GuiApp::fb2MixOverflow, {}},
    .keyMode = {"key mode ##fb2", &GuiApp::fb2KeyMode, {}},
};

// Ten sliders and five switches, all five on one row as switchRows {5, 0} says. The geo overflow
// label has no "##" part, so its whole text is both what is shown and the ID.
const GroupPanelSpec kFb2Geo1{
    .kind = PanelKind::Geo,
    .group = groupOf(&GuiApp::fb2Geo1),
    .midiGuiLabel = "midi/gui ##fb2",
    .resetLabel = "reset ##fb2",
    .sliders = {{"x <-> ##fb2", "y <-> ##fb2", "z <-> ##fb2", "rotate <-> ##fb2", "x stretch ##fb2", "y stretch ##fb2",
                 "x shear ##fb2", "y shear ##fb2", "kaleid amt ##fb2", "kaleid slice ##fb2"}},
    .geoOverflow = {"fb2 geo overflow", &GuiApp::fb2GeoOverflow, {}},
    .switches = {{{"h mirror ##fb2", &GuiApp::fb2HMirror},
                  {"v mirror ##fb2", &GuiApp::fb2VMirror},
                  {"h flip ##fb2", &GuiApp::fb2HFlip},
                  {"v flip ##fb2", &GuiApp::fb2VFlip},
                  {"rotate mode ##fb2", &GuiApp::fb2RotateMode}}},
    .switchRows = {5, 0},
};

// unitRangeElement 10 picks the eleventh slider counted from zero, posterize: hue ++ is 0 and hue
// shaper is 9. The invert switches carry no "##" part, so their trailing spaces are both shown and
// part of the ID.
const GroupPanelSpec kFb2Color1{
    .kind = PanelKind::Color,
    .group = groupOf(&GuiApp::fb2Color1),
    .midiGuiLabel = "midi/gui ##fb2color1",
    .resetLabel = "reset ##fb2color1",
    .sliders = {{"hue ++ ##fb2", "sat ++ ##fb2", "bri ++ ##fb2", "hue ** ##fb2", "sat ** ##fb2", "bri ** ##fb2",
                 "hue ^^ ##fb2", "sat ^^ ##fb2", "bri ^^ ##fb2", "hue shaper ##fb2", "posterize ##fb2"}},
    .unitRangeElement = 10,
    .switches = {{{"fb2 bri invert  ", &GuiApp::fb2BrightInvert},
                  {"fb2 sat invert  ", &GuiApp::fb2SaturationInvert},
                  {"fb2 hue invert  ", &GuiApp::fb2HueInvert}}},
    .switchRows = {3, 0},
};

// Nine sliders and no switches: blur, sharp, temp 1 and temp 2 each as a pair of sliders, then the
// boost.
const GroupPanelSpec kFb2Filters{
    .kind = PanelKind::Filters,
    .group = groupOf(&GuiApp::fb2Filters),
    .midiGuiLabel = "midi/gui ##fb2filters ",
    .resetLabel = "reset ##fb2filters ",
    .sliders = {{"blur amt ##fb2", "blur rad ##fb2", "sharp amt ##fb2", "sharp rad##fb2", "temp 1 amt ##fb2",
                 "temp 1 q##fb2", "temp 2 amt ##fb2", "temp 2 q##fb2", "filters boost ##fb2"}},
};

// Four switches and nothing else: no group, midi/gui or reset label is set for this panel.
const GroupPanelSpec kBlock2Animations{
    .kind = PanelKind::GeoAnimations,
    .switches = {{{"hypercube ##fb2", &GuiApp::b2Hypercube},
                  {"dancing line ##fb2", &GuiApp::b2DancingLine},
                  {"septagram ##fb2", &GuiApp::b2Septagram},
                  {"lissajous ball ##fb2", &GuiApp::b2LissajousBall}}},
};

// Three a/r pairs for mix, key threshold and key soft; the key colour sliders of kFb2MixAndKey
// have no pair.
const GroupPanelSpec kFb2MixAndKeyLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb2MixAndKeyLfo),
    .midiGuiLabel = "midi/gui  ##fb2mixandkeylfo",
    .resetLabel = "reset ##fb2mixandkeylfo",
    .sliders = {{"mix a       ##fb2", "mix r       ##fb2", "ky thresh a ##fb2", "ky thresh r ##fb2",
                 "ky soft a   ##fb2", "ky soft r   ##fb2"}},
};

// fb2's geo oscillators are split over two groups: x, y, z and rotate pairs here, and the stretch,
// shear and kaleid slice pairs in kFb2Geo1Lfo2.
const GroupPanelSpec kFb2Geo1Lfo1{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb2Geo1Lfo1),
    .midiGuiLabel = "midi/gui  ##fb2Geo1Lfo1lfo",
    .resetLabel = "reset ##fb2Geo1Lfo1lfo",
    .sliders = {{"x <-> a      ##fb2Lfo", "x <-> r      ##fb2Lfo", "y <-> a      ##fb2Lfo", "y <-> r      ##fb2Lfo",
                 "z <-> a      ##fb2Lfo", "z <-> r      ##fb2Lfo", "rotate <-> a ##fb2Lfo", "rotate <-> r ##fb2Lfo"}},
};

const GroupPanelSpec kFb2Geo1Lfo2{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb2Geo1Lfo2),
    .midiGuiLabel = "midi/gui  ##fb2Geo1Lfo2",
    .resetLabel = "reset ##fb2Geo1Lfo2",
    .sliders = {{"x stretch a  ##fb2lfo", "x stretch r  ##fb2lfo", "y stretch a  ##fb2lfo", "y stretch r  ##fb2lfo",
                 "x shear a    ##fb2lfo", "x shear r    ##fb2lfo", "y shear a    ##fb2lfo", "y shear r    ##fb2lfo",
                 "kaleid sl a  ##fb2lfo", "kaleid sl r  ##fb2lfo"}},
};

// Pairs only for the three ** sliders of kFb2Color1.
const GroupPanelSpec kFb2Color1Lfo1{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb2Color1Lfo1),
    .midiGuiLabel = "midi/gui                 ##fb2Color1Lfo1",
    .resetLabel = "reset        ##fb2Color1Lfo1",
    .sliders = {{"hue ** a     ##fb2lfo", "hue ** r     ##fb2lfo", "sat ** a     ##fb2lfo", "sat ** r     ##fb2lfo",
                 "bri ** a     ##fb2lfo", "bri ** r     ##fb2lfo"}},
};

// ---- sub-tabs ----------------------------------------------------------------

// clang-format off
const SubTabEntry kInputAdjustEntries[] = {
    {.kind = EntryKind::SourceCombo, .combo = {"input ##block2Input", &GuiApp::block2InputSource, kBlock2SourceItems}},
    {.kind = EntryKind::TabLevelPanel, .panel = &kBlock2InputAdjust},
};
// One panel at sub-tab level with no tree node, like the input adjust sub-tab.
const SubTabEntry kInputLfoEntries[] = {
    {.kind = EntryKind::TabLevelPanel, .panel = &kBlock2InputAdjustLfo},
};
// A Custom entry for the delay row, then tree nodes 12 to 16 with kNodeSeparator between each two.
// The numbering goes on in kFb2LfoEntries at 17, and BLOCK_3 starts at 21.
const SubTabEntry kFb2ParameterEntries[] = {
    {.kind = EntryKind::Custom, .draw = fb2DelayRow},
    {.kind = EntryKind::TreeNode, .label = "fb2 mix and key", .node = 12, .panel = &kFb2MixAndKey},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 geo", .node = 13, .panel = &kFb2Geo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 color", .node = 14, .panel = &kFb2Color1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 filters", .node = 15, .panel = &kFb2Filters},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 geometrical animations ##fb2", .node = 16, .panel = &kBlock2Animations},
};
// Nodes 17 to 20, one per fb2 oscillator group, in the order of the parameter nodes they serve;
// the filters node has no oscillators.
const SubTabEntry kFb2LfoEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "fb2 mix and key lfo", .node = 17, .panel = &kFb2MixAndKeyLfo},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 geo lfo 1", .node = 18, .panel = &kFb2Geo1Lfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 geo lfo 2", .node = 19, .panel = &kFb2Geo1Lfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb2 color lfo", .node = 20, .panel = &kFb2Color1Lfo1},
};

// Array order is tab order; each spec pairs a tab label with its entries.
const SubTabSpec kBlock2SubTabs[] = {
    {"BLOCK_2 input adjust", kInputAdjustEntries},
    {"BLOCK_2 input adjust lfo", kInputLfoEntries},
    {"fb2 parameters", kFb2ParameterEntries},
    {"fb2 lfo", kFb2LfoEntries},
};
// clang-format on

}  // namespace

// The only name this file exports. The three buttons in the resets row map to the functions at the
// top, and kBlock2Colors is the colour set of BLOCK_2.
const BlockTabSpec kBlock2Tab{
    .label = "BLOCK_2",
    .block = 2,
    .colors = kBlock2Colors,
    .resets = {{{"reset BLOCK_2", resetBlock2}, {"reset input", resetInput}, {"reset fb2", resetFb2}}},
    .subTabBarId = "BLOCK_2 subfolders",
    .subTabs = kBlock2SubTabs,
};

}  // namespace panel
