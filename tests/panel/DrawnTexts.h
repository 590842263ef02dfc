#pragma once
// The texts one panel frame drew, read through Dear ImGui's text log: what a
// person sees, as it was drawn (a text that came from data and was wrongly
// used as a format shows here as the format's output).
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PanelHarness.h"

namespace panelharness {

// Runs one frame of `h` and returns the texts it drew, up to the end of the
// first popup if one is open. `file` is a scratch file for the log.
inline std::string drawnTexts(PanelHarness& h, const std::filesystem::path& file) {
    std::filesystem::remove(file);
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.Callback = [](ImGuiContext*, ImGuiContextHook* self) {
        // Depth 0: logging must not force any tree node open.
        ImGui::LogToFile(0, static_cast<const char*>(self->UserData));
    };
    const std::string name = file.string();
    hook.UserData = const_cast<char*>(name.c_str());
    const ImGuiID hookId = ImGui::AddContextHook(&h.context(), &hook);
    h.frame();
    ImGui::SetCurrentContext(&h.context());
    ImGui::RemoveContextHook(&h.context(), hookId);
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace panelharness
