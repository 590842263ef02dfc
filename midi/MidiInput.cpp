// The MIDI input port of the control state: port listing, opening by name,
// the retained message list (with the knob values it pushes out unread) and
// the per-frame control-change mapping.
#include <algorithm>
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

namespace {

// Entry of midiCC that a controller drives: 16..23 give 0..7, 120..127 give
// 8..15; -1 for every other controller.
int knobEntry(int control) {
    if (control >= 16 && control <= 23) return control - 16;
    if (control >= 120 && control <= 127) return control - 120 + 8;
    return -1;
}

float knobValue(int value) { return (static_cast<float>(value) - 63.5f) / 63.5f; }

}  // namespace

// MIDI input thread. The copy is made before the lock so the main thread's
// frame never waits for an allocation here.
void GuiApp::newMidiMessage(ofxMidiMessage& message) {
    ofxMidiMessage copy = message;
    std::lock_guard<std::mutex> lock(midiMessagesMutex);
    midiMessages.push_back(std::move(copy));
    ++midiUnreadMessages;
    while (midiMessages.size() > maxMessages) {
        // The oldest record leaves the list; if no frame has read it, its
        // knob's value is kept aside for the next frame.
        if (midiUnreadMessages >= midiMessages.size()) keepOverflowValue(midiMessages.front());
        midiMessages.erase(midiMessages.begin());
        midiUnreadMessages = std::min(midiUnreadMessages, midiMessages.size());
    }
}

// Under midiMessagesMutex. A newer value of the same knob replaces an older
// one: only the last position matters.
void GuiApp::keepOverflowValue(const ofxMidiMessage& message) {
    if (message.status != MIDI_CONTROL_CHANGE) return;
    const int entry = knobEntry(message.control);
    if (entry >= 0) midiOverflowValues[static_cast<std::size_t>(entry)] = message.value;
}

void GuiApp::update() { processMidiMessages(); }

// The values pushed out unread are older than every record still in the list,
// so they go first; then every retained message is applied again, oldest
// first, so the newest value of a controller is the one that stays.
void GuiApp::processMidiMessages() {
    std::lock_guard<std::mutex> lock(midiMessagesMutex);
    for (std::size_t k = 0; k < midiOverflowValues.size(); ++k) {
        if (!midiOverflowValues[k]) continue;
        midiCC[k] = knobValue(*midiOverflowValues[k]);
        midiOverflowValues[k].reset();
    }
    for (const ofxMidiMessage& message : midiMessages) {
        if (message.status != MIDI_CONTROL_CHANGE) continue;
        const int entry = knobEntry(message.control);
        if (entry >= 0) midiCC[entry] = knobValue(message.value);
    }
    midiUnreadMessages = 0;
}

void GuiApp::exit() { shutdownMidiInput(); }

// Close first: once the port is closed no delivery is in progress or can
// start, so removing the listener afterwards cannot race a message.
void GuiApp::shutdownMidiInput() {
    midiIn.closePort();
    midiIn.removeListener(this);
}
