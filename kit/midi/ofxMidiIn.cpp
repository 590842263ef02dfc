/*
 * Implements ofxMidiIn over a MidiInBackend. The constructor makes receive the backend's callback.
 * On the input thread, receive parses each message, drops unreadable and ignored kinds, then under
 * dispatchMutex_ stamps the port identity and calls each listener. Opening and closing go through
 * the backend first and only then update the port number and name under the lock. closePort never
 * holds that lock while the backend closes.
 */
#include <algorithm>
#include <string>

#include "kit/core/log.h"
#include "kit/midi/ofxMidi.h"

namespace {
constexpr const char* kModule = "ofxMidiIn";
}

ofxMidiIn::ofxMidiIn(const std::string& clientName) : ofxMidiIn(clientName, kit::midi::makeBackend(clientName)) {}

ofxMidiIn::ofxMidiIn(const std::string& clientName, std::unique_ptr<kit::midi::MidiInBackend> backend)
    : clientName_(clientName), backend_(std::move(backend)) {
    // Replacing a null backend lets every method dereference backend_ without a check.
    if (!backend_) backend_ = std::make_unique<kit::midi::NullMidiBackend>();
    // Brings the system's filter in line with the members' defaults, which drop all three kinds.
    backend_->ignoreTypes(true, true, true);
    backend_->setCallback(
        [this](double deltaSeconds, const unsigned char* bytes, std::size_t size) { receive(deltaSeconds, bytes, size); });
}

ofxMidiIn::~ofxMidiIn() {
    // Closing waits for the input thread, so no delivery can reach a listener
    // (or this object) once the members start to go.
    closePort();
    {
        std::lock_guard<std::mutex> lock(dispatchMutex_);
        listeners_.clear();
    }
    backend_.reset();
}

void ofxMidiIn::listInPorts() {
    const int count = getNumInPorts();
    kit::log(OF_LOG_NOTICE, kModule, std::to_string(count) + " ports available");
    for (int i = 0; i < count; ++i)
        kit::log(OF_LOG_NOTICE, kModule, std::to_string(i) + ": " + getInPortName(static_cast<unsigned int>(i)));
}

std::vector<std::string> ofxMidiIn::getInPortList() {
    std::vector<std::string> names;
    const int count = getNumInPorts();
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) names.push_back(getInPortName(static_cast<unsigned int>(i)));
    return names;
}

int ofxMidiIn::getNumInPorts() {
    const unsigned int count = backend_->portCount();
    // Counts above INT_MAX are clamped to INT_MAX.
    return count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(count);
}

std::string ofxMidiIn::getInPortName(unsigned int portNumber) {
    // Never ask the system about a port it has not reported.
    if (portNumber >= backend_->portCount()) return {};
    return backend_->portName(portNumber);
}

bool ofxMidiIn::openPort(const std::string& deviceName) {
    const int count = getNumInPorts();
    for (int i = 0; i < count; ++i) {
        // The first match wins, so with two ports of the same name the lower number opens.
        if (getInPortName(static_cast<unsigned int>(i)) == deviceName) return openPort(static_cast<unsigned int>(i));
    }
    kit::log(OF_LOG_ERROR, kModule, "port \"" + deviceName + "\" is not available");
    return false;
}

bool ofxMidiIn::openPort(unsigned int portNumber) {
    if (portNumber >= backend_->portCount()) {
        kit::log(OF_LOG_ERROR, kModule, "port " + std::to_string(portNumber) + " is not available");
        return false;
    }
    // The name is read before closing so that both the failure log and the stored identity have
    // it.
    const std::string name = backend_->portName(portNumber);
    // Closing first resets portNum_ to -1, so after a failed open getPort reports no port.
    closePort();
    if (!backend_->openPort(portNumber, clientName_)) {
        kit::log(OF_LOG_ERROR, kModule, "couldn't open port " + std::to_string(portNumber) + " \"" + name + "\"");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(dispatchMutex_);
        portNum_ = static_cast<int>(portNumber);
        portName_ = name;
    }
    // Re-arms the one warning about broken messages for the newly opened port.
    reportedIncomplete_ = false;
    kit::log(OF_LOG_VERBOSE, kModule, "opened port " + std::to_string(portNumber) + " \"" + name + "\"");
    return true;
}

