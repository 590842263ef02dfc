// BLOCK_3: pass 3, where blocks 1 and 2 meet. Tree nodes 21-39; the matrix
// mixer and the final mix and key sit at sub-tab level. The colour
// equalisers, their oscillators and the matrix mixer are grids of sliders at
// an eighth of the window's width.
#include <array>

#include "panel/BlockTabs.h"

namespace panel {

// One row of a grid: three sliders on consecutive elements and a caption.
struct GridPanelRow {
    // By final mix order 0 and 1 where the caption names a block; otherwise
    // both the same.
    std::array<const char*, 2> caption;
    // Rows step this by three: band 2 starts at 3 and covers elements 3, 4 and 5.
    int first;  // element of the first slider
};

// One spec serves two layouts, chosen by whether rgbSwitch is null. It is set for the colour
// equaliser grids and their oscillators and null for the matrix grids. headingRow and gridRows
// read only the fields of their own layout.
struct GridPanelSpec {
    // Colour equaliser and its oscillators: the three channel headings read
    // hue/sat/bri or red/green/blue as this switch says; the fourth column
    // is empty and the caption stands after the sliders.
    bool GuiApp::*rgbSwitch = nullptr;
    // Shown while the field named by rgbSwitch is false.
    std::array<const char*, 3> hsbHeadings{};
    // Shown while the field named by rgbSwitch is true.
    std::array<const char*, 3> rgbHeadings{};
    // Matrix grids: a block caption (by final mix order) before three column
    // headings; the caption stands before the sliders.
    std::array<const char*, 2> blockHeading{};
    // Matrix layout only: these fill columns 1 to 3, beside the block heading.
    std::array<const char*, 3> columnHeadings{};
    // True draws the headings with the same "grid" columns ID and borders as the rows. False gives
    // them the separate ID "gridHeadings" and no borders, and in this file only the equaliser
    // oscillator grids use false.
    bool borderedHeadings = true;
    // For example, the matrix grids use 1, so element 0 is labelled "##1" and element 8 "##9".
    // Element plus offset must stay at or below 16, the last of the 17 entries in kElementLabels.
    int labelOffset = 0;  // the sliders are labelled "##" + (element + offset)
    // Drawn top to bottom, each row in its own Columns block.
    std::span<const GridPanelRow> rows{};
};

namespace {

// ---- order and reset row -------------------------------------------------------

const char* const kFinalOrderItems[] = {"BLOCK_1->BLOCK_2", "BLOCK_2->BLOCK_1"};

// The custom header of the BLOCK_3 tab: two borderless columns, with the final mix order combo on
// the left and a grey reset button on the right.
void orderAndResetRow(GuiApp& app) {
    ImGui::Columns(2, nullptr, false);
    comboOverItems(" final mix order", app.finalKeyOrder, kFinalOrderItems);
    ImGui::NextColumn();
    // pushColorSet returns how many style colours it pushed. The same count must be popped below,
    // or the ImGui style stack stays unbalanced for every later widget.
    const int grey = pushColorSet(kGreyButtonColors);
    if (button("reset BLOCK_3")) {
        app.resetBlock3();
        // The order is set back to item 0, BLOCK_1->BLOCK_2, after resetBlock3 has run.
        app.finalKeyOrder = 0;
    }
    ImGui::PopStyleColor(grey);
    // Back to one column, so later widgets are not laid out in these two columns.
    ImGui::Columns(1);
}

// ---- grids ---------------------------------------------------------------------

const char* const kElementLabels[17] = {"##0", "##1",  "##2",  "##3",  "##4",  "##5",  "##6",  "##7", "##8",
                                        "##9", "##10", "##11", "##12", "##13", "##14", "##15", "##16"};

// An eighth of the window width read at frame start: a window 1600 pixels wide gives sliders and
// combos 200 pixels wide.
float gridWidth() {
    return static_cast<float>(windowWidthAtFrameStart()) * 0.125f;
}

// The block names of the matrix grids follow the final mix order; for any
// other order there is no block to name.
const char* byFinalOrder(const GuiApp& app, const std::array<const char*, 2>& texts) {
    // Order 0 takes the first text and order 1 the second. For example, the green row of
    // kMatrixRows reads "block_1 green " under order 0 and "block_2 green " under order 1.
    if (app.finalKeyOrder == 0) return texts[0];
    if (app.finalKeyOrder == 1) return texts[1];
    // Any other value shows an empty caption instead of reading past the pair.
    return "";
}

// Both layouts use four columns. The colour layout puts its three headings in columns 0 to 2 and
// leaves column 3 blank, where the rows place the band caption. The matrix layout puts the block
// heading in column 0 and the three headings in columns 1 to 3.
void headingRow(const GuiApp& app, const GridPanelSpec& grid) {
    ImGui::Columns(4, grid.borderedHeadings ? "grid" : "gridHeadings", grid.borderedHeadings);
    if (grid.rgbSwitch != nullptr) {
        // The member pointer is read on every call, so the headings follow the switch's current
        // value.
        const auto& headings = app.*(grid.rgbSwitch) ? grid.rgbHeadings : grid.hsbHeadings;
        for (const char* h : headings) {
            text(h);
            ImGui::NextColumn();
        }
    } else {
        text(byFinalOrder(app, grid.blockHeading));
        // Here NextColumn comes before each heading, because the block heading already fills
        // column 0.
        for (const char* h : grid.columnHeadings) {
            ImGui::NextColumn();
            text(h);
        }
    }
    ImGui::Columns(1);
}

void gridRows(GuiApp& app, ParameterGroup& g, const GridPanelSpec& grid) {
    // The matrix layout (no rgbSwitch) puts the caption in column 0 and the sliders in 1 to 3. The
    // colour layout puts the sliders in 0 to 2 and the caption in 3.
    const bool captionFirst = grid.rgbSwitch == nullptr;
    for (const GridPanelRow& row : grid.rows) {
        // Every row opens its own four-column block with the shared "grid" ID and borders. This
        // keeps the rows lined up with each other and with bordered headings.
        ImGui::Columns(4, "grid", true);
        if (captionFirst) {
            text(byFinalOrder(app, row.caption));
            ImGui::NextColumn();
        }
        for (int c = 0; c < 3; ++c) {
            // For example, row {"band 3", 6} draws elements 6, 7 and 8. A matrix row at 3 with
            // labelOffset 1 draws elements 3 to 5, labelled "##4" to "##6".
            const int k = row.first + c;
            // Inside columns Dear ImGui sizes items by the column; the grid
            // keeps every slider at its own width instead.
            ImGui::SetNextItemWidth(gridWidth());
            // Every grid slider ranges from -1 to 1 with three decimals and writes straight into
            // the group's values. The visible label is empty, since each text in kElementLabels
            // starts with "##".
            sliderFloat(kElementLabels[k + grid.labelOffset], g.values[k], -1.0f, 1.0f, "%.3f");
            // With the caption first, the third slider already sits in the last column, so no
            // NextColumn follows it. In the colour layout the third slider advances to column 3
            // for the caption.
            if (c < 2 || !captionFirst) ImGui::NextColumn();
        }
        // Colour-layout captions hold the same text twice, so the first is taken with no order
        // lookup.
        if (!captionFirst) text(row.caption[0]);
        ImGui::Columns(1);
    }
}

// Colour equaliser: four switches in the header (the stage's on/off and
// hsb/rgb beside midi/gui and reset), then the five bands.
void drawColorEq(GuiApp& app, const GroupPanelSpec& spec) {
    // Unlike groupHeaderRow, this header puts four checkboxes in one borderless row: midi/gui,
    // reset, and the spec's first two switches. In both equaliser specs those two switches are
    // on/off and hsb/rgb.
    ParameterGroup& g = app.group(spec.group);
    ImGui::Columns(4, nullptr, false);
    checkbox(spec.midiGuiLabel, g.midiGui);
    ImGui::NextColumn();
    checkbox(spec.resetLabel, g.reset);
    // std::span::first(2) needs at least two switches in the spec; both equaliser specs give
    // exactly two.
    for (const SwitchSpec& s : std::span(spec.switches).first(2)) {
        ImGui::NextColumn();
        checkbox(s.label, app.*(s.field));
    }
    ImGui::Columns(1);
    // Reset and take-over run after the header and before the grid, as in drawTripleLfo.
    applyGroupReset(app, spec);
    groupTakeOver(app, spec);
    // The headings are read after the hsb/rgb checkbox above, so a change made in this frame
    // retitles the columns at once.
    headingRow(app, *spec.grid);
    gridRows(app, g, *spec.grid);
    ImGui::Spacing();
}

// Oscillators of the colour equaliser and of the matrix mixer: runs of three
// amplitudes or rates, one row per run.
void drawTripleLfo(GuiApp& app, const GroupPanelSpec& spec) {
    // Uses the shared groupHeaderRow instead of the four-checkbox row of drawColorEq. The grid
    // below has four rows for band lfo 1 and 2 and for matrix lfo 1, and two rows for band lfo 3
    // and matrix lfo 2.
    ParameterGroup& g = app.group(spec.group);
    groupHeaderRow(app, spec);
    applyGroupReset(app, spec);
    groupTakeOver(app, spec);
    headingRow(app, *spec.grid);
    gridRows(app, g, *spec.grid);
    ImGui::Spacing();
}

// The matrix mixer: the whole sub-tab at the grid width.
void drawMatrixMixer(GuiApp& app, const GroupPanelSpec& spec) {
    // Two combos for mix type and overflow sit between the header and the grid, each held to the
    // grid width. Take-over runs after them, while reset still runs before.
    ParameterGroup& g = app.group(spec.group);
    groupHeaderRow(app, spec);
    applyGroupReset(app, spec);
    ImGui::Columns(2, nullptr, false);
    // SetNextItemWidth holds only for the next item, so it is set again before the second combo.
    ImGui::SetNextItemWidth(gridWidth());
    // The item lists are passed here because spec.mixType and spec.mixOverflow carry none of their
    // own ({}).
    comboOf(app, spec.mixType, kMixTypeItems);
    ImGui::NextColumn();
    ImGui::SetNextItemWidth(gridWidth());
    comboOf(app, spec.mixOverflow, kMixOverflowItems);
    ImGui::Columns(1);
    groupTakeOver(app, spec);
    headingRow(app, *spec.grid);
    gridRows(app, g, *spec.grid);
}

// kMatrixMixer names this as its resetExtra. Both mode combos bind GuiApp fields of their own, not
// slots of the group's values, and this sets both back to item 0.
void resetMatrixModes(GuiApp& app) {
    app.matrixMixType = 0;
    app.matrixMixOverflow = 0;
}

// ---- grid tables -----------------------------------------------------------------

constexpr std::array<const char*, 3> kHsbHeadings = {"hue                    ", "sat                    ",
                                                     "bri                    "};
constexpr std::array<const char*, 3> kRgbHeadings = {"red                    ", "green                  ",
                                                     "blue                   "};
// The second and third oscillator nodes pad their rgb headings one further.
constexpr std::array<const char*, 3> kRgbHeadingsWide = {"red                     ", "green                   ",
                                                         "blue                    "};

// Five bands at steps of three cover elements 0 to 14, fifteen sliders in all. Both captions are
// the same because the band names do not depend on the final mix order.
const GridPanelRow kBandRows[] = {
    {{"band 1", "band 1"}, 0}, {{"band 2", "band 2"}, 3},  {{"band 3", "band 3"}, 6},
    {{"band 4", "band 4"}, 9}, {{"band 5", "band 5"}, 12},
};
// Each band takes an a row and an r row of three elements each. Lfo 1 holds bands 1 and 2 on
// elements 0 to 11 of its own group, and lfo 2 and 3 start again at 0.
const GridPanelRow kBandLfo1Rows[] = {
    {{"band 1 a", "band 1 a"}, 0},
    {{"band 1 r", "band 1 r"}, 3},
    {{"band 2 a", "band 2 a"}, 6},
    {{"band 2 r", "band 2 r"}, 9},
};
const GridPanelRow kBandLfo2Rows[] = {
    {{"band 3 a", "band 3 a"}, 0},
    {{"band 3 r", "band 3 r"}, 3},
    {{"band 4 a", "band 4 a"}, 6},
    {{"band 4 r", "band 4 r"}, 9},
};
// Band 5 alone, on elements 0 to 5.
const GridPanelRow kBandLfo3Rows[] = {
    {{"band 5 a", "band 5 a"}, 0},
    {{"band 5 r", "band 5 r"}, 3},
};

// The headings follow block 1's hsb/rgb switch and keep the default bordered "grid" columns.
const GridPanelSpec kBlock1ColorEqGrid{
    .rgbSwitch = &GuiApp::block1ColorizeHSB_RGB,
    .hsbHeadings = kHsbHeadings,
    .rgbHeadings = kRgbHeadings,
    .rows = kBandRows,
};
// The same bands, titled by block 2's switch.
const GridPanelSpec kBlock2ColorEqGrid{
    .rgbSwitch = &GuiApp::block2ColorizeHSB_RGB,
    .hsbHeadings = kHsbHeadings,
    .rgbHeadings = kRgbHeadings,
    .rows = kBandRows,
};

// Builds the oscillator grids: the shared hsb headings, the given rgb headings and rows, and
// headings without borders.
constexpr GridPanelSpec colorEqLfoGrid(bool GuiApp::*rgbSwitch, const std::array<const char*, 3>& rgbHeadings,
                                       std::span<const GridPanelRow> rows) {
    return {.rgbSwitch = rgbSwitch,
            .hsbHeadings = kHsbHeadings,
            .rgbHeadings = rgbHeadings,
            .borderedHeadings = false,
            .rows = rows};
}
// Lfo 1 takes the plain rgb headings and lfo 2 and 3 the wider ones. Each grid reads the same
// switch as its block's equaliser, so all four of a block's colour panels retitle together.
const GridPanelSpec kBlock1ColorEqLfo1Grid =
    colorEqLfoGrid(&GuiApp::block1ColorizeHSB_RGB, kRgbHeadings, kBandLfo1Rows);
const GridPanelSpec kBlock1ColorEqLfo2Grid =
    colorEqLfoGrid(&GuiApp::block1ColorizeHSB_RGB, kRgbHeadingsWide, kBandLfo2Rows);
const GridPanelSpec kBlock1ColorEqLfo3Grid =
    colorEqLfoGrid(&GuiApp::block1ColorizeHSB_RGB, kRgbHeadingsWide, kBandLfo3Rows);
const GridPanelSpec kBlock2ColorEqLfo1Grid =
    colorEqLfoGrid(&GuiApp::block2ColorizeHSB_RGB, kRgbHeadings, kBandLfo1Rows);
const GridPanelSpec kBlock2ColorEqLfo2Grid =
    colorEqLfoGrid(&GuiApp::block2ColorizeHSB_RGB, kRgbHeadingsWide, kBandLfo2Rows);
const GridPanelSpec kBlock2ColorEqLfo3Grid =
    colorEqLfoGrid(&GuiApp::block2ColorizeHSB_RGB, kRgbHeadingsWide, kBandLfo3Rows);

// Three rows cover elements 0 to 8. The rows read block_1 under final order 0 and block_2 under
// order 1.
const GridPanelRow kMatrixRows[] = {
    {{"block_1 red ", "block_2 red "}, 0},
    {{"block_1 green ", "block_2 green "}, 3},
    {{"block_1 blue ", "block_2 blue "}, 6},
};
// The block heading is the opposite of the row captions: under order 0 it reads "block_2 - >" over
// rows named block_1. labelOffset 1 labels elements 0 to 8 as "##1" to "##9".
const GridPanelSpec kMatrixGrid{
    .blockHeading = {"block_2 - >", "block_1 - >"},
    .columnHeadings = {"red ", "green ", "blue "},
    .labelOffset = 1,
    .rows = kMatrixRows,
};

// The a and r rows for red, then for green: four rows on elements 0 to 11 of the first matrix
// oscillator group.
const GridPanelRow kMatrixLfo1Rows[] = {
    {{"block_1 red a", "block_2 red a"}, 0},
    {{"block_1 red r", "block_2 red r"}, 3},
    {{"block_1  green  a", "block_2  green  a"}, 6},
    {{"block_1  green  r", "block_2  green  r"}, 9},
};
const GridPanelSpec kMatrixLfo1Grid{
    .blockHeading = {"block_2  ->", "block_1  ->"},
    .columnHeadings = {"red ", "green", "blue"},
    .labelOffset = 1,
    .rows = kMatrixLfo1Rows,
};

// Blue's a and r rows, elements 0 to 5 of the second matrix oscillator group.
const GridPanelRow kMatrixLfo2Rows[] = {
    {{"block_1 blue  a", "block_2 blue  a"}, 0},
    {{"block_1 blue  r", "block_2 blue  r"}, 3},
};
// Headings as in kMatrixLfo1Grid, with the arrow left off the block names.
const GridPanelSpec kMatrixLfo2Grid{
    .blockHeading = {"block_2", "block_1"},
    .columnHeadings = {"red", "green ", "blue"},
    .labelOffset = 1,
    .rows = kMatrixLfo2Rows,
};

// ---- block 1 -------------------------------------------------------------------

const GroupPanelSpec kBlock1Geo{
    .kind = PanelKind::Geo,
    .group = groupOf(&GuiApp::block1Geo),
    .midiGuiLabel = "midi/gui ##block1",
    .resetLabel = "reset ##block1",
    .sliders = {{"x <-> ##block1", "y <-> ##block1", "z <-> ##block1", "rotate <-> ##block1", "x stretch ##block1",
                 "y stretch ##block1", "x shear ##block1", "y shear ##block1", "kaleid amt ##block1",
                 "kaleid slice ##block1"}},
    .geoOverflow = {"block1 geo overflow", &GuiApp::block1GeoOverflow, {}},
    .switches = {{{"h mirror ##block1", &GuiApp::block1HMirror},
                  {"v mirror ##block1", &GuiApp::block1VMirror},
                  {"h flip ##block1", &GuiApp::block1HFlip},
                  {"v flip ##block1", &GuiApp::block1VFlip},
                  {"rotate mode ##block1", &GuiApp::block1RotateMode}}},
    .switchRows = {5, 0},
};

// Custom kind: drawColorEq draws the whole panel. It takes its header switches from this list, in
// order, and its sliders from kBlock1ColorEqGrid, which is why no slider labels are given here.
const GroupPanelSpec kBlock1ColorEq{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block1Colorize),
    .midiGuiLabel = "midi/gui            ##block1Colorize",
    .resetLabel = "reset                ##block1Colorize",
    .switches = {{{"on/off              ##block1Colorize", &GuiApp::block1ColorizeSwitch},
                  {"hsb/rgb             ##block1Colorize", &GuiApp::block1ColorizeHSB_RGB}}},
    .drawWhole = drawColorEq,
    .grid = &kBlock1ColorEqGrid,
};

// Five sliders: blur and sharp each as amount and radius, then the boost.
const GroupPanelSpec kBlock1Filters{
    .kind = PanelKind::Filters,
    .group = groupOf(&GuiApp::block1Filters),
    .midiGuiLabel = "midi/gui                               ##block1filters ",
    .resetLabel = "reset ##block1filters ",
    .sliders = {{"blur amt   ##block1", "blur rad   ##block1", "sharp amt  ##block1", "sharp rad  ##block1",
                 "filt boost ##block1"}},
};

// Block 1's geo oscillators are split like fb2's: the x, y, z and rotate pairs are here, and the
// stretch, shear and kaleid slice pairs are in kBlock1GeoLfo2.
const GroupPanelSpec kBlock1GeoLfo1{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::block1Geo1Lfo1),
    .midiGuiLabel = "midi/gui                 ##block1Geo1Lfo1",
    .resetLabel = "reset        ##block1Geo1Lfo1",
    .sliders = {{"x <-> a      ##block1Lfo", "x <-> r      ##block1Lfo", "y <-> a      ##block1Lfo",
                 "y <-> r      ##block1Lfo", "z <-> a      ##block1Lfo", "z <-> r      ##block1Lfo",
                 "rotate <-> a ##block1Lfo", "rotate <-> r ##block1Lfo"}},
};

