#pragma once
// MIDI input binding of the kit: input ports by number and name, one open
// port, message records, and listeners that receive every message on the MIDI
// input thread. The MIDI system beneath it is a backend (kit/midi/MidiBackend.h):
// RtMidi, or no MIDI at all when the machine has none.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/midi/MidiBackend.h"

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

// One received message. Channel messages carry their status with the channel
// split off (every control change is MIDI_CONTROL_CHANGE) and the channel as
// 1..16; system messages keep their whole status byte and channel 0. Fields a
// message does not carry stay 0; data values are 0..127 (pitch bend and song
// position 0..16383). Real-time bytes (0xF8..0xFF) between a status and its
// data are skipped where they stand; bytes that are only real-time give the
// first of them. Bytes that are not a whole message (none, a data byte first,
// fewer data bytes than the status needs, or another status byte among them)
// give MIDI_UNKNOWN and no fields.
class ofxMidiMessage {
public:
    ofxMidiMessage() = default;
    explicit ofxMidiMessage(const std::vector<unsigned char>& rawBytes);
    void parse(const std::vector<unsigned char>& rawBytes);
    // Reads at most `size` bytes (none when size is 0); never further.
    void parse(const unsigned char* rawBytes, std::size_t size);
    // Length of the message a status byte starts (1 for system exclusive,
    // whose length is open); 0 for a data byte.
    static std::size_t bytesNeeded(unsigned char statusByte);
    // Why parse gives MIDI_UNKNOWN for these bytes, as a phrase for a report
    // ("a Control Change cut short (2 of 3 bytes)"); empty when they are a
    // message. Reads at most `size` bytes.
    static std::string describeUnreadable(const unsigned char* rawBytes, std::size_t size);
    // One line for verbose reports, e.g. "Control Change channel 1 control 16 value 0".
    std::string toString() const;
    static const char* getStatusString(MidiStatus status);

    MidiStatus status = MIDI_UNKNOWN;
    int channel = 0;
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
    // The backend comes from kit::midi::makeBackend (RtMidi, or none).
    explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client");
    ofxMidiIn(const std::string& clientName, std::unique_ptr<kit::midi::MidiInBackend> backend);
    ~ofxMidiIn();  // closes the port; no listener is called afterwards
    ofxMidiIn(const ofxMidiIn&) = delete;
    ofxMidiIn& operator=(const ofxMidiIn&) = delete;

    // Reports the number of input ports and each port's number and name.
    void listInPorts();
    std::vector<std::string> getInPortList();
    int getNumInPorts();
    std::string getInPortName(unsigned int portNumber);  // empty when there is no such port

    // Opens the first port whose name equals deviceName exactly, closing the
    // open port first. No such port: reported, false, the open port stays.
    // The open fails: reported, false, no port is open.
    bool openPort(const std::string& deviceName);
    bool openPort(unsigned int portNumber);
    void closePort();  // nothing open: does nothing
    bool isOpen() const;
    int getPort() const;          // -1 when none is open
    std::string getName() const;  // empty when none is open
    std::string getClientName() const { return clientName_; }
    std::string getApiName() const;

    // True drops that kind of message: system exclusive; timing (clock and
    // time code); active sensing. All three are dropped until told otherwise.
    void ignoreTypes(bool midiSysex = true, bool midiTiming = true, bool midiSense = true);

    // Bytes that are not a whole message reach no listener: the first such on
    // an opened port is reported as a warning, later ones at the verbose level.
    // A listener is held once however often it is added. Removing one waits
    // for a delivery in progress to finish.
    void addListener(ofxMidiListener* listener);
    void removeListener(ofxMidiListener* listener);
    bool hasListeners() const;

    // Reports every received message at the verbose log level (off by default).
    void setVerbose(bool verbose);

private:
    void receive(double deltaSeconds, const unsigned char* bytes, std::size_t size);
    void reportIncomplete(const unsigned char* bytes, std::size_t size);

    std::string clientName_;
    std::unique_ptr<kit::midi::MidiInBackend> backend_;
    mutable std::mutex dispatchMutex_;  // listeners and the open port's identity
    std::vector<ofxMidiListener*> listeners_;
    int portNum_ = -1;
    std::string portName_;
    std::atomic<bool> verbose_{false};
    std::atomic<bool> reportedIncomplete_{false};  // once per opened port
    std::atomic<bool> ignoreSysex_{true}, ignoreTiming_{true}, ignoreSense_{true};
};