void ofxMidiIn::closePort() {
    // Not under dispatchMutex_: closing joins the input thread, which may be
    // waiting for that lock inside a delivery.
    const bool wasOpen = backend_->isPortOpen();
    backend_->closePort();
    std::string name;
    {
        std::lock_guard<std::mutex> lock(dispatchMutex_);
        // The swap empties portName_ and keeps the old name for the log.
        name.swap(portName_);
        portNum_ = -1;
    }
    if (wasOpen) kit::log(OF_LOG_VERBOSE, kModule, "closed port \"" + name + "\"");
}

bool ofxMidiIn::isOpen() const { return backend_->isPortOpen(); }

int ofxMidiIn::getPort() const {
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    return portNum_;
}

std::string ofxMidiIn::getName() const {
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    return portName_;
}

std::string ofxMidiIn::getApiName() const { return backend_->apiName(); }

void ofxMidiIn::ignoreTypes(bool midiSysex, bool midiTiming, bool midiSense) {
    ignoreSysex_ = midiSysex;
    ignoreTiming_ = midiTiming;
    ignoreSense_ = midiSense;
    // Stored here as well because receive filters again, whatever the backend does.
    backend_->ignoreTypes(midiSysex, midiTiming, midiSense);
}

void ofxMidiIn::addListener(ofxMidiListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void ofxMidiIn::removeListener(ofxMidiListener* listener) {
    // Taking the dispatch lock waits for a delivery in progress.
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

bool ofxMidiIn::hasListeners() const {
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    return !listeners_.empty();
}

void ofxMidiIn::setVerbose(bool verbose) { verbose_ = verbose; }

// MIDI input thread. A device that keeps sending broken messages must not
// flood the console: one warning per opened port.
void ofxMidiIn::reportIncomplete(const unsigned char* bytes, std::size_t size) {
    const std::string text = "ignored " + ofxMidiMessage::describeUnreadable(bytes, size);
    // Only the first broken message since the last open finds the flag false. Example: three
    // broken messages give one warning and two verbose lines.
    const bool firstOnThisPort = !reportedIncomplete_.exchange(true);
    kit::log(firstOnThisPort ? OF_LOG_WARNING : OF_LOG_VERBOSE, kModule, text);
}

// MIDI input thread.
void ofxMidiIn::receive(double deltaSeconds, const unsigned char* bytes, std::size_t size) {
    ofxMidiMessage message;
    message.parse(bytes, size);
    message.deltatime = deltaSeconds;

    if (message.status == MIDI_UNKNOWN) {
        reportIncomplete(bytes, size);
        return;
    }
    // The system filters too; this keeps the promise whatever the backend does.
    const unsigned int s = static_cast<unsigned int>(message.status);
    // Timing covers both clock (0xF8) and time code (0xF1).
    if ((s == MIDI_SYSEX && ignoreSysex_) || ((s == MIDI_TIME_CLOCK || s == MIDI_TIME_CODE) && ignoreTiming_) ||
        (s == MIDI_ACTIVE_SENSING && ignoreSense_))
        return;

    // The lock is held while listeners run, which is what makes removeListener wait. A listener
    // must not call addListener, removeListener, hasListeners, getPort or getName on this object,
    // since the mutex is not recursive.
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    message.portNum = portNum_;
    message.portName = portName_;
    // The log level is checked before toString so the text is built only when it will be printed.
    if (verbose_ && kit::logLevel() <= OF_LOG_VERBOSE)
        kit::log(OF_LOG_VERBOSE, kModule, message.toString());
    // Listeners get the same object by non-const reference, so each one sees any changes an
    // earlier listener made.
    for (ofxMidiListener* listener : listeners_) listener->newMidiMessage(message);
}
