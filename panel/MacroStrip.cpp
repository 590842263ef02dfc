// The macro strip's contents, drawn while the "midi macro" header is open.
#include "panel/SubPanels.h"

namespace panel {
void drawMacroStrip(GuiApp&) {}
}  // namespace panel
