// The three block tabs that GuiApp::draw shows, and the pieces their tables
// share. The tree nodes are numbered in panel order across the tabs: BLOCK_1
// 0-11, BLOCK_2 12-20, BLOCK_3 21-39.
#include "panel/BlockTabs.h"

namespace panel {

void drawNodeSeparator(GuiApp&) {
    ImGui::Separator();
}

void delayTimeRow(const char* sliderLabel, int& delayTime, const char* clearLabel, bool& clearRequest) {
    ImGui::Columns(2, nullptr, false);
    // The ring holds 120 frames; typed input is clamped to them too.
    sliderInt(sliderLabel, delayTime, 1, 120, "%d");
    ImGui::NextColumn();
    requestButton(clearLabel, clearRequest);
    ImGui::Columns(1);
    ImGui::Separator();
}

namespace {
const BlockTabSet kBlockTabs{{&kBlock1Tab, &kBlock2Tab, &kBlock3Tab}};
}  // namespace

const BlockTabSet& blockTabs() {
    return kBlockTabs;
}

}  // namespace panel
