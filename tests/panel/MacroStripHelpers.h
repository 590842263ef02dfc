#pragma once
// A panel with the "midi macro" section open, plus what the strip's tests
// need beyond the harness: where an item was laid out, the texts a frame
// drew, the mouse on a slider, and label paths into a macro's popup menus.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

#include "DrawnTexts.h"
#include "PanelHarness.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"

namespace macrostrip {

using panelharness::inPanel;
using panelharness::PanelHarness;
using panelharness::Path;

inline std::string suffix(int m) {
    return " ##macro" + std::to_string(m);
}

// The macro's popup window, and the items at its own level.
inline Path inPopup(int m, const std::string& item) {
    return inPanel({"popup:select ##macro" + std::to_string(m), item});
}

// Menus are windows recycled by menu depth: depth 1 ("##Menu_00") holds the
// contents of a top menu (b1, b2, b3), depth 2 of a category, depth 3 of a
// group's sub-menu.
inline Path inMenu(int depth, const std::string& item) {
    char name[32];
    std::snprintf(name, sizeof name, "##Menu_%02d", depth - 1);
    return Path{panelharness::kPanelTitle, std::string("modal:") + name, item};
}

inline void clearMidiCC() {
    for (float& v : midiCC) v = 0.0f;
}

struct MacroStripFixture : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
    PanelHarness h{app};

    MacroStripFixture() {
        clearMidiCC();
        app.fillParameterLabels();
    }
    ~MacroStripFixture() override { clearMidiCC(); }

    void openStrip() {
        h.frame();
        h.click(inPanel({"midi macro"}));
        ASSERT_TRUE(h.nodeOpen(inPanel({"midi macro"})));
    }
    void closeStrip() {
        h.click(inPanel({"midi macro"}));
        ASSERT_FALSE(h.nodeOpen(inPanel({"midi macro"})));
    }

    // Opens macro m's popup and walks down the menus given by shown text
    // ("b1", "inputs", "ch2 mix and key"), one click per level.
    void openMenus(int m, std::initializer_list<std::string> menus) {
        if (!h.popupOpen(inPanel({"select ##macro" + std::to_string(m)})))
            h.click(inPanel({"select ##macro" + std::to_string(m)}));
        int depth = 0;
        for (const std::string& menu : menus) {
            if (depth == 0)
                h.click(inPopup(m, menu + suffix(m)));
            else
                h.click(inMenu(depth, menu + suffix(m)));
            // Switching to a sibling of an open menu closes that one first
            // and shows the new one a frame later.
            h.frame();
            ++depth;
        }
    }

    // Screen rectangle of a pressable item: pressing it makes it the
    // navigation focus of its window, which keeps the item's rectangle (even
    // when the press opens a popup that takes the focus). Presses it.
    ImRect pressAndMeasure(const Path& path) {
        const ImGuiID id = h.id(path);
        h.click(path);
        ImGui::SetCurrentContext(&h.context());
        ImGuiWindow* w = ImGui::FindWindowByName(h.windowOf(path).c_str());
        if (w == nullptr) {
            ADD_FAILURE() << "no window for " << path.back();
            return ImRect();
        }
        EXPECT_EQ(w->NavLastIds[0], id) << path.back();
        const ImRect r = ImGui::WindowRectRelToAbs(w, w->NavRectRel[0]);
        ImGui::ClearActiveID();
        return r;
    }

    // Runs one frame with the mouse button held at `pos`, then one with it
    // released there.
    void mouseDownFrame(ImVec2 pos) {
        ImGui::SetCurrentContext(&h.context());
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pos;
        io.MouseDown[0] = true;
        h.frame();
        ImGui::SetCurrentContext(&h.context());
        ImGui::GetIO().MouseDown[0] = false;
    }
    void parkMouse() {
        ImGui::SetCurrentContext(&h.context());
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }

    // The texts one frame drew, up to the end of the first popup if one is open.
    std::string drawnTexts() { return panelharness::drawnTexts(h, root.path() / "drawn.txt"); }
};

}  // namespace macrostrip
