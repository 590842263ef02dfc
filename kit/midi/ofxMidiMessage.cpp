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

namespace {

// Clock, start, stop, active sensing and the rest of 0xF8..0xFF may be sent
// between any two bytes of a stream, even between a status and its data.
bool isRealTime(unsigned char byte) { return byte >= 0xF8; }

// What a run of bytes holds once the real-time bytes standing between its
// status and data are skipped. Reads at most `size` bytes.
struct Scan {
    enum Kind { Empty, RealTimeOnly, NoStatus, CutShort, StrayStatus, Whole } kind = Empty;
    unsigned char status = 0;  // the first byte that is not real-time
    unsigned char data[2] = {0, 0};
    std::size_t dataCount = 0;
    unsigned char stray = 0;  // StrayStatus: the status byte found where data belongs
};

Scan scanMessage(const unsigned char* rawBytes, std::size_t size) {
    Scan scan;
    if (rawBytes == nullptr || size == 0) return scan;
    std::size_t at = 0;
    while (at < size && isRealTime(rawBytes[at])) ++at;
    if (at == size) {
        scan.kind = Scan::RealTimeOnly;
        scan.status = rawBytes[0];
        return scan;
    }
    scan.status = rawBytes[at];
    if (scan.status < 0x80) {
        scan.kind = Scan::NoStatus;
        return scan;
    }
    const std::size_t wanted = ofxMidiMessage::bytesNeeded(scan.status) - 1;
    for (std::size_t i = at + 1; i < size && scan.dataCount < wanted; ++i) {
        const unsigned char byte = rawBytes[i];
        if (isRealTime(byte)) continue;
        // Another message's status where a data byte belongs: masking it
        // would move the value onto another controller, so the whole message
        // is refused.
        if (byte >= 0x80) {
            scan.kind = Scan::StrayStatus;
            scan.stray = byte;
            return scan;
        }
        scan.data[scan.dataCount++] = byte;
    }
    scan.kind = scan.dataCount < wanted ? Scan::CutShort : Scan::Whole;
    return scan;
}

MidiStatus statusOf(unsigned char statusByte) {
    return static_cast<MidiStatus>(statusByte >= 0xF0 ? statusByte : (statusByte & 0xF0));
}

std::string hexByte(unsigned char byte) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

}  // namespace

std::string ofxMidiMessage::describeUnreadable(const unsigned char* rawBytes, std::size_t size) {
    const Scan scan = scanMessage(rawBytes, size);
    switch (scan.kind) {
        case Scan::Empty: return "an empty message";
        case Scan::NoStatus: return std::to_string(size) + " bytes with no status byte";
        case Scan::CutShort:
            return std::string("a ") + getStatusString(statusOf(scan.status)) + " cut short (" +
                   std::to_string(1 + scan.dataCount) + " of " + std::to_string(bytesNeeded(scan.status)) + " bytes)";
        case Scan::StrayStatus:
            return std::string("a ") + getStatusString(statusOf(scan.status)) + " with the status byte " +
                   hexByte(scan.stray) + " in a data position";
        case Scan::RealTimeOnly:
        case Scan::Whole: break;
    }
    return {};
}

void ofxMidiMessage::parse(const unsigned char* rawBytes, std::size_t size) {
    status = MIDI_UNKNOWN;
    channel = pitch = velocity = control = value = 0;
    if (rawBytes == nullptr) size = 0;
    bytes.assign(rawBytes, rawBytes + size);

    // Nothing to read, a data byte first, fewer data bytes than the status
    // needs, or a status byte among them: not a message. A control change cut
    // short must not read as value 0 and throw its knob to one end.
    const Scan scan = scanMessage(rawBytes, size);
    if (scan.kind == Scan::RealTimeOnly) {
        status = static_cast<MidiStatus>(scan.status);
        return;
    }
    if (scan.kind != Scan::Whole) return;
    const unsigned char first = scan.status;
    auto data = [&](std::size_t i) { return static_cast<int>(scan.data[i - 1]); };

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
