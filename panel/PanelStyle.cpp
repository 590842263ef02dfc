/*
 * Holds the panel's colour tables as ImGuiCol slots with hue, saturation and value, and pushes a
 * table onto ImGui's style stack through pushColorSet. The caller passes the returned count to
 * PopStyleColor once its section is drawn. Also draws selectables whose text comes from data, so
 * ImGui never reads an ID suffix out of that text.
 */
#include "panel/PanelStyle.h"

namespace panel {

// Each entry is converted with ImColor::HSV at full alpha and pushed in table order; the return
// equals the span length, for example 11 for kPresetColors.
int pushColorSet(std::span<const HsvColor> set) {
    for (const HsvColor& c : set) ImGui::PushStyleColor(c.col, static_cast<ImVec4>(ImColor::HSV(c.h, c.s, c.v)));
    return static_cast<int>(set.size());
}

const HsvColor kPresetColors[11] = {
    {ImGuiCol_Header, 3.0f, 0.8f, 0.6f},        {ImGuiCol_HeaderActive, 3.0f, 0.8f, 0.7f},
    {ImGuiCol_FrameBg, 3.0f, 0.4f, 0.3f},       {ImGuiCol_FrameBgHovered, 3.0f, 0.5f, 0.3f},
    {ImGuiCol_FrameBgActive, 3.0f, 0.6f, 0.3f}, {ImGuiCol_SliderGrab, 3.0f, 0.8f, 0.7f},
    {ImGuiCol_Button, 3.0f, 0.4f, 0.3f},        {ImGuiCol_ButtonHovered, 3.0f, 0.6f, 0.7f},
    {ImGuiCol_ButtonActive, 3.0f, 0.8f, 0.9f},  {ImGuiCol_CheckMark, 3.0f, 0.2f, 0.2f},
    {ImGuiCol_Text, 0.8f, 0.25f, 1.0f},
};

const HsvColor kMacroColors[11] = {
    {ImGuiCol_Header, 0.95f, 0.9f, 0.8f},        {ImGuiCol_HeaderActive, 0.95f, 0.9f, 0.9f},
    {ImGuiCol_FrameBg, 0.95f, 0.5f, 0.5f},       {ImGuiCol_FrameBgHovered, 0.95f, 0.6f, 0.5f},
    {ImGuiCol_FrameBgActive, 0.95f, 0.7f, 0.5f}, {ImGuiCol_SliderGrab, 0.95f, 0.9f, 0.9f},
    {ImGuiCol_Button, 0.95f, 0.5f, 0.5f},        {ImGuiCol_ButtonHovered, 0.95f, 0.7f, 0.7f},
    {ImGuiCol_ButtonActive, 0.95f, 0.9f, 0.9f},  {ImGuiCol_CheckMark, 0.95f, 0.3f, 0.2f},
    {ImGuiCol_Text, 0.4f, 0.35f, 1.0f},
};

// Only button and text colours, so it can wrap a single button without changing the frames or
// sliders around it.
const HsvColor kGreyButtonColors[4] = {
    {ImGuiCol_Button, 0.0f, 0.0f, 0.7f},
    {ImGuiCol_ButtonHovered, 0.0f, 0.0f, 0.8f},
    {ImGuiCol_ButtonActive, 0.0f, 0.0f, 1.0f},
    {ImGuiCol_Text, 0.0f, 0.0f, 0.0f},
};

// The block tables add three tab colours, giving 12 entries each, so a block's tab header takes on
// that block's hue.
const HsvColor kBlock1Colors[12] = {
    {ImGuiCol_FrameBg, 0.8f, 0.5f, 0.5f},       {ImGuiCol_FrameBgHovered, 0.8f, 0.6f, 0.5f},
    {ImGuiCol_FrameBgActive, 0.8f, 0.7f, 0.5f}, {ImGuiCol_SliderGrab, 0.8f, 0.9f, 0.9f},
    {ImGuiCol_Button, 0.8f, 0.5f, 0.5f},        {ImGuiCol_ButtonHovered, 0.8f, 0.7f, 0.7f},
    {ImGuiCol_ButtonActive, 0.8f, 0.9f, 0.9f},  {ImGuiCol_CheckMark, 0.8f, 0.3f, 0.2f},
    {ImGuiCol_Text, 0.2f, 0.25f, 1.0f},         {ImGuiCol_Tab, 0.8f, 0.5f, 0.5f},
    {ImGuiCol_TabActive, 0.8f, 0.9f, 0.9f},     {ImGuiCol_TabHovered, 0.8f, 0.7f, 0.7f},
};

const HsvColor kBlock2Colors[12] = {
    {ImGuiCol_FrameBg, 0.52f, 0.6f, 0.5f},       {ImGuiCol_FrameBgHovered, 0.52f, 0.7f, 0.6f},
    {ImGuiCol_FrameBgActive, 0.52f, 0.7f, 0.7f}, {ImGuiCol_SliderGrab, 0.52f, 0.8f, 0.8f},
    {ImGuiCol_Button, 0.52f, 0.5f, 0.6f},        {ImGuiCol_ButtonHovered, 0.52f, 0.6f, 0.7f},
    {ImGuiCol_ButtonActive, 0.52f, 0.7f, 0.8f},  {ImGuiCol_CheckMark, 0.52f, 0.2f, 0.1f},
    {ImGuiCol_Text, 0.83f, 0.2f, 1.0f},          {ImGuiCol_Tab, 0.52f, 0.65f, 0.65f},
    {ImGuiCol_TabActive, 0.52f, 0.7f, 0.7f},     {ImGuiCol_TabHovered, 0.52f, 0.8f, 0.8f},
};

const HsvColor kBlock3Colors[12] = {
    {ImGuiCol_FrameBg, 0.65f, 0.5f, 0.5f},       {ImGuiCol_FrameBgHovered, 0.65f, 0.6f, 0.5f},
    {ImGuiCol_FrameBgActive, 0.65f, 0.7f, 0.5f}, {ImGuiCol_SliderGrab, 0.65f, 0.9f, 0.9f},
    {ImGuiCol_Button, 0.65f, 0.5f, 0.5f},        {ImGuiCol_ButtonHovered, 0.65f, 0.7f, 0.7f},
    {ImGuiCol_ButtonActive, 0.65f, 0.9f, 0.9f},  {ImGuiCol_CheckMark, 0.65f, 0.3f, 0.2f},
    {ImGuiCol_Text, 0.5f, 0.3f, 1.0f},           {ImGuiCol_Tab, 0.65f, 0.5f, 0.5f},
    {ImGuiCol_TabActive, 0.65f, 0.9f, 0.9f},     {ImGuiCol_TabHovered, 0.65f, 0.7f, 0.7f},
};

// Index 0 repeats index 1; draw never reads it, because it clamps the block to 1..3.
const HsvColor kWindowTints[4] = {
    {ImGuiCol_WindowBg, 0.8f, 1.0f, 0.15f},
    {ImGuiCol_WindowBg, 0.8f, 1.0f, 0.15f},
    {ImGuiCol_WindowBg, 0.52f, 1.0f, 0.1f},
    {ImGuiCol_WindowBg, 0.65f, 1.0f, 0.17f},
};

bool dataSelectable(int id, const std::string& text, bool selected) {
    // PushID(id) scopes the item's ID, so two entries with the same text stay separate items.
    ImGui::PushID(id);
    bool clicked = false;
    // Without "##" the text is used as the label itself; with it, ImGui would hide everything from
    // "##" on and treat it as an ID, so the text is drawn by hand instead.
    if (text.find("##") == std::string::npos) {
        clicked = ImGui::Selectable(text.c_str(), selected);
    } else {
        const ImVec2 textSize = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size());
        // An unlabelled selectable sized to the text's width and one line height; the text is then
        // written at its top-left in the current text colour, so "a##b" shows all four characters.
        clicked = ImGui::Selectable("##dataSelectable", selected, 0, ImVec2(textSize.x, ImGui::GetTextLineHeight()));
        ImGui::GetWindowDrawList()->AddText(ImGui::GetItemRectMin(), ImGui::GetColorU32(ImGuiCol_Text), text.c_str(),
                                            text.c_str() + text.size());
    }
    ImGui::PopID();
    return clicked;
}

}  // namespace panel
