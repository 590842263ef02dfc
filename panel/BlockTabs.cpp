// The three block tabs as tables: colour set, resets row and sub-tab bar of
// each. The sub-tabs list their group sub-panels, tree nodes (with their
// accordion numbers: BLOCK_1 0-11, BLOCK_2 12-20, BLOCK_3 21-39) and other
// widgets in drawing order.
#include "panel/SubPanels.h"

namespace panel {
namespace {

void resetBlock1(GuiApp& app) {
    app.resetFb1Groups();
    app.resetBlock1Inputs();
}
void resetInputs(GuiApp& app) {
    app.resetBlock1Inputs();
}
void resetFb1(GuiApp& app) {
    app.resetFb1Groups();
}
void resetBlock2(GuiApp& app) {
    app.resetFb2Groups();
    app.resetBlock2Input();
}
void resetInput(GuiApp& app) {
    app.resetBlock2Input();
}
void resetFb2(GuiApp& app) {
    app.resetFb2Groups();
}

const BlockTabSpec kBlock1Tab{
    .label = "BLOCK_1",
    .block = 1,
    .colors = kBlock1Colors,
    .resets = {{{"reset BLOCK_1", resetBlock1}, {"reset inputs", resetInputs}, {"reset fb1", resetFb1}}},
    .subTabBarId = "BLOCK1_subfolders",
};

const BlockTabSpec kBlock2Tab{
    .label = "BLOCK_2",
    .block = 2,
    .colors = kBlock2Colors,
    .resets = {{{"reset BLOCK_2", resetBlock2}, {"reset input", resetInput}, {"reset fb2", resetFb2}}},
    .subTabBarId = "BLOCK_2 subfolders",
};

// BLOCK_3 has its own order-and-reset row instead of the three buttons, and
// a scrolling sub-tab bar.
const BlockTabSpec kBlock3Tab{
    .label = "BLOCK_3",
    .block = 3,
    .colors = kBlock3Colors,
    .subTabBarId = "BLOCK_3 subfolders",
    .subTabBarFlags = ImGuiTabBarFlags_FittingPolicyScroll,
};

const BlockTabSet kBlockTabs{{&kBlock1Tab, &kBlock2Tab, &kBlock3Tab}};

}  // namespace

const BlockTabSet& blockTabs() {
    return kBlockTabs;
}

}  // namespace panel