const GroupPanelSpec kBlock1GeoLfo2{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::block1Geo1Lfo2),
    .midiGuiLabel = "midi/gui  ##block1Geo1Lfo2",
    .resetLabel = "reset ##block1Geo1Lfo2",
    .sliders = {{"x stretch a  ##block1lfo", "x stretch r  ##block1lfo", "y stretch a  ##block1lfo",
                 "y stretch r  ##block1lfo", "x shear a    ##block1lfo", "x shear r    ##block1lfo",
                 "y shear a    ##block1lfo", "y shear r    ##block1lfo", "kaleid sl a  ##block1lfo",
                 "kaleid sl r  ##block1lfo"}},
};

// drawTripleLfo over bands 1 and 2; the headings follow block 1's hsb/rgb switch.
const GroupPanelSpec kBlock1ColorEqLfo1{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block1ColorizeLfo1),
    .midiGuiLabel = "midi/gui             ##block1ColorizeLfo1",
    .resetLabel = "reset               ##block1ColorizeLfo1",
    .drawWhole = drawTripleLfo,
    .grid = &kBlock1ColorEqLfo1Grid,
};
// Bands 3 and 4, with the wider rgb headings.
const GroupPanelSpec kBlock1ColorEqLfo2{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block1ColorizeLfo2),
    .midiGuiLabel = "midi/gui             ##block1ColorizeLfo2",
    .resetLabel = "reset               ##block1ColorizeLfo2",
    .drawWhole = drawTripleLfo,
    .grid = &kBlock1ColorEqLfo2Grid,
};
// Band 5 only: two rows.
const GroupPanelSpec kBlock1ColorEqLfo3{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block1ColorizeLfo3),
    .midiGuiLabel = "midi/gui             ##block1ColorizeLfo3",
    .resetLabel = "reset               ##block1ColorizeLfo3",
    .drawWhole = drawTripleLfo,
    .grid = &kBlock1ColorEqLfo3Grid,
};

