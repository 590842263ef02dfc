// The settings tab's contents, drawn while the "settings" tab is selected.
#include "panel/SubPanels.h"

namespace panel {
void drawSettingsTab(GuiApp&) {}
}  // namespace panel
