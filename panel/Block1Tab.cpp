// BLOCK_1: the two input channels of pass 1 and the first feedback loop.
// Tree nodes 0-11.
#include "panel/BlockTabs.h"

namespace panel {
namespace {

// ---- resets row ------------------------------------------------------------

void resetBlock1(GuiApp& app) {
    // Resets both halves of the tab in one press: the fb1 groups first, then the block 1 inputs,
    // the same two calls the reset fb1 and reset inputs buttons make.
    app.resetFb1Groups();
    app.resetBlock1Inputs();
}
void resetInputs(GuiApp& app) {
    app.resetBlock1Inputs();
}
void resetFb1(GuiApp& app) {
    app.resetFb1Groups();
}

// ---- channels ----------------------------------------------------------------

const char* const kChannelSourceItems[] = {"input1", "input2", "BLOCK_2_output"};
// The item texts of the ch2 key order combo in kCh2MixAndKey.
const char* const kCh2KeyOrderItems[] = {"key order ch1->ch2", "key order ch2->ch1"};

// Both channel source combos share kChannelSourceItems, so ch1 and ch2 offer the same three
// sources.
const ComboSpec kCh1Source{"input ##ch1", &GuiApp::ch1Source, kChannelSourceItems};
// Both kCh2MixAndKeyEntries and kCh2AdjustEntries show this combo, so the one ch2Source member can
// be changed from two sub-tabs.
const ComboSpec kCh2Source{"input ##ch2", &GuiApp::ch2Source, kChannelSourceItems};

// Slider k names element k of ch1Adjust, in the same order as that group's macro labels, from x
// <-> first to filters boost fifteenth. The spare sixteenth element has no slider, so keep both
// lists in step when reordering. The switchRows values 4 and 5 add up to the nine switches listed.
const GroupPanelSpec kCh1Adjust{
    .kind = PanelKind::Adjust,
    .group = groupOf(&GuiApp::ch1Adjust),
    .midiGuiLabel = "midi/gui ##ch1Adjust",
    .resetLabel = "reset ##ch1Adjust",
    .sliders = {{"x <-> ##ch1", "y <-> ##ch1", "z <-> ##ch1", "rotate <-> ##ch1", "hue ^^ ##ch1", "sat ^^ ##ch1",
                 "bri ^^ ##ch1", "posterize ##ch1", "kaleido ##ch1 ", "kaleido slice ##ch1 ", "blur ##ch1 ",
                 "blur rad ##ch1 ", "sharp ##ch1 ", "sharp rad ##ch1 ", "filters boost ##ch1 "}},
    .geoOverflow = {"##ch1 geo overflow", &GuiApp::ch1GeoOverflow, {}},
    .switches = {{{"h mirror ##ch1", &GuiApp::ch1HMirror},
                  {"v mirror ##ch1", &GuiApp::ch1VMirror},
                  {"h flip ##ch1", &GuiApp::ch1HFlip},
                  {"v flip ##ch1", &GuiApp::ch1VFlip},
                  {"hue invert ##ch1", &GuiApp::ch1HueInvert},
                  {"sat invert ##ch1", &GuiApp::ch1SaturationInvert},
                  {"bri invert ##ch1", &GuiApp::ch1BrightInvert},
                  {"rgb invert ##ch1", &GuiApp::ch1RGBInvert},
                  {"solarize ##ch1", &GuiApp::ch1Solarize}}},
    .switchRows = {4, 5},
};

// Its midi/gui and reset labels end in plain ##ch2, unlike ##ch2Adjust on the adjust panel. Only
// the keyOrder combo here has its own item list.
const GroupPanelSpec kCh2MixAndKey{
    .kind = PanelKind::MixAndKey,
    .group = groupOf(&GuiApp::ch2MixAndKey),
    .midiGuiLabel = "midi/gui ##ch2",
    .resetLabel = "reset ##ch2",
    .sliders = {{"mix ##ch2", "key red ##ch2", "key green ##ch2", "key blue ##ch2", "key threshold ##ch2",
                 "key soft ##ch2"}},
    .keyOrder = {"key order ##ch2 ", &GuiApp::ch2KeyOrder, kCh2KeyOrderItems},
    .mixType = {"mix type ##ch2 ", &GuiApp::ch2MixType, {}},
    .mixOverflow = {"overflow ##ch2Mix", &GuiApp::ch2MixOverflow, {}},
    .keyMode = {"key mode ##ch2", &GuiApp::ch2KeyMode, {}},
};

// Mirrors kCh1Adjust with ##ch2 suffixes. The trailing spaces in some labels, and their absence in
// blur rad, are part of the strings.
const GroupPanelSpec kCh2Adjust{
    .kind = PanelKind::Adjust,
    .group = groupOf(&GuiApp::ch2Adjust),
    .midiGuiLabel = "midi/gui ##ch2Adjust",
    .resetLabel = "reset ##ch2Adjust",
    .sliders = {{"x <-> ##ch2", "y <-> ##ch2", "z <-> ##ch2", "rotate <-> ##ch2", "hue ^^ ##ch2", "sat ^^ ##ch2",
                 "bri ^^ ##ch2", "posterize ##ch2", "kaleido ##ch2 ", "kaleido slice ##ch2 ", "blur ##ch2 ",
                 "blur rad ##ch2", "sharp ##ch2 ", "sharp rad ##ch2 ", "filters boost ##ch2 "}},
    .geoOverflow = {"##ch2 geo overflow", &GuiApp::ch2GeoOverflow, {}},
    .switches = {{{"h mirror ##ch2", &GuiApp::ch2HMirror},
                  {"v mirror ##ch2", &GuiApp::ch2VMirror},
                  {"h flip ##ch2", &GuiApp::ch2HFlip},
                  {"v flip ##ch2", &GuiApp::ch2VFlip},
                  {"hue invert ##ch2", &GuiApp::ch2HueInvert},
                  {"sat invert ##ch2", &GuiApp::ch2SaturationInvert},
                  {"bri invert ##ch2", &GuiApp::ch2BrightInvert},
                  {"rgb invert ##ch2", &GuiApp::ch2RGBInvert},
                  {"solarize ##ch2", &GuiApp::ch2Solarize}}},
    .switchRows = {4, 5},
};

// LFO panels list each target as an a slider and an r slider, in the element order of
// ch1AdjustLfo. Sixteen sliders fill every element, so this group has no spare.
const GroupPanelSpec kCh1AdjustLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::ch1AdjustLfo),
    .midiGuiLabel = "midi/gui ##ch1AdjustLfo",
    .resetLabel = "reset ##ch1AdjustLfo",
    .sliders = {{"x <-> a ##ch1", "x <-> r ##ch1", "y <-> a ##ch1", "y <-> r ##ch1", "z <-> a ##ch1", "z <-> r ##ch1",
                 "rotate <-> a ##ch1", "rotate <-> r ##ch1", "hue ^^ a ##ch1", "hue ^^ r ##ch1", "sat ^^ a ##ch1",
                 "sat ^^ r ##ch1", "bri ^^ a ##ch1", "bri ^^ r ##ch1", "kaleid sli a ##ch1", "kaleid sli r ##ch1"}},
};

