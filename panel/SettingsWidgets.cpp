#include "panel/SettingsWidgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "panel/PanelStyle.h"

namespace panel {

namespace {
// Room for any int ("-2147483648"): drawing a box must never cut its field.
constexpr std::size_t kNumberTextSize = 16;
// What the performer may type into a box.
constexpr int kNumberTypingLimit = 4;

// Refuses a typed or pasted character that would make the box's text longer
// than the typing limit, whatever the length of the value it started from:
// a longer stored value can be shortened or typed over, never lengthened.
// The storage's own size cannot be the limit, since it must hold any int
// when the box is focused. Reads the live text's length and selection from
// the active box's state (Dear ImGui 1.86 internals).
int limitTyping(ImGuiInputTextCallbackData*) {
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    if (state == nullptr) return 0;
    // A typed character is inserted right after it passes, which changes the
    // state; a paste passes all its characters before inserting any, so
    // those accepted while the state stays the same are counted.
    struct Seen {
        const ImGuiInputTextState* box = nullptr;
        int frame = -1, length = 0, selectionStart = 0, selectionEnd = 0;
        bool operator==(const Seen&) const = default;
    };
    static Seen last;
    static int accepted = 0;
    const Seen now{state, ImGui::GetFrameCount(), state->CurLenW, state->Stb.select_start, state->Stb.select_end};
    if (!(now == last)) accepted = 0;
    last = now;
    // Typing over a selection replaces it.
    const int kept = state->CurLenW - std::abs(now.selectionEnd - now.selectionStart);
    if (kept + accepted + 1 > kNumberTypingLimit) return 1;
    ++accepted;
    return 0;
}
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
    std::snprintf(text, sizeof text, "%d", field);
    ImGui::InputText(label, text, sizeof text, ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_CallbackCharFilter,
                     limitTyping);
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
