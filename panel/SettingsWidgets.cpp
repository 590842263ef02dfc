#include "panel/SettingsWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "panel/PanelStyle.h"

namespace panel {

namespace {
// Room for any int ("-2147483648"): drawing a box must never cut its field.
constexpr std::size_t kNumberTextSize = 16;
// What the box lets the performer type: 4 characters and the terminator.
constexpr std::size_t kNumberTypingSize = 5;
}  // namespace

int leadingInteger(const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;  // held below
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void numberBox(const char* label, int& field) {
    // The box's text is rebuilt from the field every frame before it is
    // drawn, so the boxes can share this storage without sharing a value.
    static char text[kNumberTextSize];
    const int length = std::snprintf(text, sizeof text, "%d", field);
    // A stored value longer than the typing limit keeps its room: focusing the
    // box would otherwise cut it. Typing never makes the text longer than the
    // limit or than the value already there.
    const std::size_t room = std::max(kNumberTypingSize, static_cast<std::size_t>(std::max(length, 0)) + 1);
    ImGui::InputText(label, text, std::min(room, sizeof text), ImGuiInputTextFlags_CharsDecimal);
    field = leadingInteger(text);
}

bool dataCombo(const char* label, int& current, std::span<const std::string> entries, const char* placeholder) {
    const bool inRange = current >= 0 && static_cast<std::size_t>(current) < entries.size();
    const char* preview = inRange ? entries[static_cast<std::size_t>(current)].c_str() : placeholder;
    if (!ImGui::BeginCombo(label, preview)) return false;
    bool changed = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool selected = static_cast<int>(i) == current;
        if (dataSelectable(static_cast<int>(i), entries[i], selected)) {
            current = static_cast<int>(i);
            changed = true;
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return changed;
}

bool dataRadioButton(int id, const std::string& text, int& value, int buttonValue) {
    ImGui::PushID(id);
    bool pressed = false;
    if (text.find("##") == std::string::npos) {
        pressed = ImGui::RadioButton(text.c_str(), &value, buttonValue);
    } else {
        // A "##" inside a name would hide the rest of it: draw the text apart.
        pressed = ImGui::RadioButton("##dataRadio", &value, buttonValue);
        ImGui::SameLine();
        plainText(text);
    }
    ImGui::PopID();
    return pressed;
}

}  // namespace panel
