#include "app/GuiApp.h"

#include "app/GroupTable.h"
#include "kit/core/app.h"

float midiCC[16] = {};

GuiApp::GuiApp() {
    parameterLabels.assign(kGroupCount * 16 + 2, std::string());
    parameterLabels[kGroupCount * 16] = "fb1 delay time";
    parameterLabels[kGroupCount * 16 + 1] = "fb2 delay time";
}

// The MIDI input thread must be stopped before the message list and its lock
// go; members are destroyed only after this body has run.
GuiApp::~GuiApp() { shutdownMidiInput(); }

ParameterGroup& GuiApp::group(int g) { return this->*(kGroups[static_cast<std::size_t>(g)].member); }
const ParameterGroup& GuiApp::group(int g) const { return this->*(kGroups[static_cast<std::size_t>(g)].member); }

int groupIndexByKey(std::string_view key) {
    for (const auto& g : kGroups)
        if (g.key == key) return g.index;
    return -1;
}

// The start-up sequence of the control state. The order carries dependencies:
// the settings file needs the file and preset names, and the preset it loads
// overwrites the zeroed values.
void GuiApp::setup() {
    ofBackground(0, 255);
    panelGui.setup(nullptr, true);
    resetAllParameterGroups();
    for (float& m : macroData) m = 0.0f;
    fillParameterLabels();
    indexInitFiles();
    indexVideoDevices();
    indexMidiDevices();
    openMidiPort(selectedMidiDeviceName);
    indexPresetDirectories();
    reindexAllPresetNames();
    loadDefaultInitSettings();
}
