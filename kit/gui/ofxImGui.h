#pragma once
// GUI binding of the kit: a Dear ImGui context on the control window.
// Placeholder interface: the panel subsystem fills it in.
namespace ofxImGui {
class BaseTheme;
class Gui {
public:
    Gui();
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;
    void setup(BaseTheme* theme = nullptr, bool autoDraw = true);
    void begin();
    void end();
    void draw();
};
}  // namespace ofxImGui