// ---- block 2: block 1's labels with block2 for block1 ----------------------------

const GroupPanelSpec kBlock2Geo{
    .kind = PanelKind::Geo,
    .group = groupOf(&GuiApp::block2Geo),
    .midiGuiLabel = "midi/gui ##block2",
    .resetLabel = "reset ##block2",
    .sliders = {{"x <-> ##block2", "y <-> ##block2", "z <-> ##block2", "rotate <-> ##block2", "x stretch ##block2",
                 "y stretch ##block2", "x shear ##block2", "y shear ##block2", "kaleid amt ##block2",
                 "kaleid slice ##block2"}},
    .geoOverflow = {"block2 geo overflow", &GuiApp::block2GeoOverflow, {}},
    .switches = {{{"h mirror ##block2", &GuiApp::block2HMirror},
                  {"v mirror ##block2", &GuiApp::block2VMirror},
                  {"h flip ##block2", &GuiApp::block2HFlip},
                  {"v flip ##block2", &GuiApp::block2VFlip},
                  {"rotate mode ##block2", &GuiApp::block2RotateMode}}},
    .switchRows = {5, 0},
};

// Same layout as kBlock1ColorEq, bound to block 2's switches and group.
const GroupPanelSpec kBlock2ColorEq{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block2Colorize),
    .midiGuiLabel = "midi/gui            ##block2Colorize",
    .resetLabel = "reset                ##block2Colorize",
    .switches = {{{"on/off              ##block2Colorize", &GuiApp::block2ColorizeSwitch},
                  {"hsb/rgb             ##block2Colorize", &GuiApp::block2ColorizeHSB_RGB}}},
    .drawWhole = drawColorEq,
    .grid = &kBlock2ColorEqGrid,
};

