#pragma once
// GUI binding of the kit: a Dear ImGui context bound to one window.
//
// On a real window the context is driven by Dear ImGui's own GLFW and OpenGL3
// backends (input from that window only, layout file in the working folder).
// When the current window has no GLFW window behind it (the recording window
// of the tests, or no display at all) the same object runs headless: no
// backend, the display size taken from the current window, a fixed time step,
// and input left to whoever drives the context (the panel tests).
#include <cstdint>

struct ImGuiContext;

namespace ofxImGui {

// Sets up the look of a fresh context. The default is Dear ImGui's dark set.
class BaseTheme {
public:
    virtual ~BaseTheme() = default;
    virtual void setup();
};

class Gui {
public:
    Gui();
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Binds a new context to the current window. `autoDraw` true: end()
    // renders the frame; false: draw() does. A second call does nothing.
    void setup(BaseTheme* theme = nullptr, bool autoDraw = true);
    // Starts a frame (time step, input, new frame); sets the context up
    // headless first if setup() never ran, so a frame can always be built.
    void begin();
    // Ends the frame and, with autoDraw, renders it into the bound window.
    void end();
    // Renders the last ended frame (for autoDraw false).
    void draw();

    bool isSetup() const { return context_ != nullptr; }
    bool isHeadless() const { return headless_; }
    ImGuiContext* context() const { return context_; }

    // Time step of a headless frame, in seconds.
    static constexpr float kHeadlessFrameTime = 1.0f / 30.0f;

private:
    void setupContext(BaseTheme* theme);
    void render();

    ImGuiContext* context_ = nullptr;
    bool headless_ = true;
    bool autoDraw_ = true;
    bool inFrame_ = false;
    bool rendered_ = true;
    std::uint64_t glContextId_ = 0;
};

}  // namespace ofxImGui
