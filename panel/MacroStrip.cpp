// The macro strip's contents, drawn while the "midi macro" header is open:
// the switches, the per-frame macro work, then sixteen slider columns.
#include "panel/MacroStrip.h"

#include <imgui.h>

#include <cstdio>
#include <sstream>

#include "midi/MacroSlots.h"
#include "panel/PanelStyle.h"
#include "panel/SubPanels.h"

namespace panel {

std::string macroValueText(float value) {
    std::ostringstream out;
    out << value;
    std::string text = out.str();
    const std::size_t keep = value >= 0 ? 5 : 6;
    if (text.size() > keep) text.resize(keep);
    return text;
}

namespace {

void sliderWithCaption(GuiApp& app, int k) {
    char id[8];
    std::snprintf(id, sizeof id, "##%d", k);
    ImGui::VSliderFloat(id, ImVec2(10, 80), &app.macroData[k], -1.0f, 1.0f, "", ImGuiSliderFlags_None);
    ImGui::SameLine();
    plainTextWrapped(app.macroLabels[k]);
    plainText(macroValueText(app.macroData[k]));
}

void selectButtonWithPopup(GuiApp& app, int k) {
    char id[24];
    std::snprintf(id, sizeof id, "select ##macro%d", k);
    if (ImGui::SmallButton(id)) ImGui::OpenPopup(id);
    if (ImGui::BeginPopup(id)) {
        app.drawMacroSelectPopup(k);
        ImGui::EndPopup();
    }
}

}  // namespace

void drawMacroStrip(GuiApp& app) {
    ImGui::Checkbox("macros on ##midimacro", &app.macrosOn);
    ImGui::SameLine();
    ImGui::Checkbox("reset ##midimacro", &app.macroReset);
    ImGui::SameLine();
    ImGui::Checkbox("reset assignments ##midimacro", &app.macroResetAssignments);

    // Before any slider is drawn: a value taken over from MIDI reaches its
    // targets this frame, a slider moved below reaches them next frame.
    app.updateMacros();

    // First row: select buttons under the sliders; second row: above them,
    // so the two rows' buttons meet at the separator.
    ImGui::Columns(8, "macroColumns1", true);
    for (int k = 0; k < 8; ++k) {
        sliderWithCaption(app, k);
        selectButtonWithPopup(app, k);
        if (k != 7) ImGui::NextColumn();
    }
    ImGui::Columns(1, nullptr, true);
    ImGui::Separator();
    ImGui::Columns(8, "macroColumns2", true);
    for (int k = 8; k < kMacroCount; ++k) {
        selectButtonWithPopup(app, k);
        sliderWithCaption(app, k);
        if (k != kMacroCount - 1) ImGui::NextColumn();
    }
    ImGui::Columns(1, nullptr, true);
}

}  // namespace panel
