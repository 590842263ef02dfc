/*
 * Draws the block tabs from GroupPanelSpec and BlockTabSpec tables, sending every widget through
 * thin wrappers that first report it to an optional test watcher and then call Dear ImGui.
 * drawBlockTab pushes the tab's colours, draws its custom header or resets row, then its sub-tab
 * bar, whose entries drawSubTabEntry turns into source combos, tab-level panels, accordion nodes
 * or custom draws. drawGroupSubPanel runs the header row, the reset and the MIDI takeover in that
 * order before the kind's body, so a reset ticked in the header clears the values before the
 * sliders show them. Which accordion node is open is kept across frames in the shared openTreeNode
 * and treeNodeToClose.
 */
#include "panel/SubPanels.h"

#include <algorithm>
#include <cstdio>

#include "app/GroupTable.h"
#include "panel/PanelStatics.h"

namespace panel {

// Each list is indexed by an int combo field, so its order fixes what each stored value means; a
// geo reset stores 0, the first entry of kGeoOverflowItems.
const char* const kAdjustGeoOverflowItems[3] = {"geo overflow clamp", "geo overflow toroid", "geo overflow mirror"};
const char* const kGeoOverflowItems[3] = {"clamp", "toroid", "mirror"};
const char* const kMixTypeItems[5] = {"linear fade", "additive", "difference", "multiplicitive", "dodge"};
const char* const kMixOverflowItems[3] = {"clamp", "wrap", "foldover"};
const char* const kKeyModeItems[2] = {"lumakey", "chromakey"};

namespace {

// Guards every app.group call: only 0 to kGroupCount - 1 pass, so the -1 default of a spec without
// a group draws and changes nothing.
bool validGroup(int g) {
    return g >= 0 && g < kGroupCount;
}

// A nullptr label leaves element k without a slider, so its value stays as it is.
void slider(ParameterGroup& g, const GroupPanelSpec& spec, int k) {
    const char* label = spec.sliders[static_cast<std::size_t>(k)];
    if (label == nullptr) return;
    // Every element runs -1..1 except unitRangeElement, which runs 0..1; with its default of -1,
    // no element gets the unit range.
    const float lo = k == spec.unitRangeElement ? 0.0f : -1.0f;
    sliderFloat(label, g.values[k], lo, 1.0f, "%.3f");
}

// Elements 0, 2, 4, ... on the left, 1, 3, 5, ... on the right, each column in
// ascending order. `leftFoot` closes the left column (the geo overflow combo).
void sliderColumns(GuiApp& app, ParameterGroup& g, const GroupPanelSpec& spec,
                   void (*leftFoot)(GuiApp&, const GroupPanelSpec&)) {
    ImGui::Columns(2, nullptr, false);
    // The bound of 16 is the size of spec.sliders, so every element gets a place: the even ones on
    // the left.
    for (int k = 0; k < 16; k += 2) slider(g, spec, k);
    // Drawn after the left sliders and before NextColumn, so the foot sits under the last left
    // slider.
    if (leftFoot != nullptr) leftFoot(app, spec);
    ImGui::NextColumn();
    for (int k = 1; k < 16; k += 2) slider(g, spec, k);
    ImGui::Columns(1);
}

void geoOverflowFoot(GuiApp& app, const GroupPanelSpec& spec) {
    comboOf(app, spec.geoOverflow, kGeoOverflowItems);
}

void switchRows(GuiApp& app, const GroupPanelSpec& spec) {
    std::size_t first = 0;
    // Row sizes use up the switches in order: rows {4, 5} over nine switches give subspans [0, 4)
    // and [4, 9).
    for (int rowSize : spec.switchRows) {
        // A zero or negative size draws no row and no separator.
        if (rowSize <= 0) continue;
        // Clamping to what remains keeps the subspan inside the array: rows {4, 7} give a second
        // row of 5, and a third row would get 0 and draw nothing.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(rowSize), spec.switches.size() - first);
        ImGui::Separator();
        switchRow(app, std::span<const SwitchSpec>(spec.switches).subspan(first, n));
        first += n;
    }
}

void mixAndKeyBody(GuiApp& app, ParameterGroup& g, const GroupPanelSpec& spec) {
    // The key order row is drawn only when it has a label, and it offers only the spec's own items
    // because the standard list passed is empty.
    if (spec.keyOrder.label != nullptr) {
        ImGui::Columns(2, nullptr, false);
        comboOf(app, spec.keyOrder, {});
        ImGui::NextColumn();
        ImGui::Columns(1);
    }
    ImGui::Separator();
    ImGui::Columns(2, nullptr, false);
    comboOf(app, spec.mixType, kMixTypeItems);
    comboOf(app, spec.mixOverflow, kMixOverflowItems);
    // Element layout: 1, 3 and 4 go on the left under the mix combos, and 0, 2 and 5 go on the
    // right around the key mode combo.
    slider(g, spec, 1);
    slider(g, spec, 3);
    slider(g, spec, 4);
    ImGui::NextColumn();
    slider(g, spec, 0);
    comboOf(app, spec.keyMode, kKeyModeItems);
    slider(g, spec, 2);
    // Shows the key colour as the values stand; a click changes nothing.
    ImGui::ColorButton("testingColorButton 1", ImVec4(g.values[1], g.values[2], g.values[3], 1.0f), 0, ImVec2(20, 20));
    ImGui::SameLine();
    text("key value color");
    slider(g, spec, 5);
    ImGui::Columns(1);
    // Lumakey keys on brightness alone: green and blue follow red.
    if (spec.keyMode.field != nullptr && app.*(spec.keyMode.field) == 0) {
        g.values[3] = g.values[1];
        g.values[2] = g.values[1];
    }
}

// When set, activeBlockTabs returns these tables instead of blockTabs().
const BlockTabSet* g_testTabs = nullptr;
WidgetWatcher* g_watcher = nullptr;

void watch(WidgetKind kind, const char* label, const void* target, float min = 0.0f, float max = 0.0f,
           const char* format = nullptr, std::span<const char* const> items = {}) {
    if (g_watcher == nullptr) return;
    // The width is read before the widget is drawn, so it is the item width that the widget then
    // uses.
    g_watcher->drawn({kind, label, target, min, max, format, items, ImGui::CalcItemWidth()});
}

}  // namespace

void setWidgetWatcherForTesting(WidgetWatcher* watcher) {
    g_watcher = watcher;
}

bool sliderFloat(const char* label, float& value, float min, float max, const char* format) {
    watch(WidgetKind::Slider, label, &value, min, max, format);
    return ImGui::SliderFloat(label, &value, min, max, format, ImGuiSliderFlags_None);
}

bool sliderInt(const char* label, int& value, int min, int max, const char* format) {
    watch(WidgetKind::IntSlider, label, &value, static_cast<float>(min), static_cast<float>(max), format);
    return ImGui::SliderInt(label, &value, min, max, format, ImGuiSliderFlags_AlwaysClamp);
}

bool checkbox(const char* label, bool& value) {
    watch(WidgetKind::Checkbox, label, &value);
    return ImGui::Checkbox(label, &value);
}

bool button(const char* label) {
    watch(WidgetKind::Button, label, nullptr);
    return ImGui::Button(label);
}

void requestButton(const char* label, bool& request) {
    watch(WidgetKind::Button, label, &request);
    request = false;
    if (ImGui::Button(label)) request = true;
}

void text(const char* shown) {
    watch(WidgetKind::Text, shown, nullptr);
    ImGui::TextUnformatted(shown);
}

bool comboOf(GuiApp& app, const ComboSpec& combo, std::span<const char* const> standardItems) {
    if (combo.label == nullptr || combo.field == nullptr) return false;
    // A combo's own items win over the standard list; an empty span in both leaves only the
    // placeholder.
    std::span<const char* const> items = combo.items.empty() ? standardItems : combo.items;
    return comboOverItems(combo.label, app.*(combo.field), items);
}

const char* comboPreview(std::span<const char* const> items, int value, char (&buffer)[48]) {
    // The sign is checked before the cast, so a negative value never indexes; a value of 7 over
    // three items shows "out of range (7)".
    if (value >= 0 && static_cast<std::size_t>(value) < items.size()) return items[static_cast<std::size_t>(value)];
    std::snprintf(buffer, sizeof buffer, "out of range (%d)", value);
    return buffer;
}

// Built like ImGui::Combo (entries are Selectables under PushID(index)), with
// a placeholder where ImGui::Combo would show nothing.
bool comboOverItems(const char* label, int& value, std::span<const char* const> items) {
    watch(WidgetKind::Combo, label, &value, 0.0f, 0.0f, nullptr, items);
    // Declared outside the call so the placeholder text is still alive while BeginCombo reads the
    // preview.
    char buffer[48];
    if (!ImGui::BeginCombo(label, comboPreview(items, value, buffer))) return false;
    bool changed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // Requiring value >= 0 keeps a negative value from marking any entry as selected.
        const bool selected = static_cast<std::size_t>(value) == i && value >= 0;
        if (ImGui::Selectable(items[i], selected)) {
            value = static_cast<int>(i);
            changed = true;
        }
        // When the popup opens, keyboard focus starts on the current entry.
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return changed;
}

void switchRow(GuiApp& app, std::span<const SwitchSpec> row) {
    if (row.empty()) return;
    // One column per switch; NextColumn runs only between switches, so the last one does not move
    // to an empty column.
    ImGui::Columns(static_cast<int>(row.size()), nullptr, false);
    for (std::size_t i = 0; i < row.size(); ++i) {
        // A switch without a label or field still takes up its column, which keeps the other
        // switches in their places.
        if (row[i].label != nullptr && row[i].field != nullptr) checkbox(row[i].label, app.*(row[i].field));
        if (i + 1 < row.size()) ImGui::NextColumn();
    }
    ImGui::Columns(1);
}

void groupHeaderRow(GuiApp& app, const GroupPanelSpec& spec) {
    if (!validGroup(spec.group)) return;
    ParameterGroup& g = app.group(spec.group);
    ImGui::Columns(2, nullptr, false);
    if (spec.midiGuiLabel != nullptr) checkbox(spec.midiGuiLabel, g.midiGui);
    ImGui::NextColumn();
    if (spec.resetLabel != nullptr) checkbox(spec.resetLabel, g.reset);
    ImGui::Columns(1);
}

void applyGroupReset(GuiApp& app, const GroupPanelSpec& spec) {
    if (!validGroup(spec.group)) return;
    ParameterGroup& g = app.group(spec.group);
    // Nothing happens until the reset checkbox has been raised; lowering it at the end makes each
    // raise act once.
    if (!g.reset) return;
    // Order of the reset: the group's values, then every switch of the spec set to false, then a
    // geo overflow back to 0, then the kind's extra fields.
    g.clear();
    for (const SwitchSpec& s : spec.switches)
        if (s.field != nullptr) app.*(s.field) = false;
    // A geo stage's overflow goes back to "clamp"; an adjust stage keeps its own.
    if (spec.kind == PanelKind::Geo && spec.geoOverflow.field != nullptr) app.*(spec.geoOverflow.field) = 0;
    if (spec.resetExtra != nullptr) spec.resetExtra(app);
    g.reset = false;
}

void groupTakeOver(GuiApp& app, const GroupPanelSpec& spec) {
    if (!validGroup(spec.group)) return;
    ParameterGroup& g = app.group(spec.group);
    // Passes the group's latch, its values and its midiGui flag to the app, after any reset in
    // this frame.
    app.applyMidiLatch(g.latch, g.values, g.midiGui);
}

void drawGroupSubPanel(GuiApp& app, const GroupPanelSpec& spec) {
    // Geometrical animations have no group, header or reset: only their switches, one below the
    // other.
    if (spec.kind == PanelKind::GeoAnimations) {
        for (const SwitchSpec& s : spec.switches)
            if (s.label != nullptr && s.field != nullptr) checkbox(s.label, app.*(s.field));
        return;
    }
    if (spec.kind == PanelKind::Custom) {
        if (spec.drawWhole != nullptr) spec.drawWhole(app, spec);
        return;
    }
    // A drawn kind with a group outside the table draws nothing at all, not even the header row.
    if (!validGroup(spec.group)) return;
    ParameterGroup& g = app.group(spec.group);

    groupHeaderRow(app, spec);
    applyGroupReset(app, spec);
    groupTakeOver(app, spec);
    ImGui::Separator();

    switch (spec.kind) {
        case PanelKind::MixAndKey:
            mixAndKeyBody(app, g, spec);
            break;
        case PanelKind::Geo:
            sliderColumns(app, g, spec, geoOverflowFoot);
            switchRows(app, spec);
            break;
        case PanelKind::Adjust:
            sliderColumns(app, g, spec, nullptr);
            ImGui::Separator();
            // A two-column row with the combo on the left and the right column left empty, as in
            // the source combo entries.
            ImGui::Columns(2, nullptr, false);
            comboOf(app, spec.geoOverflow, kAdjustGeoOverflowItems);
            ImGui::NextColumn();
            ImGui::Columns(1);
            switchRows(app, spec);
            break;
        case PanelKind::Color:
        case PanelKind::Filters:
        case PanelKind::Lfo:
            sliderColumns(app, g, spec, nullptr);
            switchRows(app, spec);
            break;
        case PanelKind::GeoAnimations:
        case PanelKind::Custom:
            break;
    }
    ImGui::Spacing();
}

void drawAccordionNode(GuiApp& app, int node, const char* label, const GroupPanelSpec& contents) {
    // A pending close is applied before TreeNode reads its open state, forcing the node shut, then
    // cleared so it fires only once.
    if (treeNodeToClose == node) {
        ImGui::SetNextItemOpen(false, ImGuiCond_Always);
        treeNodeToClose = -1;
    }
    // A closed node draws its header only, and TreePop is called only when TreeNode returned true.
    if (!ImGui::TreeNode(label)) return;
    if (openTreeNode == node) {
        drawGroupSubPanel(app, contents);
    } else {
        // Newly opened: the node open until now closes the next time its
        // header is drawn; this one shows its contents from the next frame.
        treeNodeToClose = openTreeNode;
        openTreeNode = node;
    }
    ImGui::TreePop();
}

void drawSubTabEntry(GuiApp& app, const SubTabEntry& entry) {
    switch (entry.kind) {
        case EntryKind::SourceCombo:
            ImGui::Columns(2, nullptr, false);
            comboOf(app, entry.combo, {});
            ImGui::NextColumn();
            ImGui::Columns(1);
            break;
        case EntryKind::TabLevelPanel:
            if (entry.panel != nullptr) drawGroupSubPanel(app, *entry.panel);
            break;
        case EntryKind::TreeNode:
            if (entry.panel != nullptr && entry.label != nullptr)
                drawAccordionNode(app, entry.node, entry.label, *entry.panel);
            break;
        case EntryKind::Custom:
            if (entry.draw != nullptr) entry.draw(app);
            break;
    }
}

void drawBlockTab(GuiApp& app, const BlockTabSpec& tab) {
    // The colours are pushed before BeginTabItem so the tab header uses them too, and exactly the
    // pushed count is popped whether or not the tab is open.
    const int pushed = pushColorSet(tab.colors);
    if (ImGui::BeginTabItem(tab.label)) {
        // Set only while this tab is open, before its contents are drawn.
        panelTintBlock = tab.block;
        if (tab.customHeader != nullptr) {
            tab.customHeader(app);
        } else if (tab.resets[0].label != nullptr) {
            const int grey = pushColorSet(kGreyButtonColors);
            ImGui::Columns(3, nullptr, false);
            for (std::size_t i = 0; i < tab.resets.size(); ++i) {
                const ResetButtonSpec& b = tab.resets[i];
                // The action runs only on a click, and only when the button has one.
                if (b.label != nullptr && button(b.label) && b.action != nullptr) b.action(app);
                if (i + 1 < tab.resets.size()) ImGui::NextColumn();
            }
            ImGui::Columns(1);
            ImGui::PopStyleColor(grey);
        }
        if (tab.subTabBarId != nullptr && ImGui::BeginTabBar(tab.subTabBarId, tab.subTabBarFlags)) {
            for (const SubTabSpec& sub : tab.subTabs) {
                if (sub.label == nullptr || !ImGui::BeginTabItem(sub.label)) continue;
                for (const SubTabEntry& e : sub.entries) drawSubTabEntry(app, e);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        // Closes the tab item only on the path where BeginTabItem returned true, as Dear ImGui
        // requires.
        ImGui::EndTabItem();
    }
    ImGui::PopStyleColor(pushed);
}

void setBlockTabsForTesting(const BlockTabSet* set) {
    g_testTabs = set;
}

const BlockTabSet& activeBlockTabs() {
    // Test tables, once set, take the place of the panel's own until they are set back to nullptr.
    return g_testTabs != nullptr ? *g_testTabs : blockTabs();
}

}  // namespace panel
