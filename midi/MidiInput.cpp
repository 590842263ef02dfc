// The MIDI input port of the control state: port listing, opening by name,
// the retained message list and the per-frame control-change mapping.
#include <string>
#include <utility>

#include "app/GuiApp.h"
#include "kit/core/log.h"

void GuiApp::indexMidiDevices() {
    kit::consoleLine("B E G I N indexing Midi devices");
    midiDeviceCount = midiIn.getNumInPorts();
    for (int i = 0; i < midiDeviceCount; ++i) {
        const auto port = static_cast<unsigned int>(i);
        midiDeviceNameString.push_back(midiIn.getInPortName(port));
        kit::consoleLine("adding " + midiIn.getInPortName(port) + " to midiDeviceNameString");
    }
}

void GuiApp::openMidiPort(std::string deviceName) {
    midiIn.listInPorts();
    midiIn.openPort(deviceName);
    midiIn.ignoreTypes(false, false, false);
    midiIn.addListener(this);
    midiIn.setVerbose(true);
}

void GuiApp::changeMidiInput() {
    if (midiDeviceNameString.empty()) {
        selectedMidiDeviceName = "no midi nothing detected";
        return;
    }
    // After a re-index that found fewer ports the chosen entry can be gone.
    if (selectedMidiDeviceIndex < 0 ||
        static_cast<std::size_t>(selectedMidiDeviceIndex) >= midiDeviceNameString.size()) {
        kit::consoleLine("midi device " + std::to_string(selectedMidiDeviceIndex) + " is not in the device list");
        return;
    }
    selectedMidiDeviceName = midiDeviceNameString[static_cast<std::size_t>(selectedMidiDeviceIndex)];
    openMidiPort(selectedMidiDeviceName);
}

void GuiApp::resetMidiDevices() {
    midiDeviceNameString.clear();
    indexMidiDevices();
}

// MIDI input thread. The copy is made before the lock so the main thread's
// frame never waits for an allocation here.
void GuiApp::newMidiMessage(ofxMidiMessage& message) {
    ofxMidiMessage copy = message;
    std::lock_guard<std::mutex> lock(midiMessagesMutex);
    midiMessages.push_back(std::move(copy));
    while (midiMessages.size() > maxMessages) midiMessages.erase(midiMessages.begin());
}

void GuiApp::update() { processMidiMessages(); }

// Every retained message is applied again each frame, oldest first, so the
// newest value of a controller is the one that stays.
void GuiApp::processMidiMessages() {
    std::lock_guard<std::mutex> lock(midiMessagesMutex);
    for (const ofxMidiMessage& message : midiMessages) {
        if (message.status != MIDI_CONTROL_CHANGE) continue;
        const int c = message.control;
        int entry = -1;
        if (c >= 16 && c <= 23)
            entry = c - 16;
        else if (c >= 120 && c <= 127)
            entry = c - 120 + 8;
        if (entry < 0) continue;
        const float v = static_cast<float>(message.value);
        midiCC[entry] = (v - 63.5f) / 63.5f;
    }
}

void GuiApp::exit() { shutdownMidiInput(); }

// Close first: once the port is closed no delivery is in progress or can
// start, so removing the listener afterwards cannot race a message.
void GuiApp::shutdownMidiInput() {
    midiIn.closePort();
    midiIn.removeListener(this);
}
