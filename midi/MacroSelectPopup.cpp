// The body of a macro's target popup. Drawn by the control panel; empty until
// the panel's popup is in place.
#include "app/GuiApp.h"

void GuiApp::drawMacroSelectPopup(int) {}
