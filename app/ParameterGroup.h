#pragma once
// One processing stage's continuous parameters.

struct ParameterGroup {
    bool midiGui = false;      // follows the MIDI knobs while its panel section is open
    bool reset = false;        // one-shot request of the group's reset checkbox
    float values[16] = {};     // nominally -1..1; mutation and presets may leave that range
    bool latch[16] = {};       // soft take-over state, never stored in presets

    // Values to 0 and latch flags to false; midiGui and reset keep theirs.
    void clear() {
        for (int k = 0; k < 16; ++k) {
            values[k] = 0.0f;
            latch[k] = false;
        }
    }
};
