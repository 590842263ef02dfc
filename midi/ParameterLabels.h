#pragma once
#include <string_view>

// The fixed label text of element k of group g (empty for spare elements and
// outside 0..44 / 0..15). GuiApp::fillParameterLabels copies these into the
// control state's table at start-up.
std::string_view parameterLabelText(int g, int k);
