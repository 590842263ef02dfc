// Combining two stored presets comes later; the panel's merge button is
// already wired to this entry point.
#include "app/GuiApp.h"

void GuiApp::mergePresets(int, int, int, int, int, int, std::string, int) {}
