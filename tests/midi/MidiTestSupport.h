#pragma once
// A GuiApp whose MIDI input runs on the fake MIDI system.
#include <memory>

#include "app/GuiApp.h"
#include "kit/midi/MidiBackend.h"

namespace miditest {

inline void clearMidiCC() {
    for (float& v : midiCC) v = 0.0f;
}

struct FakeMidiApp {
    FakeMidiApp() {
        clearMidiCC();
        kit::midi::ScopedBackendFactory factory(kit::midi::FakeMidiSystem::factory(system));
        app = std::make_unique<GuiApp>();
    }
    ~FakeMidiApp() { clearMidiCC(); }
    std::shared_ptr<kit::midi::FakeMidiSystem> system = std::make_shared<kit::midi::FakeMidiSystem>();
    std::unique_ptr<GuiApp> app;
};

// Control change on a channel 1..16.
inline std::vector<unsigned char> cc(int control, int value, int channel = 1) {
    return {static_cast<unsigned char>(0xB0 | (channel - 1)), static_cast<unsigned char>(control),
            static_cast<unsigned char>(value)};
}

}  // namespace miditest
