#pragma once
// What the MIDI input binding needs of a MIDI system: ports by number, one
// open port, and raw messages delivered on the system's own input thread.
// Three implementations: RtMidi (the real one), a null system used when the
// machine has no MIDI (RtMidi throws on construction there), and a fake with
// scripted ports for tests.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit::midi {

// Receives one raw message: seconds since the previous one, and its bytes.
// Runs on the backend's input thread (or whatever thread the fake delivers on).
using RawCallback = std::function<void(double deltaSeconds, const unsigned char* bytes, std::size_t size)>;

class MidiInBackend {
public:
    virtual ~MidiInBackend() = default;
    virtual std::string apiName() const = 0;
    virtual unsigned int portCount() = 0;
    // Empty when the port does not exist or its name cannot be read.
    virtual std::string portName(unsigned int port) = 0;
    // Opens one port; the caller closes the open one first. False when the
    // port cannot be opened (nothing is open then).
    virtual bool openPort(unsigned int port, const std::string& clientPortName) = 0;
    // Closes the open port, if any. Returns only after any delivery in
    // progress has finished; no delivery starts afterwards.
    virtual void closePort() = 0;
    virtual bool isPortOpen() const = 0;
    virtual void ignoreTypes(bool sysex, bool timing, bool sense) = 0;
    // Set once, before any port is opened.
    virtual void setCallback(RawCallback callback) = 0;
};

// A machine without MIDI: no ports, nothing opens, nothing arrives.
class NullMidiBackend : public MidiInBackend {
public:
    std::string apiName() const override { return "none"; }
    unsigned int portCount() override { return 0; }
    std::string portName(unsigned int) override { return {}; }
    bool openPort(unsigned int, const std::string&) override { return false; }
    void closePort() override {}
    bool isPortOpen() const override { return false; }
    void ignoreTypes(bool, bool, bool) override {}
    void setCallback(RawCallback) override {}
};

// RtMidi over ALSA. Throws (RtMidiError) when the MIDI system cannot start.
std::unique_ptr<MidiInBackend> makeRtMidiBackend(const std::string& clientName);

// The system's backend: RtMidi, or the null backend (with one log line) when
// RtMidi cannot start.
std::unique_ptr<MidiInBackend> makeSystemBackend(const std::string& clientName);

// Every ofxMidiIn asks this factory for its backend. Tests swap it.
using BackendFactory = std::function<std::unique_ptr<MidiInBackend>(const std::string& clientName)>;
void setBackendFactory(BackendFactory factory);  // empty: back to the system backend
std::unique_ptr<MidiInBackend> makeBackend(const std::string& clientName);

// Installs a factory for the lifetime of the object.
class ScopedBackendFactory {
public:
    explicit ScopedBackendFactory(BackendFactory factory) { setBackendFactory(std::move(factory)); }
    ~ScopedBackendFactory() { setBackendFactory({}); }
    ScopedBackendFactory(const ScopedBackendFactory&) = delete;
    ScopedBackendFactory& operator=(const ScopedBackendFactory&) = delete;
};

// The fake's world, shared between the test and the backend(s) made from it.
class FakeMidiSystem {
public:
    void setPorts(std::vector<std::string> names);
    std::vector<std::string> ports() const;
    // Opening a port of this name fails (the port exists but cannot open).
    void setFailingPort(const std::string& name);

    // Delivers raw bytes to the backend's open port from the calling thread,
    // through the binding's real parse and dispatch path. False (and nothing
    // delivered) when no port is open.
    bool deliver(const std::vector<unsigned char>& bytes, double deltaSeconds = 0.0);

    // What the binding asked of the system.
    std::string openPortName() const;  // empty when none is open
    bool isOpen() const;
    int openCalls() const;
    int closeCalls() const;
    bool ignoreSysex() const;
    bool ignoreTiming() const;
    bool ignoreSense() const;

    // A backend of this system, and a factory that hands them out.
    static std::unique_ptr<MidiInBackend> makeBackend(const std::shared_ptr<FakeMidiSystem>& system);
    static BackendFactory factory(const std::shared_ptr<FakeMidiSystem>& system);

private:
    friend class FakeMidiBackend;
    mutable std::mutex mutex_;           // guards the fields below
    std::mutex deliveryMutex_;           // held for a whole delivery; close waits on it
    std::vector<std::string> ports_;
    std::vector<std::string> failing_;
    RawCallback callback_;
    std::string openName_;
    bool open_ = false;
    int openCalls_ = 0, closeCalls_ = 0;
    bool ignoreSysex_ = true, ignoreTiming_ = true, ignoreSense_ = true;
};

}  // namespace kit::midi
