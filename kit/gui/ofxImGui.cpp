#include "kit/gui/ofxImGui.h"
namespace ofxImGui {
Gui::Gui() = default;
Gui::~Gui() = default;
void Gui::setup(BaseTheme*, bool) {}
void Gui::begin() {}
void Gui::end() {}
void Gui::draw() {}
}  // namespace ofxImGui
