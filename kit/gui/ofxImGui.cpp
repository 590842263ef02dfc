#include "kit/gui/ofxImGui.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>

#include "kit/core/app.h"
#include "kit/core/log.h"

namespace ofxImGui {

void BaseTheme::setup() {
    ImGui::StyleColorsDark();
}

Gui::Gui() = default;

Gui::~Gui() {
    if (context_ == nullptr) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    if (!headless_) {
        if (kit::contextAlive(glContextId_)) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplGlfw_Shutdown();
        } else {
            // The window and its GL context are gone (the loop has ended):
            // the backends' GL objects and callbacks went with them, and
            // touching them now would call into a dead context. Only their
            // plain bookkeeping records are left to free.
            ImGuiIO& io = ImGui::GetIO();
            ImGui::MemFree(io.BackendRendererUserData);
            ImGui::MemFree(io.BackendPlatformUserData);
            io.BackendRendererUserData = nullptr;
            io.BackendPlatformUserData = nullptr;
            io.BackendRendererName = nullptr;
            io.BackendPlatformName = nullptr;
        }
    }
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
    context_ = nullptr;
}

void Gui::setupContext(BaseTheme* theme) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    if (theme != nullptr) {
        theme->setup();
    } else {
        BaseTheme defaultTheme;
        defaultTheme.setup();
    }
}

namespace {
// No backend: fonts built here, keys mapped one to one onto io.KeysDown so
// that keyboard navigation can run and a driver can press keys.
void setupHeadlessIo(ImGuiIO& io) {
    io.IniFilename = nullptr;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}
}  // namespace

void Gui::setup(BaseTheme* theme, bool autoDraw) {
    if (context_ != nullptr) return;
    autoDraw_ = autoDraw;
    ofAppBaseWindow* window = ofGetCurrentWindow();
    GLFWwindow* glfw = window != nullptr ? window->glfwWindow() : nullptr;
    setupContext(theme);
    ImGuiIO& io = ImGui::GetIO();
    if (glfw == nullptr) {
        headless_ = true;
        setupHeadlessIo(io);
        return;
    }
    headless_ = false;
    glContextId_ = window->contextId();
    // Installs its callbacks after the kit's own, which it chains to.
    if (!ImGui_ImplGlfw_InitForOpenGL(glfw, true) || !ImGui_ImplOpenGL3_Init("#version 150")) {
        kit::log(OF_LOG_ERROR, "ofxImGui", "cannot start the GUI backends; the panel runs without drawing");
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        headless_ = true;
        setupHeadlessIo(io);
    }
}

void Gui::begin() {
    if (context_ == nullptr) setup(nullptr, autoDraw_);
    ImGui::SetCurrentContext(context_);
    if (inFrame_) {
        // A frame that was never ended: close it so the new one starts clean.
        ImGui::EndFrame();
        inFrame_ = false;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (headless_) {
        io.DisplaySize = ImVec2(static_cast<float>(std::max(1, ofGetWindowWidth())),
                                static_cast<float>(std::max(1, ofGetWindowHeight())));
        io.DeltaTime = kHeadlessFrameTime;
    } else {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        // A minimised window reports a zero size; Dear ImGui needs a positive one.
        io.DisplaySize.x = std::max(io.DisplaySize.x, 1.0f);
        io.DisplaySize.y = std::max(io.DisplaySize.y, 1.0f);
        if (io.DeltaTime <= 0.0f) io.DeltaTime = kHeadlessFrameTime;
    }
    ImGui::NewFrame();
    inFrame_ = true;
    rendered_ = false;
}

void Gui::end() {
    if (context_ == nullptr || !inFrame_) return;
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
    inFrame_ = false;
    if (autoDraw_) render();
}

void Gui::draw() {
    if (context_ == nullptr || inFrame_) return;
    render();
}

void Gui::render() {
    if (rendered_) return;
    rendered_ = true;
    if (headless_) return;
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace ofxImGui
