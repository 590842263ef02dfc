// The sixteen macros: binders that copy each macro's value into the targets
// its selectors name, and the clearing of every target.
#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/MacroSlots.h"

namespace {
// A selector names element s - 1 of its group. Values outside 1..16 (only a
// preset file can bring them) are no target but stay stored as they are.
constexpr bool isTarget(int s) { return s >= 1 && s <= 16; }
}  // namespace

void GuiApp::applyMacro(int m) {
    if (m < 0 || m >= kMacroCount) return;
    const int* selectors = selectMacro[m];
    const float v = macroData[m];

    // Group slots in slot order, then the two delay times: the caption names
    // the last target, so a delay-time target wins over any group target.
    for (const MacroSlot& slot : kMacroSlots) {
        if (slot.kind != MacroSlotKind::Group) continue;
        const int s = selectors[slot.slot];
        if (!isTarget(s)) continue;
        group(slot.group).values[s - 1] = v;
        macroLabels[m] = parameterLabel(slot.group, s - 1);
    }
    const float delayValue = static_cast<float>((static_cast<double>(v) + 1.0) * 0.5);
    if (isTarget(selectors[kFb1DelaySlot])) {
        fb1DelayTimeMacroValue = delayValue;
        macroLabels[m] = delayTimeLabel(1);
    }
    if (isTarget(selectors[kFb2DelaySlot])) {
        fb2DelayTimeMacroValue = delayValue;
        macroLabels[m] = delayTimeLabel(2);
    }
}

void GuiApp::clearMacroAssignments() {
    for (auto& row : selectMacro)
        for (int& s : row) s = 0;
}
