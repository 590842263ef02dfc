// Placeholder until the MIDI subsystem lands.
#include "app/GuiApp.h"

// Defines the MIDI and macro members with empty bodies, so nothing reacts to MIDI; only
// clearMacroAssignments acts, setting every selector of every macro to 0.
void GuiApp::update() {}
void GuiApp::exit() {}
void GuiApp::newMidiMessage(ofxMidiMessage&) {}
void GuiApp::fillParameterLabels() {}
void GuiApp::indexMidiDevices() {}
void GuiApp::openMidiPort(std::string) {}
void GuiApp::applyMidiLatch(bool[16], float[16], bool) {}
void GuiApp::applyMacro(int) {}
void GuiApp::clearMacroAssignments() {
    for (auto& row : selectMacro)
        for (int& v : row) v = 0;
}
void GuiApp::drawMacroSelectPopup(int) {}