// Six sliders for the six elements of ch2MixAndKeyLfo: mix, then key threshold and key soft, each
// as an a/r pair.
const GroupPanelSpec kCh2MixAndKeyLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::ch2MixAndKeyLfo),
    .midiGuiLabel = "midi/gui ##ch2MixAndKeyLfo",
    .resetLabel = "reset ##ch2MixAndKeyLfo",
    .sliders = {{"mix a ##ch2", "mix r ##ch2", "ky thresh a ##ch2", "ky thresh r ##ch2", "ky soft a ##ch2",
                 "ky soft r ##ch2"}},
};

// The same sixteen sliders as kCh1AdjustLfo, with ##ch2 suffixes.
const GroupPanelSpec kCh2AdjustLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::ch2AdjustLfo),
    .midiGuiLabel = "midi/gui ##ch2AdjustLfo",
    .resetLabel = "reset ##ch2AdjustLfo",
    .sliders = {{"x <-> a ##ch2", "x <-> r ##ch2", "y <-> a ##ch2", "y <-> r ##ch2", "z <-> a ##ch2", "z <-> r ##ch2",
                 "rotate <-> a ##ch2", "rotate <-> r ##ch2", "hue ^^ a ##ch2", "hue ^^ r ##ch2", "sat ^^ a ##ch2",
                 "sat ^^ r ##ch2", "bri ^^ a ##ch2", "bri ^^ r ##ch2", "kaleid sli a ##ch2", "kaleid sli r ##ch2"}},
};