const GroupPanelSpec kBlock2Filters{
    .kind = PanelKind::Filters,
    .group = groupOf(&GuiApp::block2Filters),
    .midiGuiLabel = "midi/gui                               ##block2filters ",
    .resetLabel = "reset ##block2filters ",
    .sliders = {{"blur amt   ##block2", "blur rad   ##block2", "sharp amt  ##block2", "sharp rad  ##block2",
                 "filt boost ##block2"}},
};

// Mirrors kBlock1GeoLfo1 for block 2; the "##block2Lfo" suffixes keep the IDs apart from block
// 1's.
const GroupPanelSpec kBlock2GeoLfo1{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::block2Geo1Lfo1),
    .midiGuiLabel = "midi/gui                 ##block2Geo1Lfo1",
    .resetLabel = "reset        ##block2Geo1Lfo1",
    .sliders = {{"x <-> a      ##block2Lfo", "x <-> r      ##block2Lfo", "y <-> a      ##block2Lfo",
                 "y <-> r      ##block2Lfo", "z <-> a      ##block2Lfo", "z <-> r      ##block2Lfo",
                 "rotate <-> a ##block2Lfo", "rotate <-> r ##block2Lfo"}},
};

const GroupPanelSpec kBlock2GeoLfo2{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::block2Geo1Lfo2),
    .midiGuiLabel = "midi/gui  ##block2Geo1Lfo2",
    .resetLabel = "reset ##block2Geo1Lfo2",
    .sliders = {{"x stretch a  ##block2lfo", "x stretch r  ##block2lfo", "y stretch a  ##block2lfo",
                 "y stretch r  ##block2lfo", "x shear a    ##block2lfo", "x shear r    ##block2lfo",
                 "y shear a    ##block2lfo", "y shear r    ##block2lfo", "kaleid sl a  ##block2lfo",
                 "kaleid sl r  ##block2lfo"}},
};

