/*
 * Chooses the MIDI input backend each ofxMidiIn gets, and implements the scripted fake.
 * makeBackend reads the process-wide factory under a mutex and calls it outside the lock. A
 * factory that returns null gives the null backend. No factory at all gives makeSystemBackend,
 * which falls back to the null backend when RtMidi cannot start. FakeMidiBackend records every
 * request in a shared FakeMidiSystem. Every call that changes the port or the callback, and every
 * delivery, takes deliveryMutex_ before mutex_, so closing or destroying a backend waits for a
 * delivery in progress.
 */
#include "kit/midi/MidiBackend.h"

#include <algorithm>
#include <exception>

#include "kit/core/log.h"

namespace kit::midi {

namespace {
std::mutex g_factoryMutex;
BackendFactory g_factory;  // guarded by g_factoryMutex; empty = the system's
}  // namespace

// Any exception from RtMidi, std or not, is caught and logged as a notice rather than an error, so
// the caller always gets a usable, non-null backend.
std::unique_ptr<MidiInBackend> makeSystemBackend(const std::string& clientName) {
    try {
        return makeRtMidiBackend(clientName);
    } catch (const std::exception& e) {
        kit::log(OF_LOG_NOTICE, "ofxMidiIn",
                 std::string("no MIDI system (") + e.what() + "), running without MIDI input");
    } catch (...) {
        kit::log(OF_LOG_NOTICE, "ofxMidiIn", "no MIDI system, running without MIDI input");
    }
    return std::make_unique<NullMidiBackend>();
}

void setBackendFactory(BackendFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

// The factory is copied under the lock and called after it is released. A concurrent
// setBackendFactory then cannot swap it mid-call, and a factory that itself calls
// setBackendFactory does not block on the non-recursive mutex.
std::unique_ptr<MidiInBackend> makeBackend(const std::string& clientName) {
    BackendFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    if (factory) {
        // A factory that returns null still yields a working object, so makeBackend never returns
        // null.
        if (auto backend = factory(clientName)) return backend;
        return std::make_unique<NullMidiBackend>();
    }
    return makeSystemBackend(clientName);
}

// ---- the fake ---------------------------------------------------------------

class FakeMidiBackend : public MidiInBackend {
public:
    explicit FakeMidiBackend(std::shared_ptr<FakeMidiSystem> system) : system_(std::move(system)) {}
    // Waits for a delivery in progress, then drops the callback so later deliver calls return
    // false. Destruction closes the port without counting a close.
    ~FakeMidiBackend() override {
        std::lock_guard<std::mutex> delivery(system_->deliveryMutex_);
        std::lock_guard<std::mutex> lock(system_->mutex_);
        system_->callback_ = nullptr;
        system_->open_ = false;
        system_->openName_.clear();
    }

    std::string apiName() const override { return "fake"; }
    unsigned int portCount() override {
        std::lock_guard<std::mutex> lock(system_->mutex_);
        return static_cast<unsigned int>(system_->ports_.size());
    }
    std::string portName(unsigned int port) override {
        std::lock_guard<std::mutex> lock(system_->mutex_);
        return port < system_->ports_.size() ? system_->ports_[port] : std::string();
    }
    // Every call is counted, including failing ones, and the previous state is cleared first, so a
    // failed open leaves nothing open. Example: ports {"A","B"} with "B" failing; openPort(1)
    // gives openCalls 1, isOpen false and a false return.
    bool openPort(unsigned int port, const std::string&) override {
        std::lock_guard<std::mutex> delivery(system_->deliveryMutex_);
        std::lock_guard<std::mutex> lock(system_->mutex_);
        ++system_->openCalls_;
        system_->open_ = false;
        system_->openName_.clear();
        if (port >= system_->ports_.size()) return false;
        const std::string& name = system_->ports_[port];
        if (std::find(system_->failing_.begin(), system_->failing_.end(), name) != system_->failing_.end()) return false;
        system_->open_ = true;
        system_->openName_ = name;
        return true;
    }
    void closePort() override {
        std::lock_guard<std::mutex> delivery(system_->deliveryMutex_);
        std::lock_guard<std::mutex> lock(system_->mutex_);
        // A close is counted only when a port was open, so two closes in a row count 1.
        if (system_->open_) ++system_->closeCalls_;
        system_->open_ = false;
        system_->openName_.clear();
    }
    bool isPortOpen() const override {
        std::lock_guard<std::mutex> lock(system_->mutex_);
        return system_->open_;
    }
    void ignoreTypes(bool sysex, bool timing, bool sense) override {
        std::lock_guard<std::mutex> lock(system_->mutex_);
        system_->ignoreSysex_ = sysex;
        system_->ignoreTiming_ = timing;
        system_->ignoreSense_ = sense;
    }
    // Holding deliveryMutex_ keeps the callback from being replaced while deliver is running it
    // through a pointer.
    void setCallback(RawCallback callback) override {
        std::lock_guard<std::mutex> delivery(system_->deliveryMutex_);
        std::lock_guard<std::mutex> lock(system_->mutex_);
        system_->callback_ = std::move(callback);
    }

private:
    std::shared_ptr<FakeMidiSystem> system_;
};

void FakeMidiSystem::setPorts(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(mutex_);
    ports_ = std::move(names);
}
std::vector<std::string> FakeMidiSystem::ports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ports_;
}
void FakeMidiSystem::setFailingPort(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Names may repeat; openPort only checks whether a name is present.
    failing_.push_back(name);
}

bool FakeMidiSystem::deliver(const std::vector<unsigned char>& bytes, double deltaSeconds) {
    // One delivery at a time, like a system's single input thread; closing a
    // port waits for it.
    std::lock_guard<std::mutex> delivery(deliveryMutex_);
    // The callback runs with mutex_ released, so it may call this system's accessors. It runs with
    // deliveryMutex_ still held, so it must not open, close or set the callback of a backend of
    // this system on the same thread.
    RawCallback* callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || !callback_) return false;
        callback = &callback_;  // stable while deliveryMutex_ is held
    }
    (*callback)(deltaSeconds, bytes.data(), bytes.size());
    return true;
}

std::string FakeMidiSystem::openPortName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openName_;
}
bool FakeMidiSystem::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}
int FakeMidiSystem::openCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openCalls_;
}
int FakeMidiSystem::closeCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closeCalls_;
}
bool FakeMidiSystem::ignoreSysex() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignoreSysex_;
}
bool FakeMidiSystem::ignoreTiming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignoreTiming_;
}
bool FakeMidiSystem::ignoreSense() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignoreSense_;
}

std::unique_ptr<MidiInBackend> FakeMidiSystem::makeBackend(const std::shared_ptr<FakeMidiSystem>& system) {
    return std::make_unique<FakeMidiBackend>(system);
}

BackendFactory FakeMidiSystem::factory(const std::shared_ptr<FakeMidiSystem>& system) {
    // The lambda holds the shared_ptr by value, so the system lives as long as the factory or any
    // backend made from it. The client name is ignored.
    return [system](const std::string&) { return makeBackend(system); };
}

}  // namespace kit::midi