// ---- feedback 1 --------------------------------------------------------------

const char* const kFb1KeyOrderItems[] = {"key order ch1->fb1", "key order fb1->ch1"};

// Drawn as a Custom entry ahead of the fb1 tree nodes. The delay time belongs to no group, so it
// has no GroupPanelSpec, and macros reach it through their own selector slot.
void fb1DelayRow(GuiApp& app) {
    delayTimeRow("fb1 delay time", app.fb1DelayTime, "fb1 framebuffer clear", app.clearFb1DelayRequest);
}

// Uses the same midi/gui ##fb1 and reset ##fb1 labels as kFb1Geo1, so these strings alone do not
// tell the two panels apart; each sits under its own tree node.
const GroupPanelSpec kFb1MixAndKey{
    .kind = PanelKind::MixAndKey,
    .group = groupOf(&GuiApp::fb1MixAndKey),
    .midiGuiLabel = "midi/gui ##fb1",
    .resetLabel = "reset ##fb1",
    .sliders = {{"mix ##fb1", "key red ##fb1", "key green ##fb1", "key blue ##fb1", "key threshold ##fb1",
                 "key soft ##fb1"}},
    .keyOrder = {"key order ##fb1 ", &GuiApp::fb1KeyOrder, kFb1KeyOrderItems},
    .mixType = {"mix type ##fb1 ", &GuiApp::fb1MixType, {}},
    .mixOverflow = {"overflow ##fb1Mix", &GuiApp::fb1MixOverflow, {}},
    .keyMode = {"key mode ##fb1", &GuiApp::fb1KeyMode, {}},
};

// Ten sliders for fb1Geo1; its five switches, rotate mode included, match the 5 in switchRows.
const GroupPanelSpec kFb1Geo1{
    .kind = PanelKind::Geo,
    .group = groupOf(&GuiApp::fb1Geo1),
    .midiGuiLabel = "midi/gui ##fb1",
    .resetLabel = "reset ##fb1",
    .sliders = {{"x <-> ##fb1", "y <-> ##fb1", "z <-> ##fb1", "rotate <-> ##fb1", "x stretch ##fb1", "y stretch ##fb1",
                 "x shear ##fb1", "y shear ##fb1", "kaleid amt ##fb1", "kaleid slice ##fb1"}},
    .geoOverflow = {"fb1 geo overflow", &GuiApp::fb1GeoOverflow, {}},
    .switches = {{{"h mirror ##fb1", &GuiApp::fb1HMirror},
                  {"v mirror ##fb1", &GuiApp::fb1VMirror},
                  {"h flip ##fb1", &GuiApp::fb1HFlip},
                  {"v flip ##fb1", &GuiApp::fb1VFlip},
                  {"rotate mode ##fb1", &GuiApp::fb1RotateMode}}},
    .switchRows = {5, 0},
};

// unitRangeElement 10 picks the eleventh slider, posterize ##fb1. The three invert switch labels
// end in spaces and have no ## part.
const GroupPanelSpec kFb1Color1{
    .kind = PanelKind::Color,
    .group = groupOf(&GuiApp::fb1Color1),
    .midiGuiLabel = "midi/gui ##fb1color1",
    .resetLabel = "reset ##fb1color1",
    .sliders = {{"hue ++ ##fb1", "sat ++ ##fb1", "bri ++ ##fb1", "hue ** ##fb1", "sat ** ##fb1", "bri ** ##fb1",
                 "hue ^^ ##fb1", "sat ^^ ##fb1", "bri ^^ ##fb1", "hue shaper ##fb1", "posterize ##fb1"}},
    .unitRangeElement = 10,
    .switches = {{{"fb1 bri invert  ", &GuiApp::fb1BrightInvert},
                  {"fb1 sat invert  ", &GuiApp::fb1SaturationInvert},
                  {"fb1 hue invert  ", &GuiApp::fb1HueInvert}}},
    .switchRows = {3, 0},
};

