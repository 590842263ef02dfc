#pragma once
// Widgets of the settings tab and the sections it draws in order.
#include <span>
#include <string>

#include "app/GuiApp.h"

namespace panel {

// The leading integer of a text: an optional sign and the digits after it
// (0 when there are none), held to the int range.
int leadingInteger(const char* text);

// A one-line box editing an int field. The field is printed into the box
// every frame, so it shows whatever set the field; the stored text holds any
// int, so drawing or focusing the box never changes the field, while typing
// or pasting never makes the text longer than 4 characters. Right after the
// box the field takes the text's leading integer.
void numberBox(const char* label, int& field);

// A combo whose entries come from data: the entries are plain text and stay
// distinct widgets when equal. An index outside the list shows `placeholder`.
bool dataCombo(const char* label, int& current, std::span<const std::string> entries, const char* placeholder = "");

// A radio button labelled with a text from data, kept distinct by `id`.
bool dataRadioButton(int id, const std::string& text, int& value, int buttonValue);

// The tab's three parts, in drawing order.
void drawInputsAndWindowsSection(GuiApp& app);
void drawInitSettingsSection(GuiApp& app);
void drawMergeAndMutateSection(GuiApp& app);

// The identifier of the popup shown when both inputs would use one device.
inline constexpr const char* kCollisionPopup = "video input collision";

}  // namespace panel
