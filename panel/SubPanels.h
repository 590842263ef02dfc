#pragma once
// The building blocks of the three block tabs: group sub-panels of every
// kind, the accordion of tree nodes, sub-tabs and the block tab frame. The
// tabs themselves are tables of these (panel/BlockTabs.cpp): each tab only
// lists labels, fields and what goes where.
#include <imgui.h>

#include <array>
#include <span>

#include "app/GuiApp.h"
#include "panel/PanelStyle.h"

namespace panel {

// The grids of sliders that some custom kinds draw (BLOCK_3); each is
// defined where its tab's tables are.
struct GridPanelSpec;

enum class PanelKind {
    Adjust,         // 15 sliders, hidden geo overflow combo, switch rows of 4 and 5
    MixAndKey,      // 6 sliders with combos and the key colour swatch
    Geo,            // 10 sliders, geo overflow at the foot of the left column, 5 switches
    Color,          // 11 sliders (posterize 0..1), 3 switches
    Filters,        // sliders only
    Lfo,            // amplitude/rate pairs, sliders only
    GeoAnimations,  // the block's four overlay switches; no group
    Custom,         // drawn whole by `drawWhole`
};

struct ComboSpec {
    const char* label = nullptr;  // nullptr: no such combo
    int GuiApp::*field = nullptr;
    std::span<const char* const> items{};  // empty: the kind's standard list
};

struct SwitchSpec {
    const char* label = nullptr;
    bool GuiApp::*field = nullptr;
};

struct GroupPanelSpec {
    PanelKind kind = PanelKind::Lfo;
    int group = -1;  // index in kGroups (app/GroupTable.h); -1 for geometrical animations
    const char* midiGuiLabel = nullptr;
    const char* resetLabel = nullptr;
    std::array<const char*, 16> sliders{};  // by element; nullptr: no slider
    int unitRangeElement = -1;              // the one element whose slider runs 0..1
    ComboSpec geoOverflow{};                // adjust and geo
    ComboSpec keyOrder{};                   // mix-and-key (no label: no key order row)
    ComboSpec mixType{}, mixOverflow{}, keyMode{};
    std::array<SwitchSpec, 9> switches{};  // rows in order, row sizes below
    std::array<int, 2> switchRows{0, 0};
    // Custom kinds: the whole sub-panel, header row included.
    void (*drawWhole)(GuiApp&, const GroupPanelSpec&) = nullptr;
    // What a reset clears besides the group's values and latch flags and the
    // switches above (e.g. a custom kind's discrete fields).
    void (*resetExtra)(GuiApp&) = nullptr;
    // Custom kinds with a grid: its headings, captions and slider layout.
    const GridPanelSpec* grid = nullptr;
};

// ---- widgets ---------------------------------------------------------------
// The block tabs draw every widget through these, so that a test can watch
// each one as it is drawn. Without a watcher they are Dear ImGui's calls.
enum class WidgetKind { Slider, IntSlider, Checkbox, Combo, Button, Text };

struct DrawnWidget {
    WidgetKind kind = WidgetKind::Text;
    const char* label = nullptr;   // for a text: the text
    const void* target = nullptr;  // the value edited or raised; nullptr: none
    float min = 0.0f, max = 0.0f;
    const char* format = nullptr;
    std::span<const char* const> items{};  // combo entries
    float width = 0.0f;                    // the item width it is drawn at
};

class WidgetWatcher {
public:
    virtual ~WidgetWatcher() = default;
    virtual void drawn(const DrawnWidget& widget) = 0;
};
// Tests only; nullptr (the program's state) stops watching.
void setWidgetWatcherForTesting(WidgetWatcher* watcher);

bool sliderFloat(const char* label, float& value, float min, float max, const char* format);
// Typed input (ctrl+click) is clamped to the range too.
bool sliderInt(const char* label, int& value, int min, int max, const char* format);
bool checkbox(const char* label, bool& value);
bool button(const char* label);
// A button that raises `request` for the one frame after a click: the
// request is lowered just before the button is drawn.
void requestButton(const char* label, bool& request);
void text(const char* text);

// Standard combo item lists.
extern const char* const kAdjustGeoOverflowItems[3];
extern const char* const kGeoOverflowItems[3];
extern const char* const kMixTypeItems[5];
extern const char* const kMixOverflowItems[3];
extern const char* const kKeyModeItems[2];

// The pieces of a group sub-panel, for custom kinds to reuse in order.
void groupHeaderRow(GuiApp& app, const GroupPanelSpec& spec);
void applyGroupReset(GuiApp& app, const GroupPanelSpec& spec);  // when the group's reset is raised
void groupTakeOver(GuiApp& app, const GroupPanelSpec& spec);    // GuiApp::applyMidiLatch
bool comboOf(GuiApp& app, const ComboSpec& combo, std::span<const char* const> standardItems);
// A combo over `value`. A value outside the items (a file can hold any int)
// shows a placeholder and is kept until an item is picked.
bool comboOverItems(const char* label, int& value, std::span<const char* const> items);
// What the closed combo shows for `value`; `buffer` holds the placeholder.
const char* comboPreview(std::span<const char* const> items, int value, char (&buffer)[48]);
void switchRow(GuiApp& app, std::span<const SwitchSpec> row);

// One group sub-panel, drawn in a frame in which it is reached.
void drawGroupSubPanel(GuiApp& app, const GroupPanelSpec& spec);

// Accordion: draws tree node `node` with `label`; its contents only when it
// is the open node. At most one node's contents are drawn per frame.
void drawAccordionNode(GuiApp& app, int node, const char* label, const GroupPanelSpec& contents);

enum class EntryKind {
    SourceCombo,    // a row of two columns: `combo` on the left, the right empty
    TabLevelPanel,  // `panel`, drawn whenever the sub-tab is shown
    TreeNode,       // `panel` inside accordion node `node` labelled `label`
    Custom,         // `draw`
};

struct SubTabEntry {
    EntryKind kind = EntryKind::Custom;
    const char* label = nullptr;
    int node = -1;
    const GroupPanelSpec* panel = nullptr;
    ComboSpec combo{};
    void (*draw)(GuiApp&) = nullptr;
};

struct SubTabSpec {
    const char* label = nullptr;
    std::span<const SubTabEntry> entries{};
};

struct ResetButtonSpec {
    const char* label = nullptr;
    void (*action)(GuiApp&) = nullptr;
};

struct BlockTabSpec {
    const char* label = nullptr;  // "BLOCK_1" ...
    int block = 1;                // panelTintBlock while its contents are drawn
    std::span<const HsvColor> colors{};
    std::array<ResetButtonSpec, 3> resets{};  // the resets row (grey buttons)
    void (*customHeader)(GuiApp&) = nullptr;  // instead of the resets row
    const char* subTabBarId = nullptr;
    ImGuiTabBarFlags subTabBarFlags = 0;
    std::span<const SubTabSpec> subTabs{};
};

void drawSubTabEntry(GuiApp& app, const SubTabEntry& entry);
// The tab item with its colour set, resets row and sub-tab bar.
void drawBlockTab(GuiApp& app, const BlockTabSpec& tab);

// The three block tabs that GuiApp::draw shows.
struct BlockTabSet {
    const BlockTabSpec* tabs[3];
};
const BlockTabSet& blockTabs();
// The tables GuiApp::draw uses: the panel's own, or a test's.
const BlockTabSet& activeBlockTabs();
// Tests draw the frame with tables of their own; nullptr restores the panel's.
void setBlockTabsForTesting(const BlockTabSet* set);

// The control window's width in pixels as the current frame began (the
// default item width is 0.35 of it, BLOCK_3's grid width an eighth).
int windowWidthAtFrameStart();

// Contents drawn inside the frame by the panel's other sections.
void drawMacroStrip(GuiApp& app);   // inside the open "midi macro" header
void drawSettingsTab(GuiApp& app);  // inside the "settings" tab item

}  // namespace panel
