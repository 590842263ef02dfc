#pragma once
// The preset bar under the header (load dialog, save dialog, "reset all") and
// the preset queue section.
#include <string>

#include "app/GuiApp.h"

namespace panel {

// Shown where a preset address lies outside the name table.
inline constexpr const char* kNoPresetPlaceholder = "no preset found";

bool presetAddressValid(int directory, int slot);
// The name at an address, or the placeholder when it is out of range.
const std::string& presetNameAt(const GuiApp& app, int directory, int slot);

// The current preset line, then the three columns of the bar.
void drawPresetBar(GuiApp& app);
// The collapsing header "preset queue" and its eight buttons.
void drawPresetQueue(GuiApp& app);
// What "ok! ##confirmSave" runs.
void confirmSave(GuiApp& app);

}  // namespace panel
