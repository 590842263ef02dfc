// The body of a macro's target popup: menus over the parameter groups and the
// two feedback delay times, with one radio button per assignable element.
//
// Choosing through a group's sub-menu leaves the macro one target only: while
// a group sub-menu is open every other selector of the macro is cleared, so
// merely browsing another group drops the current target. The delay-time
// radios write only their own selector and can sit beside a group target.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/MacroSlots.h"

namespace {

// Shown text of each group's sub-menu, in group order.
constexpr const char* kGroupMenuTexts[kGroupCount] = {
    "ch1 adjust",
    "ch2 mix and key",
    "ch2 adjust",
    "ch1 adjust lfo",
    "ch2 mix and key lfo",
    "ch2 adjust lfo",
    "fb1 mix and key",
    "fb1 geo",
    "fb1 color",
    "fb1 filters",
    "fb1 mix and key lfo",
    "fb1 geo lfo1",
    "fb1 geo lfo2",
    "fb1 color lfo",
    "block2 input adjust",
    "block2 input adjust lfo",
    "fb2 mix and key",
    "fb2 geo",
    "fb2 color",
    "fb2 filters",
    "fb2 mix and key lfo",
    "fb2 geo lfo1",
    "fb2 geo lfo2",
    "fb2 color lfo",
    "block1 geo",
    "block1 colorize",
    "block1 Filters",
    "block1 geo lfo 1",
    "block1 geo lfo 2",
    "block1 colorize lfo 1",
    "block1 colorize lfo 2",
    "block1 colorize lfo 3",
    "block2 geo",
    "block2 colorize",
    "block2 Filters",
    "block2 geo lfo 1",
    "block2 geo lfo 2",
    "block2 colorize lfo 1",
    "block2 colorize lfo 2",
    "block2 colorize lfo 3",
    "matrix mix",
    "final mix and key",
    "matrix mix lfo 1",
    "matrix mix lfo 2",
    "final mix and key lfo",
};

// A category menu: optionally a delay-time selector first, then the
// sub-menus of a run of consecutive groups.
struct CategoryMenu {
    const char* text;
    int delayFeedback;  // 0: none, 1 or 2: that feedback loop's delay time
    int firstGroup, lastGroup;
};

struct TopMenu {
    const char* text;
    std::span<const CategoryMenu> categories;
};

constexpr CategoryMenu kB1Categories[] = {{"inputs", 0, 0, 5}, {"fb1", 1, 6, 13}};
constexpr CategoryMenu kB2Categories[] = {{"b2 input", 0, 14, 15}, {"fb2", 2, 16, 23}};
constexpr CategoryMenu kB3Categories[] = {{"block1", 0, 24, 31}, {"block2", 0, 32, 39}, {"final mixes", 0, 40, 44}};

constexpr TopMenu kTopMenus[] = {{"b1", kB1Categories}, {"b2", kB2Categories}, {"b3", kB3Categories}};

constexpr const char* kDunzo = "dunzo";

// "<shown> ##macro<m>": the suffix keeps the sixteen popups' menus apart.
struct MenuLabel {
    char text[64];
    MenuLabel(const char* shown, int m) { std::snprintf(text, sizeof text, "%s ##macro%d", shown, m); }
};

// A stored value that none of the radios shows (only a preset file can bring
// one) is named in grey, so the performer can see why nothing is ticked; the
// value itself stays as stored.
void storedValueNote(int value, int lowest, int highest) {
    if (value >= lowest && value <= highest) return;
    const std::string note = "stored: " + std::to_string(value);
    ImGui::TextDisabled("%s", note.c_str());
}

void dunzoButton() {
    if (ImGui::Button(kDunzo, ImVec2(0, 0))) ImGui::CloseCurrentPopup();
}

void delayTimeRadios(GuiApp& app, int m, int feedback) {
    const int slot = feedback == 1 ? kFb1DelaySlot : kFb2DelaySlot;
    int& selector = app.selectMacro[m][slot];
    ImGui::RadioButton("none", &selector, 0);
    ImGui::RadioButton(app.delayTimeLabel(feedback).c_str(), &selector, 1);
    storedValueNote(selector, 0, 1);
}

void groupSubMenu(GuiApp& app, int m, int g) {
    const MenuLabel label(kGroupMenuTexts[g], m);
    if (!ImGui::BeginMenu(label.text)) return;

    const int slot = macroSelectorSlot(g);
    int* row = app.selectMacro[m];
    for (int s = 0; s < kMacroSlotCount; ++s)
        if (s != slot) row[s] = 0;

    ImGui::RadioButton("none", &row[slot], 0);
    // Never more radios than the group has labels.
    const int count = std::min(app.macroGroupCounts[g], 16);
    for (int i = 1; i <= count; ++i) {
        if (i % 2 == 0) ImGui::SameLine(0, 30);
        ImGui::RadioButton(app.parameterLabel(g, i - 1).c_str(), &row[slot], i);
    }
    storedValueNote(row[slot], 0, std::max(count, 0));
    ImGui::EndMenu();
}

void categoryMenu(GuiApp& app, int m, const CategoryMenu& category) {
    const MenuLabel label(category.text, m);
    if (!ImGui::BeginMenu(label.text)) return;
    if (category.delayFeedback != 0) delayTimeRadios(app, m, category.delayFeedback);
    for (int g = category.firstGroup; g <= category.lastGroup; ++g) groupSubMenu(app, m, g);
    ImGui::EndMenu();
}

}  // namespace

void GuiApp::drawMacroSelectPopup(int k) {
    if (k < 0 || k >= kMacroCount) return;
    for (const TopMenu& top : kTopMenus) {
        const MenuLabel label(top.text, k);
        if (!ImGui::BeginMenu(label.text)) continue;
        for (const CategoryMenu& category : top.categories) categoryMenu(*this, k, category);
        dunzoButton();
        ImGui::EndMenu();
    }
    dunzoButton();
}
