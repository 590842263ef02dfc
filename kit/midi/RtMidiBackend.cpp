// The real MIDI system: RtMidi over ALSA. JACK is never used: without a
// server it reports no ports and crashes on the first port query.
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <string>

#include "kit/core/log.h"
#include "kit/midi/MidiBackend.h"

namespace kit::midi {
namespace {

// RtMidi calls back through the static onMessage and onError, with this object's address as user
// data.
class RtMidiBackend : public MidiInBackend {
public:
    explicit RtMidiBackend(const std::string& clientName)
#ifdef __linux__
        : in_(RtMidi::LINUX_ALSA, clientName)
#else
        : in_(RtMidi::UNSPECIFIED, clientName)
#endif
    {
        // Errors come back through this callback instead of exceptions from
        // here on, so a failing call is a log line, never the end of the run.
        in_.setErrorCallback(&RtMidiBackend::onError, this);
        in_.setCallback(&RtMidiBackend::onMessage, this);
    }

    // Cancelling the callback before closing keeps onMessage from reaching a half-destroyed
    // object. Exceptions are swallowed because a destructor must not throw.
    ~RtMidiBackend() override {
        try {
            in_.cancelCallback();
            in_.closePort();
        } catch (...) {
        }
    }

    // The const_cast lets these const overrides call RtMidiIn members that are not const.
    std::string apiName() const override { return RtMidi::getApiName(const_cast<RtMidiIn&>(in_).getCurrentApi()); }

    unsigned int portCount() override {
        try {
            return in_.getPortCount();
        } catch (const std::exception& e) {
            kit::log(OF_LOG_ERROR, "ofxMidiIn", e.what());
            return 0;
        }
    }

    std::string portName(unsigned int port) override {
        try {
            // The port number is checked against the count so that no name is asked for a port the
            // system has not reported.
            if (port >= in_.getPortCount()) return {};
            return in_.getPortName(port);
        } catch (const std::exception& e) {
            kit::log(OF_LOG_ERROR, "ofxMidiIn", e.what());
            return {};
        }
    }

    bool openPort(unsigned int port, const std::string& clientPortName) override {
        try {
            if (in_.isPortOpen()) in_.closePort();
            // With the error callback installed, a failed open can show up only through onError
            // setting failed_. Success therefore needs an open port and no error during the call.
            failed_ = false;
            in_.openPort(port, clientPortName);
            return in_.isPortOpen() && !failed_;
        } catch (const std::exception& e) {
            kit::log(OF_LOG_ERROR, "ofxMidiIn", e.what());
            return false;
        }
    }

    void closePort() override {
        try {
            in_.closePort();  // joins the input thread
        } catch (const std::exception& e) {
            kit::log(OF_LOG_ERROR, "ofxMidiIn", e.what());
        }
    }

    bool isPortOpen() const override { return const_cast<RtMidiIn&>(in_).isPortOpen(); }

    void ignoreTypes(bool sysex, bool timing, bool sense) override { in_.ignoreTypes(sysex, timing, sense); }

    void setCallback(RawCallback callback) override { callback_ = std::move(callback); }

private:
    static void onMessage(double deltaSeconds, std::vector<unsigned char>* message, void* self) {
        auto* backend = static_cast<RtMidiBackend*>(self);
        // A null message or no callback drops the message.
        if (message == nullptr || !backend->callback_) return;
        backend->callback_(deltaSeconds, message->data(), message->size());
    }

    static void onError(RtMidiError::Type type, const std::string& text, void* self) {
        auto* backend = static_cast<RtMidiBackend*>(self);
        const bool warning = type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
        // Warnings are only logged; any other error type marks the current open as failed.
        if (!warning) backend->failed_ = true;
        kit::log(warning ? OF_LOG_WARNING : OF_LOG_ERROR, "ofxMidiIn", text);
    }

    RtMidiIn in_;
    RawCallback callback_;
    // Atomic because onError may run on the input thread.
    std::atomic<bool> failed_{false};
};

}  // namespace

std::unique_ptr<MidiInBackend> makeRtMidiBackend(const std::string& clientName) {
    return std::make_unique<RtMidiBackend>(clientName);
}

}  // namespace kit::midi
