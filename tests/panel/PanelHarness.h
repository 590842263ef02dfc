#pragma once
// Drives GuiApp::draw headless, the way a person uses the panel: click an
// item by its label path, pick a combo entry, type into a text box, then read
// back the control state and the console.
//
// Pinned to Dear ImGui 1.86: items are found by recomputing their IDs from
// the ID stack (window, tab bar, tab, tree node, popup, PushID), buttons,
// checkboxes, tabs, tree nodes and popup entries are pressed with
// ImGui::ActivateItem, and text boxes are focused through the navigation
// input request of a NewFramePost context hook.
//
// A label path starts with a window name and lists the labels that push IDs
// on the way to the item, then the item's label ("##" suffixes included):
//   {kPanelTitle, "GLOBALTAB", "BLOCK_1", "BLOCK1_subfolders", "fb1 parameters", "fb1 geo", "reset ##fb1"}
// Special segments:
//   "popup:<id>"  the popup opened with that identifier from the current ID stack
//   "modal:<id>"  the modal of that name (a window of its own)
//   "#<n>"        ImGui::PushID(int n)
//
// PanelSession bundles a temporary data folder, a console capture, a GuiApp
// and its harness for tests that need nothing else.
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/GuiApp.h"
#include "kit/core/app.h"
#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "panel/PanelStatics.h"
#include "panel/SubPanels.h"

namespace panelharness {

inline constexpr const char* kPanelTitle =
    "*--++--++--++--++--++--++--++--V*O*R*P*A*N*E**S*H*I*M*M*U*X Q R X v 1.02--++--++--++--++--++--++--*";

using Path = std::vector<std::string>;

// Path of an item in the panel window.
inline Path inPanel(std::initializer_list<std::string> rest) {
    Path p{kPanelTitle};
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

class PanelHarness {
public:
    // A tall display so that nothing is clipped (clipped items ignore activation).
    explicit PanelHarness(GuiApp& app, int width = 1280, int height = 6000) : app_(app), window_(width, height) {
        panel::resetPanelStatics();
        previousWindow_ = ofGetCurrentWindow();
        kit::setCurrentWindow(&window_);
        // The first frame gives the control window its stored geometry.
        app_.guiWidth = width;
        app_.guiHeight = height;
        app_.panelGui.setup(nullptr, true);
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.Callback = &PanelHarness::onNewFrame;
        hook.UserData = this;
        hookId_ = ImGui::AddContextHook(app_.panelGui.context(), &hook);
    }
    ~PanelHarness() {
        ImGui::SetCurrentContext(app_.panelGui.context());
        ImGui::RemoveContextHook(app_.panelGui.context(), hookId_);
        panel::setBlockTabsForTesting(nullptr);
        kit::setCurrentWindow(previousWindow_);
    }
    PanelHarness(const PanelHarness&) = delete;
    PanelHarness& operator=(const PanelHarness&) = delete;

    kit::RecordingWindow& window() { return window_; }
    ImGuiContext& context() const { return *app_.panelGui.context(); }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) app_.draw();
    }

    // The ID of the item at the end of `path`.
    ImGuiID id(const Path& path) const { return resolve(path).id; }
    // Name of the window an item lives in (the panel, a popup or a modal).
    std::string windowOf(const Path& path) const { return resolve(path).window; }

    // Presses the item in the next frame (and runs that frame).
    void click(const Path& path) {
        use();
        ImGui::ActivateItem(id(path));
        frame();
    }
    // Presses a tab and runs one more frame, so its contents are drawn.
    void selectTab(const Path& path) {
        click(path);
        frame();
    }
    // Opens the combo at `path` and picks entry `index`, whose text is
    // `label`: the entries are Selectables under PushID(index) in the
    // combo's popup window "##Combo_<depth>". `popupDepth` is the number of
    // popups open around the combo (0 in the panel window).
    void selectCombo(const Path& path, int index, const std::string& label, int popupDepth = 0) {
        click(path);
        char name[32];
        std::snprintf(name, sizeof name, "##Combo_%02d", popupDepth);
        ImGuiID seed = ImHashStr(name);
        seed = ImHashData(&index, sizeof index, seed);
        use();
        ImGui::ActivateItem(ImHashStr(label.c_str(), 0, seed));
        frame();
    }
    // Focuses the text box at `path` with its text selected (one frame).
    void focus(const Path& path) {
        pendingInputId_ = id(path);
        frame();
    }
    // Ends the editing of the focused text box (one frame).
    void unfocus() {
        pendingClear_ = true;
        frame();
    }
    // Focuses the text box at `path`, selects its text and types `text` over it.
    void type(const Path& path, const std::string& text) {
        focus(path);
        use();
        ImGuiIO& io = ImGui::GetIO();
        for (char c : text) io.AddInputCharacter(static_cast<unsigned char>(c));
        frame();
        unfocus();
    }
    // Presses and releases a key (an ImGuiKey_, mapped to itself), with Ctrl
    // held when `ctrl` is set: two frames.
    void pressKey(ImGuiKey key, bool ctrl = false) {
        use();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[key] = true;
        frame();
        use();
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        frame();
    }

