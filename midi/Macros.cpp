// The sixteen macros: binders that copy each macro's value into the targets
// its selectors name, and the clearing of every target.
#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/MacroSlots.h"

namespace {
// A group selector names element s - 1 of its group. Values outside 1..16
// (only a preset file can bring them) are no target but stay stored as they
// are.
constexpr bool isGroupTarget(int s) { return s >= 1 && s <= 16; }
// A delay-time selector indexes nothing: any positive value selects the
// delay time.
constexpr bool isDelayTarget(int s) { return s > 0; }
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
        if (!isGroupTarget(s)) continue;
        group(slot.group).values[s - 1] = v;
        macroLabels[m] = parameterLabel(slot.group, s - 1);
    }
    const float delayValue = static_cast<float>((static_cast<double>(v) + 1.0) * 0.5);
    if (isDelayTarget(selectors[kFb1DelaySlot])) {
        fb1DelayTimeMacroValue = delayValue;
        macroLabels[m] = delayTimeLabel(1);
    }
    if (isDelayTarget(selectors[kFb2DelaySlot])) {
        fb2DelayTimeMacroValue = delayValue;
        macroLabels[m] = delayTimeLabel(2);
    }
}

void GuiApp::clearMacroAssignments() {
    for (auto& row : selectMacro)
        for (int& s : row) s = 0;
}

// One-frame requests of the macro section. A plain reset keeps the targets
// (so the binders write 0 into them this same frame); resetting the
// assignments keeps both delay-time values, since no binder will touch them.
void GuiApp::applyMacroResetRequests() {
    if (macroReset) {
        for (int m = 0; m < kMacroCount; ++m) {
            macroData[m] = 0.0f;
            macroLatch[m] = false;
        }
        fb1DelayTimeMacroValue = 0.0f;
        fb2DelayTimeMacroValue = 0.0f;
        macroReset = false;
    }
    if (macroResetAssignments) {
        for (int m = 0; m < kMacroCount; ++m) {
            macroData[m] = 0.0f;
            macroLatch[m] = false;
            macroLabels[m].clear();
        }
        clearMacroAssignments();
        macroResetAssignments = false;
    }
}

// The order matters: a value taken over from MIDI reaches its targets in the
// same frame, and the binders run whether or not MIDI drives the macros.
void GuiApp::updateMacros() {
    applyMacroResetRequests();
    applyMidiLatch(macroLatch, macroData, macrosOn);
    for (int m = 0; m < kMacroCount; ++m) applyMacro(m);
}