// drawTripleLfo over bands 1 and 2; the headings follow block 2's hsb/rgb switch.
const GroupPanelSpec kBlock2ColorEqLfo1{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block2ColorizeLfo1),
    .midiGuiLabel = "midi/gui             ##block2ColorizeLfo1",
    .resetLabel = "reset               ##block2ColorizeLfo1",
    .drawWhole = drawTripleLfo,
    .grid = &kBlock2ColorEqLfo1Grid,
};
const GroupPanelSpec kBlock2ColorEqLfo2{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block2ColorizeLfo2),
    .midiGuiLabel = "midi/gui             ##block2ColorizeLfo2",
    .resetLabel = "reset               ##block2ColorizeLfo2",
    .drawWhole = drawTripleLfo,
    .grid = &kBlock2ColorEqLfo2Grid,
};
const GroupPanelSpec kBlock2ColorEqLfo3{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::block2ColorizeLfo3),
    .midiGuiLabel = "midi/gui             ##block2ColorizeLfo3",
    .resetLabel = "reset               ##block2ColorizeLfo3",
    .drawWhole = drawTripleLfo,
    .grid = &kBlock2ColorEqLfo3Grid,
};

// ---- matrix mixer and final mix ----------------------------------------------------

const GroupPanelSpec kMatrixMixer{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::matrixMix),
    .midiGuiLabel = "midi/gui                              ##matrixMix",
    .resetLabel = "reset        ##matrixMix",
    .mixType = {"type ", &GuiApp::matrixMixType, {}},
    .mixOverflow = {"overflow", &GuiApp::matrixMixOverflow, {}},
    .drawWhole = drawMatrixMixer,
    .resetExtra = resetMatrixModes,
    .grid = &kMatrixGrid,
};