// Nine sliders, one per fb1Filters element: blur and sharp pairs, the two temp pairs, then boost.
const GroupPanelSpec kFb1Filters{
    .kind = PanelKind::Filters,
    .group = groupOf(&GuiApp::fb1Filters),
    .midiGuiLabel = "midi/gui ##fb1filters ",
    .resetLabel = "reset ##fb1filters ",
    .sliders = {{"blur amt ##fb1", "blur rad ##fb1", "sharp amt ##fb1", "sharp rad##fb1", "temp 1 amt ##fb1",
                 "temp 1 q##fb1", "temp 2 amt ##fb1", "temp 2 q##fb1", "filters boost ##fb1"}},
};

// Has no group, sliders or midi/gui labels; the four animation switches are its whole content, and
// kMacroSlots names no group for it.
const GroupPanelSpec kBlock1Animations{
    .kind = PanelKind::GeoAnimations,
    .switches = {{{"hypercube ##fb1", &GuiApp::b1Hypercube},
                  {"dancing line ##fb1", &GuiApp::b1DancingLine},
                  {"septagram ##fb1", &GuiApp::b1Septagram},
                  {"lissajous ball ##fb1", &GuiApp::b1LissajousBall}}},
};

// The runs of spaces before ## are part of the strings; the six sliders follow the element order
// of fb1MixAndKeyLfo.
const GroupPanelSpec kFb1MixAndKeyLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb1MixAndKeyLfo),
    .midiGuiLabel = "midi/gui  ##fb1mixandkeylfo",
    .resetLabel = "reset ##fb1mixandkeylfo",
    .sliders = {{"mix a       ##fb1", "mix r       ##fb1", "ky thresh a ##fb1", "ky thresh r ##fb1",
                 "ky soft a   ##fb1", "ky soft r   ##fb1"}},
};

// Eight sliders: a/r pairs for x, y, z and rotate.
const GroupPanelSpec kFb1Geo1Lfo1{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb1Geo1Lfo1),
    .midiGuiLabel = "midi/gui  ##fb1Geo1Lfo1lfo",
    .resetLabel = "reset ##fb1Geo1Lfo1lfo",
    .sliders = {{"x <-> a      ##fb1Lfo", "x <-> r      ##fb1Lfo", "y <-> a      ##fb1Lfo", "y <-> r      ##fb1Lfo",
                 "z <-> a      ##fb1Lfo", "z <-> r      ##fb1Lfo", "rotate <-> a ##fb1Lfo", "rotate <-> r ##fb1Lfo"}},
};

// Ten sliders: stretch and shear pairs for x and y, then kaleid slice.
const GroupPanelSpec kFb1Geo1Lfo2{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb1Geo1Lfo2),
    .midiGuiLabel = "midi/gui  ##fb1Geo1Lfo2",
    .resetLabel = "reset ##fb1Geo1Lfo2",
    .sliders = {{"x stretch a  ##fb1lfo", "x stretch r  ##fb1lfo", "y stretch a  ##fb1lfo", "y stretch r  ##fb1lfo",
                 "x shear a    ##fb1lfo", "x shear r    ##fb1lfo", "y shear a    ##fb1lfo", "y shear r    ##fb1lfo",
                 "kaleid sl a  ##fb1lfo", "kaleid sl r  ##fb1lfo"}},
};

