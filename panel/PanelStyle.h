#pragma once
// Colour sets of the panel, given as hue, saturation, value (alpha 1).
#include <imgui.h>

#include <span>
#include <string>

namespace panel {

struct HsvColor {
    ImGuiCol col;
    float h, s, v;
};

// Pushes the set in order; returns how many to pop.
int pushColorSet(std::span<const HsvColor> set);

extern const HsvColor kPresetColors[11];
extern const HsvColor kMacroColors[11];
extern const HsvColor kGreyButtonColors[4];
extern const HsvColor kBlock1Colors[12];
extern const HsvColor kBlock2Colors[12];
extern const HsvColor kBlock3Colors[12];
// WindowBg tint by block 1..3 (index 0 unused).
extern const HsvColor kWindowTints[4];

// Text that comes from data (names, labels): never a format string.
inline void plainText(const std::string& s) {
    ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size());
}
inline void plainTextWrapped(const std::string& s) {
    ImGui::TextWrapped("%s", s.c_str());
}

// A selectable whose text comes from data, kept distinct from equal texts by
// `id`. Texts holding "##" are drawn as they are rather than cut there.
bool dataSelectable(int id, const std::string& text, bool selected);

}  // namespace panel