// The final stage's key order is the order-and-reset row's combo, so this
// sub-panel has none of its own.
const GroupPanelSpec kFinalMixAndKey{
    .kind = PanelKind::MixAndKey,
    .group = groupOf(&GuiApp::finalMixAndKey),
    .midiGuiLabel = "midi/gui ##final",
    .resetLabel = "reset ##final",
    .sliders = {{"mix ##final", "key red ##final", "key green ##final", "key blue ##final", "key threshold ##final",
                 "key soft ##final"}},
    .mixType = {"mix type ##final ", &GuiApp::finalMixType, {}},
    .mixOverflow = {"overflow ##finalMix", &GuiApp::finalMixOverflow, {}},
    .keyMode = {"key mode ##final", &GuiApp::finalKeyMode, {}},
};

// drawTripleLfo over kMatrixLfo1Grid: block captions stand before the sliders, and the element
// labels are shifted by one.
const GroupPanelSpec kMatrixMixLfo1{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::matrixMixLfo1),
    .midiGuiLabel = "midi/gui ##matrixMixLfo1",
    .resetLabel = "reset  ##matrixMixLfo1",
    .drawWhole = drawTripleLfo,
    .grid = &kMatrixLfo1Grid,
};
// The blue rows of the matrix oscillators, drawn the same way.
const GroupPanelSpec kMatrixMixLfo2{
    .kind = PanelKind::Custom,
    .group = groupOf(&GuiApp::matrixMixLfo2),
    .midiGuiLabel = "midi/gui ##matrixMixLfo2",
    .resetLabel = "reset ##matrixMixLfo2",
    .drawWhole = drawTripleLfo,
    .grid = &kMatrixLfo2Grid,
};

