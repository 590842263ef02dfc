#include <string>

#include "kit/midi/ofxMidi.h"

ofxMidiMessage::ofxMidiMessage(const std::vector<unsigned char>& rawBytes) { parse(rawBytes); }

void ofxMidiMessage::parse(const std::vector<unsigned char>& rawBytes) { parse(rawBytes.data(), rawBytes.size()); }

std::size_t ofxMidiMessage::bytesNeeded(unsigned char statusByte) {
    if (statusByte < 0x80) return 0;  // not a status byte
    switch (statusByte) {
        case MIDI_TIME_CODE:
        case MIDI_SONG_SELECT: return 2;
        case MIDI_SONG_POS_POINTER: return 3;
        default: break;
    }
    if (statusByte >= 0xF0) return 1;  // system exclusive (any length) and one-byte messages
    switch (statusByte & 0xF0) {
        case MIDI_PROGRAM_CHANGE:
        case MIDI_AFTERTOUCH: return 2;
        default: return 3;
    }
}

void ofxMidiMessage::parse(const unsigned char* rawBytes, std::size_t size) {
    status = MIDI_UNKNOWN;
    channel = pitch = velocity = control = value = 0;
    if (rawBytes == nullptr) size = 0;
    bytes.assign(rawBytes, rawBytes + size);

    // Nothing to read, a data byte first, or fewer bytes than the status
    // needs: not a message. A control change cut short must not read as
    // value 0 and throw its knob to one end.
    if (size == 0 || rawBytes[0] < 0x80 || size < bytesNeeded(rawBytes[0])) return;
    const unsigned char first = rawBytes[0];
    // Data bytes are 7 bit; a stray status byte in a data position is masked
    // rather than trusted. Only bytes within bytesNeeded are read.
    auto data = [&](std::size_t i) { return static_cast<int>(rawBytes[i] & 0x7F); };

    if (first >= 0xF0) {
        status = static_cast<MidiStatus>(first);
        switch (first) {
            case MIDI_TIME_CODE:
            case MIDI_SONG_SELECT: value = data(1); break;
            case MIDI_SONG_POS_POINTER: value = (data(2) << 7) | data(1); break;
            default: break;
        }
        return;
    }

    status = static_cast<MidiStatus>(first & 0xF0);
    channel = (first & 0x0F) + 1;
    switch (status) {
        case MIDI_NOTE_ON:
        case MIDI_NOTE_OFF:
            pitch = data(1);
            velocity = data(2);
            break;
        case MIDI_CONTROL_CHANGE:
            control = data(1);
            value = data(2);
            break;
        case MIDI_PROGRAM_CHANGE:
        case MIDI_AFTERTOUCH: value = data(1); break;
        case MIDI_PITCH_BEND: value = (data(2) << 7) | data(1); break;
        case MIDI_POLY_AFTERTOUCH:
            pitch = data(1);
            value = data(2);
            break;
        default: break;
    }
}

const char* ofxMidiMessage::getStatusString(MidiStatus status) {
    switch (status) {
        case MIDI_NOTE_OFF: return "Note Off";
        case MIDI_NOTE_ON: return "Note On";
        case MIDI_CONTROL_CHANGE: return "Control Change";
        case MIDI_PROGRAM_CHANGE: return "Program Change";
        case MIDI_PITCH_BEND: return "Pitch Bend";
        case MIDI_AFTERTOUCH: return "Aftertouch";
        case MIDI_POLY_AFTERTOUCH: return "Poly Aftertouch";
        case MIDI_SYSEX: return "Sysex";
        case MIDI_TIME_CODE: return "Time Code";
        case MIDI_SONG_POS_POINTER: return "Song Pos";
        case MIDI_SONG_SELECT: return "Song Select";
        case MIDI_TUNE_REQUEST: return "Tune Request";
        case MIDI_SYSEX_END: return "Sysex End";
        case MIDI_TIME_CLOCK: return "Time Clock";
        case MIDI_START: return "Start";
        case MIDI_CONTINUE: return "Continue";
        case MIDI_STOP: return "Stop";
        case MIDI_ACTIVE_SENSING: return "Active Sensing";
        case MIDI_SYSTEM_RESET: return "System Reset";
        default: return "Unknown";
    }
}

std::string ofxMidiMessage::toString() const {
    std::string s = getStatusString(status);
    if (channel > 0) s += " channel " + std::to_string(channel);
    switch (status) {
        case MIDI_NOTE_ON:
        case MIDI_NOTE_OFF:
            s += " pitch " + std::to_string(pitch) + " velocity " + std::to_string(velocity);
            break;
        case MIDI_CONTROL_CHANGE: s += " control " + std::to_string(control) + " value " + std::to_string(value); break;
        case MIDI_POLY_AFTERTOUCH: s += " pitch " + std::to_string(pitch) + " value " + std::to_string(value); break;
        case MIDI_PROGRAM_CHANGE:
        case MIDI_AFTERTOUCH:
        case MIDI_PITCH_BEND:
        case MIDI_TIME_CODE:
        case MIDI_SONG_SELECT:
        case MIDI_SONG_POS_POINTER: s += " value " + std::to_string(value); break;
        default: break;
    }
    s += " (" + std::to_string(bytes.size()) + " bytes)";
    return s;
}
