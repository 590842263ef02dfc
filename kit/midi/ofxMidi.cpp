/*
 * Defines ofxMidiIn as a machine without MIDI: no ports, every open fails, and listeners are never
 * stored or called. The constructor ignores its client name and sets no backend.
 */
#include "kit/midi/ofxMidi.h"
// Placeholder until the MIDI backends land: behaves as a machine with no MIDI.
ofxMidiMessage::ofxMidiMessage(const std::vector<unsigned char>& rawBytes) { parse(rawBytes); }
// Only copies the bytes; status and fields keep their defaults, so status stays MIDI_UNKNOWN.
void ofxMidiMessage::parse(const std::vector<unsigned char>& rawBytes) { bytes = rawBytes; }
ofxMidiIn::ofxMidiIn(const std::string&) {}
ofxMidiIn::~ofxMidiIn() = default;
void ofxMidiIn::listInPorts() {}
std::vector<std::string> ofxMidiIn::getInPortList() { return {}; }
int ofxMidiIn::getNumInPorts() { return 0; }
std::string ofxMidiIn::getInPortName(unsigned int) { return ""; }
bool ofxMidiIn::openPort(const std::string&) { return false; }
void ofxMidiIn::closePort() {}
bool ofxMidiIn::isOpen() const { return false; }
void ofxMidiIn::ignoreTypes(bool, bool, bool) {}
void ofxMidiIn::addListener(ofxMidiListener*) {}
void ofxMidiIn::removeListener(ofxMidiListener*) {}
void ofxMidiIn::setVerbose(bool) {}
