// Placeholder until the storage subsystem lands.
#include "app/GuiApp.h"

// Each of these bodies is empty: a call returns at once and leaves every GuiApp member as it was.
void GuiApp::indexPresetDirectories() {}
void GuiApp::indexPresetNames(int) {}
void GuiApp::reindexAllPresetNames() {}
void GuiApp::indexInitFiles() {}
void GuiApp::loadDefaultInitSettings() {}
void GuiApp::mergePresets(int, int, int, int, int, int, std::string, int) {}