    bool popupOpen(const Path& path) const {
        use();
        ImGuiContext& g = context();
        const ImGuiID pid = id(path);
        for (const ImGuiPopupData& p : g.OpenPopupStack)
            if (p.PopupId == pid) return true;
        return false;
    }
    bool anyPopupOpen() const { return context().OpenPopupStack.Size > 0; }

    // Open state of a tree node or collapsing header, as the window stores it.
    bool nodeOpen(const Path& path) const {
        use();
        const Resolved r = resolve(path);
        ImGuiWindow* w = ImGui::FindWindowByName(r.window.c_str());
        return w != nullptr && w->StateStorage.GetInt(r.id, 0) != 0;
    }
    // Is `tab` the selected tab of the tab bar at `barPath`?
    bool tabSelected(const Path& barPath, const std::string& tab) const {
        use();
        const ImGuiID barId = id(barPath);
        ImGuiTabBar* bar = context().TabBars.GetByKey(barId);
        if (bar == nullptr) return false;
        return bar->SelectedTabId == ImHashStr(tab.c_str(), 0, barId);
    }

    // Was the window drawn in the last frame?
    bool windowActive(const std::string& name) const {
        use();
        ImGuiWindow* w = ImGui::FindWindowByName(name.c_str());
        return w != nullptr && w->Active;
    }

    float fontScale() const {
        use();
        return ImGui::GetIO().FontGlobalScale;
    }

private:
    struct Resolved {
        ImGuiID id = 0;
        std::string window;
    };

    void use() const { ImGui::SetCurrentContext(app_.panelGui.context()); }

    Resolved resolve(const Path& path) const {
        Resolved r;
        if (path.empty()) return r;
        r.window = path[0];
        ImGuiID seed = ImHashStr(r.window.c_str());
        r.id = seed;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const std::string& s = path[i];
            if (s.rfind("popup:", 0) == 0) {
                const ImGuiID popupId = ImHashStr(s.c_str() + 6, 0, seed);
                char name[32];
                std::snprintf(name, sizeof name, "##Popup_%08x", popupId);
                r.window = name;
                seed = ImHashStr(name);
                r.id = popupId;
            } else if (s.rfind("modal:", 0) == 0) {
                r.window = s.substr(6);
                r.id = ImHashStr(r.window.c_str(), 0, seed);
                seed = ImHashStr(r.window.c_str());
            } else if (s.size() > 1 && s[0] == '#' && s.find_first_not_of("-0123456789", 1) == std::string::npos) {
                const int n = std::stoi(s.substr(1));
                seed = ImHashData(&n, sizeof n, seed);
                r.id = seed;
            } else {
                r.id = ImHashStr(s.c_str(), 0, seed);
                seed = r.id;
            }
        }
        return r;
    }

private:
    static void onNewFrame(ImGuiContext* ctx, ImGuiContextHook* hook) {
        auto* self = static_cast<PanelHarness*>(hook->UserData);
        if (self->pendingInputId_ != 0) {
            ctx->NavActivateInputId = self->pendingInputId_;
            self->pendingInputId_ = 0;
        }
        if (self->pendingClear_) {
            ImGui::ClearActiveID();
            self->pendingClear_ = false;
        }
    }

    GuiApp& app_;
    kit::RecordingWindow window_;
    ofAppBaseWindow* previousWindow_ = nullptr;
    ImGuiID hookId_ = 0;
    ImGuiID pendingInputId_ = 0;
    bool pendingClear_ = false;
};

// A fresh, empty data folder for as long as it lives.
class TemporaryDataRoot {
public:
    TemporaryDataRoot() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("videosynth-panel-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        kit::setDataRoot(path_);
    }
    ~TemporaryDataRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        kit::resetDataRoot();
    }
    TemporaryDataRoot(const TemporaryDataRoot&) = delete;
    TemporaryDataRoot& operator=(const TemporaryDataRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Everything a panel test needs, in the order it must exist: a temporary
// data folder, the console capture, the control state and the harness.
struct PanelSession {
    TemporaryDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
    PanelHarness panel{app};
};

}  // namespace panelharness
