// Soft take-over: a knob drives an element only once it has come near the
// element's value, so turning MIDI on never makes a parameter jump.
#include <cmath>

#include "app/GuiApp.h"

void GuiApp::applyMidiLatch(bool latch[16], float values[16], bool active) {
    if (!active) {
        for (int k = 0; k < 16; ++k) latch[k] = false;
        return;
    }
    for (int k = 0; k < 16; ++k) {
        const float distance = std::fabs(midiCC[k] - values[k]);
        // Strict, and false for NaN: a NaN value or knob never latches.
        if (latchThreshold > distance) latch[k] = true;
    }
    for (int k = 0; k < 16; ++k) {
        if (!latch[k]) continue;
        values[k] = midiCC[k];
        // The knob's two centre positions (63, 64) mean exactly zero.
        if (std::fabs(static_cast<double>(values[k])) < 0.008) values[k] = 0.0f;
    }
}
