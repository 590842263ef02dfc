// The control window's panel: one Dear ImGui window filling the control
// window, rebuilt every frame. The frame also lowers the one-frame requests
// that the engine saw during the previous loop iteration.
#include <imgui.h>

#include <algorithm>

#include "app/GuiApp.h"
#include "kit/core/app.h"
#include "panel/PanelStatics.h"
#include "panel/PanelStyle.h"
#include "panel/PresetBar.h"
#include "panel/SubPanels.h"

namespace {

// Read once at the start of draw, so every caller of windowWidthAtFrameStart sees the same width
// for the whole frame, even if the window is resized while the frame is drawn.
int g_frameWidth = 0;

// Also the panel window's ImGui ID, since ImGui identifies a window by its title.
constexpr const char* kPanelTitle =
    "*--++--++--++--++--++--++--++--V*O*R*P*A*N*E**S*H*I*M*M*U*X Q R X v 1.02--++--++--++--++--++--++--*";

const char* const kDrawSelectionItems[4] = {"draw BLOCK1", "draw BLOCK2", "draw BLOCK3", "drawAllBLOCKS"};

void headerRow(GuiApp& app) {
    // The combo edits the panel's persistent choice, which is copied into app.drawSelection every
    // frame, so the app always holds the combo's current index.
    ImGui::Combo("##what gets drawn", &panel::drawSelectionChoice, kDrawSelectionItems, 4);
    app.drawSelection = panel::drawSelectionChoice;
    ImGui::SameLine();
    // Lowered before the button, so a click raises it for exactly one frame; because it was just
    // lowered, the toggle always yields true.
    app.fullScreenToggleRequest = false;
    if (ImGui::Button("full screen output toggle")) app.fullScreenToggleRequest = !app.fullScreenToggleRequest;
    ImGui::SameLine();
}

void tabBar(GuiApp& app) {
    if (!ImGui::BeginTabBar("GLOBALTAB")) return;
    const panel::BlockTabSet& tabs = panel::activeBlockTabs();
    for (const panel::BlockTabSpec* tab : tabs.tabs)
        if (tab != nullptr) panel::drawBlockTab(app, *tab);
    if (ImGui::BeginTabItem("settings")) {
        panel::drawSettingsTab(app);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

}  // namespace

int panel::windowWidthAtFrameStart() {
    return g_frameWidth;
}

void GuiApp::draw() {
    // The first frame places the control window and raises the reshape and processing-size
    // requests; every later frame lowers them along with the two input change requests.
    if (firstFrame) {
        appWindowReshapeRequest = true;
        ofSetWindowShape(guiWidth, guiHeight);
        ofSetWindowPosition(guiXPosition, guiYPosition);
        processingSizeChangeRequest = true;
    } else {
        input1ChangeRequest = 0;
        input2ChangeRequest = 0;
        processingSizeChangeRequest = false;
        appWindowReshapeRequest = false;
    }

    g_frameWidth = ofGetWindowWidth();
    const float width = static_cast<float>(g_frameWidth);
    const float height = static_cast<float>(ofGetWindowHeight());

    if (!panelGui.isSetup()) panelGui.setup(nullptr, true);
    ImGui::SetCurrentContext(panelGui.context());
    ImGui::StyleColorsDark();
    panelGui.begin();

    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Scales 1, 2 and 3 map to 1.0, 1.5 and 2.0; any other value leaves the previous font scale in
    // place.
    if (guiScale == 1)
        io.FontGlobalScale = 1.0f;
    else if (guiScale == 2)
        io.FontGlobalScale = 1.5f;
    else if (guiScale == 3)
        io.FontGlobalScale = 2.0f;

    // Clamped because index 0 of kWindowTints is not a block: a stored 0 gives tint 1, a 5 gives
    // tint 3.
    const int tint = std::clamp(panel::panelTintBlock, 1, 3);
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          static_cast<ImVec4>(ImColor::HSV(panel::kWindowTints[tint].h, panel::kWindowTints[tint].s,
                                                           panel::kWindowTints[tint].v)));

    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
    // The close box shows but does nothing: the flag is raised again each frame.
    bool open = true;
    if (ImGui::Begin(kPanelTitle, &open, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse)) {
        // Two widths are pushed: 230 covers the header and preset bar and is popped after them,
        // leaving 0.35 of the window width for the macro strip and tabs.
        ImGui::PushItemWidth(0.35f * width);
        ImGui::PushItemWidth(230);
        headerRow(*this);

        const int presetColors = panel::pushColorSet(panel::kPresetColors);
        panel::drawPresetBar(*this);
        panel::drawPresetQueue(*this);
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::PopStyleColor(presetColors);
        ImGui::PopItemWidth();

        const int macroColors = panel::pushColorSet(panel::kMacroColors);
        if (ImGui::CollapsingHeader("midi macro")) panel::drawMacroStrip(*this);
        ImGui::PopStyleColor(macroColors);

        tabBar(*this);
        ImGui::PopItemWidth();
    }
    // Popped, and End called, even when Begin returns false, because the push above happens either
    // way.
    ImGui::PopStyleColor(1);
    ImGui::End();
    panelGui.end();
    firstFrame = false;
}
