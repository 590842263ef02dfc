#pragma once
// The tables of the three block tabs, one file each (Block1Tab.cpp,
// Block2Tab.cpp, Block3Tab.cpp), and what they share.
#include "app/GroupTable.h"
#include "panel/SubPanels.h"

namespace panel {

// Index of a parameter group in kGroups, from its member; fails to compile
// for anything that is not a group.
consteval int groupOf(ParameterGroup GuiApp::*member) {
    for (const GroupInfo& g : kGroups)
        if (g.member == member) return g.index;
    throw "not a parameter group";
}

// A separator between two tree nodes of a sub-tab.
void drawNodeSeparator(GuiApp& app);
inline constexpr SubTabEntry kNodeSeparator{.kind = EntryKind::Custom, .draw = drawNodeSeparator};

// The feedback loop's row above its tree nodes: the delay-time slider (1..120
// frames) on the left, the ring clear button on the right. The request is
// lowered just before the button is drawn, so a click raises it for exactly
// one frame.
void delayTimeRow(const char* sliderLabel, int& delayTime, const char* clearLabel, bool& clearRequest);

extern const BlockTabSpec kBlock1Tab;
extern const BlockTabSpec kBlock2Tab;
extern const BlockTabSpec kBlock3Tab;

}  // namespace panel
