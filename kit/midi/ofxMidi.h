#pragma once
// MIDI input binding of the kit (the MIDI addon in the Parts' words).
// Placeholder interface: the MIDI subsystem fills in the backends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum MidiStatus {
    MIDI_UNKNOWN = 0x00,
    MIDI_NOTE_OFF = 0x80,
    MIDI_NOTE_ON = 0x90,
    MIDI_CONTROL_CHANGE = 0xB0,
    MIDI_PROGRAM_CHANGE = 0xC0,
    MIDI_PITCH_BEND = 0xE0,
    MIDI_AFTERTOUCH = 0xD0,
    MIDI_POLY_AFTERTOUCH = 0xA0,
    MIDI_SYSEX = 0xF0,
    MIDI_TIME_CODE = 0xF1,
    MIDI_SONG_POS_POINTER = 0xF2,
    MIDI_SONG_SELECT = 0xF3,
    MIDI_TUNE_REQUEST = 0xF6,
    MIDI_SYSEX_END = 0xF7,
    MIDI_TIME_CLOCK = 0xF8,
    MIDI_START = 0xFA,
    MIDI_CONTINUE = 0xFB,
    MIDI_STOP = 0xFC,
    MIDI_ACTIVE_SENSING = 0xFE,
    MIDI_SYSTEM_RESET = 0xFF
};

class ofxMidiMessage {
public:
    ofxMidiMessage() = default;
    explicit ofxMidiMessage(const std::vector<unsigned char>& rawBytes);
    void parse(const std::vector<unsigned char>& rawBytes);

    MidiStatus status = MIDI_UNKNOWN;
    int channel = 0;   // 1..16 for channel messages, 0 otherwise
    int pitch = 0;
    int velocity = 0;
    int control = 0;
    int value = 0;
    double deltatime = 0;
    int portNum = -1;
    std::string portName;
    std::vector<unsigned char> bytes;
};

class ofxMidiListener {
public:
    virtual ~ofxMidiListener() = default;
    virtual void newMidiMessage(ofxMidiMessage& message) = 0;
};

class ofxMidiIn {
public:
    explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client");
    ~ofxMidiIn();
    ofxMidiIn(const ofxMidiIn&) = delete;
    ofxMidiIn& operator=(const ofxMidiIn&) = delete;

    void listInPorts();
    std::vector<std::string> getInPortList();
    int getNumInPorts();
    std::string getInPortName(unsigned int portNumber);
    bool openPort(const std::string& deviceName);
    void closePort();
    bool isOpen() const;
    void ignoreTypes(bool midiSysex = true, bool midiTiming = true, bool midiSense = true);
    void addListener(ofxMidiListener* listener);
    void removeListener(ofxMidiListener* listener);
    void setVerbose(bool verbose);
};