// Six sliders: the a/r pairs of the three ** color controls.
const GroupPanelSpec kFb1Color1Lfo1{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::fb1Color1Lfo1),
    .midiGuiLabel = "midi/gui                 ##fb1Color1Lfo1",
    .resetLabel = "reset        ##fb1Color1Lfo1",
    .sliders = {{"hue ** a     ##fb1lfo", "hue ** r     ##fb1lfo", "sat ** a     ##fb1lfo", "sat ** r     ##fb1lfo",
                 "bri ** a     ##fb1lfo", "bri ** r     ##fb1lfo"}},
};

// ---- sub-tabs ----------------------------------------------------------------

// clang-format off
const SubTabEntry kCh1AdjustEntries[] = {
    {.kind = EntryKind::SourceCombo, .combo = kCh1Source},
    {.kind = EntryKind::TabLevelPanel, .panel = &kCh1Adjust},
};
// Each channel sub-tab starts with its source combo, then draws its one panel at tab level rather
// than inside a tree node.
const SubTabEntry kCh2MixAndKeyEntries[] = {
    {.kind = EntryKind::SourceCombo, .combo = kCh2Source},
    {.kind = EntryKind::TabLevelPanel, .panel = &kCh2MixAndKey},
};
const SubTabEntry kCh2AdjustEntries[] = {
    {.kind = EntryKind::SourceCombo, .combo = kCh2Source},
    {.kind = EntryKind::TabLevelPanel, .panel = &kCh2Adjust},
};
// Nodes 0 to 2. Across this tab the tree node numbers run 0 to 11, with each number used once, so
// give a new node a number not yet taken.
const SubTabEntry kChannelLfoEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "ch1 adjust lfo", .node = 0, .panel = &kCh1AdjustLfo},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "ch2 mix and key lfo", .node = 1, .panel = &kCh2MixAndKeyLfo},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "ch2 adjust lfo", .node = 2, .panel = &kCh2AdjustLfo},
};
// The custom delay row comes first and has no node number; nodes 3 to 7 follow, with
// kNodeSeparator only between nodes.
const SubTabEntry kFb1ParameterEntries[] = {
    {.kind = EntryKind::Custom, .draw = fb1DelayRow},
    {.kind = EntryKind::TreeNode, .label = "fb1 mix and key", .node = 3, .panel = &kFb1MixAndKey},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 geo", .node = 4, .panel = &kFb1Geo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 color", .node = 5, .panel = &kFb1Color1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 filters", .node = 6, .panel = &kFb1Filters},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 geometrical animations", .node = 7, .panel = &kBlock1Animations},
};
// Nodes 8 to 11, in the same order as groups 10 to 13 of the macro table.
const SubTabEntry kFb1LfoEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "fb1 mix and key lfo", .node = 8, .panel = &kFb1MixAndKeyLfo},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 geo lfo 1", .node = 9, .panel = &kFb1Geo1Lfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 geo lfo 2", .node = 10, .panel = &kFb1Geo1Lfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "fb1 color lfo", .node = 11, .panel = &kFb1Color1Lfo1},
};

// Six sub-tabs: the two channels' adjust panels and ch2 mix and key, their LFOs, then the fb1
// parameters and the fb1 LFOs.
const SubTabSpec kBlock1SubTabs[] = {
    {"ch1 adjust", kCh1AdjustEntries},
    {"ch2 mix and key", kCh2MixAndKeyEntries},
    {"ch2 adjust", kCh2AdjustEntries},
    {"ch1 and ch2 lfo", kChannelLfoEntries},
    {"fb1 parameters", kFb1ParameterEntries},
    {"fb1 lfo", kFb1LfoEntries},
};
// clang-format on

}  // namespace

// The only object here outside the anonymous namespace, so it is how other panel code reaches this
// tab. Its three reset buttons call the helpers at the top of this file.
const BlockTabSpec kBlock1Tab{
    .label = "BLOCK_1",
    .block = 1,
    .colors = kBlock1Colors,
    .resets = {{{"reset BLOCK_1", resetBlock1}, {"reset inputs", resetInputs}, {"reset fb1", resetFb1}}},
    .subTabBarId = "BLOCK1_subfolders",
    .subTabs = kBlock1SubTabs,
};

}  // namespace panel