// a/r pairs for the final mix, key threshold and key soft.
const GroupPanelSpec kFinalMixAndKeyLfo{
    .kind = PanelKind::Lfo,
    .group = groupOf(&GuiApp::finalMixAndKeyLfo),
    .midiGuiLabel = "midi/gui  ##finalmixandkeylfo",
    .resetLabel = "reset ##finalmixandkeylfo",
    .sliders = {{"mix a       ##final", "mix r       ##final", "ky thresh a ##final", "ky thresh r ##final",
                 "ky soft a   ##final", "ky soft r   ##final"}},
};

// ---- sub-tabs ------------------------------------------------------------------

// clang-format off
const SubTabEntry kB1ParameterEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "B_1 geometry", .node = 21, .panel = &kBlock1Geo},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_1 color eq", .node = 22, .panel = &kBlock1ColorEq},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_1 filters", .node = 23, .panel = &kBlock1Filters},
};
// Nodes 24 to 28 follow nodes 21 to 23 of the parameter sub-tab. Across BLOCK_3 each node number
// from 21 to 39 is used exactly once.
const SubTabEntry kB1LfoEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "B_1 geo lfo 1", .node = 24, .panel = &kBlock1GeoLfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_1 geo lfo 2", .node = 25, .panel = &kBlock1GeoLfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_1 color eq lfo 1", .node = 26, .panel = &kBlock1ColorEqLfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_1 color eq lfo 2", .node = 27, .panel = &kBlock1ColorEqLfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_1 color eq lfo 3", .node = 28, .panel = &kBlock1ColorEqLfo3},
};
// Block 2's nodes, 29 to 31, in the same order as block 1's.
const SubTabEntry kB2ParameterEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "B_2 geo", .node = 29, .panel = &kBlock2Geo},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_2 color eq", .node = 30, .panel = &kBlock2ColorEq},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_2 filters", .node = 31, .panel = &kBlock2Filters},
};
// Nodes 32 to 36, mirroring block 1's oscillator nodes.
const SubTabEntry kB2LfoEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "B_2 geo lfo 1", .node = 32, .panel = &kBlock2GeoLfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_2 geo lfo 2", .node = 33, .panel = &kBlock2GeoLfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_2 color eq lfo 1", .node = 34, .panel = &kBlock2ColorEqLfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_2 color eq lfo 2", .node = 35, .panel = &kBlock2ColorEqLfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "B_2 color eq lfo 3", .node = 36, .panel = &kBlock2ColorEqLfo3},
};
// A tab-level panel with no tree node: the whole sub-tab is this one panel.
const SubTabEntry kMatrixMixerEntries[] = {
    {.kind = EntryKind::TabLevelPanel, .panel = &kMatrixMixer},
};
// At sub-tab level too; the final key order is edited in the order-and-reset row, not here.
const SubTabEntry kFinalMixAndKeyEntries[] = {
    {.kind = EntryKind::TabLevelPanel, .panel = &kFinalMixAndKey},
};
// Nodes 37 to 39, the last numbers BLOCK_3 uses.
const SubTabEntry kMixLfoEntries[] = {
    {.kind = EntryKind::TreeNode, .label = "matrix mixer lfo 1", .node = 37, .panel = &kMatrixMixLfo1},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "matrix mixer lfo 2", .node = 38, .panel = &kMatrixMixLfo2},
    kNodeSeparator,
    {.kind = EntryKind::TreeNode, .label = "final mix and key lfo", .node = 39, .panel = &kFinalMixAndKeyLfo},
};

// Seven sub-tabs in tab order: parameters and oscillators for each block, then the matrix mixer,
// the final mix and key, and the mix oscillators.
const SubTabSpec kBlock3SubTabs[] = {
    {"B_1 parameters", kB1ParameterEntries},
    {"B_1 lfo", kB1LfoEntries},
    {"B_2 parameters", kB2ParameterEntries},
    {"B_2 lfo", kB2LfoEntries},
    {"matrix mixer", kMatrixMixerEntries},
    {"final mix and key", kFinalMixAndKeyEntries},
    {"mix lfo", kMixLfoEntries},
};
// clang-format on

}  // namespace

// Its own order-and-reset row instead of the three buttons, and a sub-tab bar
// that scrolls rather than shrinks its seven tabs.
const BlockTabSpec kBlock3Tab{
    .label = "BLOCK_3",
    .block = 3,
    .colors = kBlock3Colors,
    .customHeader = orderAndResetRow,
    .subTabBarId = "BLOCK_3 subfolders",
    .subTabBarFlags = ImGuiTabBarFlags_FittingPolicyScroll,
    .subTabs = kBlock3SubTabs,
};

}  // namespace panel
