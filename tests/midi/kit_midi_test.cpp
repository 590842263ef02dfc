// The kit's MIDI input binding: message records, ports by name, listeners and
// type filtering, driven through the fake MIDI system.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/core/log.h"
#include "kit/midi/ofxMidi.h"

namespace {

using Bytes = std::vector<unsigned char>;
using kit::midi::FakeMidiSystem;

// Expected fields after parsing one byte sequence. Fields the message type does not use are
// expected to be 0.
struct ParseCase {
    const char* name;
    Bytes bytes;
    MidiStatus status;
    int channel, pitch, velocity, control, value;
};

TEST(MidiMessage, ParsesEveryLengthWithoutReadingPastTheEnd) {
    // A 300-byte system-exclusive message, longer than any channel message, with 0x11 as every
    // data byte.
    Bytes longSysex(300, 0x11);
    longSysex.front() = 0xF0;
    longSysex.back() = 0xF7;
    // Channel is the low nibble plus one: 0xB9 gives 10, 0x85 gives 6. Pitch bend and song
    // position combine lsb + msb·128, so 0x7F,0x7F gives 16383 and 0x01,0x02 gives 257. Real-time
    // bytes (0xF8, 0xFE, 0xFF) are skipped wherever they sit but never count as data. Any other
    // status byte in a data position makes the message unknown, and bytes past the needed length
    // are ignored.
    const std::vector<ParseCase> cases = {
        {"empty", {}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"clock", {0xF8}, MIDI_TIME_CLOCK, 0, 0, 0, 0, 0},
        {"active sensing", {0xFE}, MIDI_ACTIVE_SENSING, 0, 0, 0, 0, 0},
        {"control change ch1", {0xB0, 16, 0}, MIDI_CONTROL_CHANGE, 1, 0, 0, 16, 0},
        {"control change ch10", {0xB9, 127, 127}, MIDI_CONTROL_CHANGE, 10, 0, 0, 127, 127},
        {"control change cut short", {0xB3, 20}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"control change status only", {0xBF}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"note on cut short", {0x90, 60}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"program change status only", {0xC0}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"control change with a byte too many", {0xB0, 16, 5, 9}, MIDI_CONTROL_CHANGE, 1, 0, 0, 16, 5},
        {"note on", {0x90, 60, 100}, MIDI_NOTE_ON, 1, 60, 100, 0, 0},
        {"note off", {0x85, 61, 0}, MIDI_NOTE_OFF, 6, 61, 0, 0, 0},
        {"program change (two bytes)", {0xC2, 5}, MIDI_PROGRAM_CHANGE, 3, 0, 0, 0, 5},
        {"channel pressure (two bytes)", {0xD0, 77}, MIDI_AFTERTOUCH, 1, 0, 0, 0, 77},
        {"pitch bend", {0xE0, 0x7F, 0x7F}, MIDI_PITCH_BEND, 1, 0, 0, 0, 16383},
        {"pitch bend cut short", {0xE0, 0x01}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"song select", {0xF3, 9}, MIDI_SONG_SELECT, 0, 0, 0, 0, 9},
        {"song select status only", {0xF3}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"song position", {0xF2, 0x00, 0x01}, MIDI_SONG_POS_POINTER, 0, 0, 0, 0, 128},
        {"song position cut short", {0xF2, 0x05}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"tune request", {0xF6}, MIDI_TUNE_REQUEST, 0, 0, 0, 0, 0},
        {"sysex start only", {0xF0}, MIDI_SYSEX, 0, 0, 0, 0, 0},
        {"long sysex", longSysex, MIDI_SYSEX, 0, 0, 0, 0, 0},
        {"data byte first", {0x10, 0x20, 0x30}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"status byte in a data position", {0xB0, 0x90, 0xFF}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"status byte as the second data byte", {0x93, 60, 0x80}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"clock inside a control change", {0xB0, 0xF8, 16, 64}, MIDI_CONTROL_CHANGE, 1, 0, 0, 16, 64},
        {"clock before a note on", {0xF8, 0x91, 60, 100}, MIDI_NOTE_ON, 2, 60, 100, 0, 0},
        {"active sensing inside a pitch bend", {0xE0, 0x01, 0xFE, 0x02}, MIDI_PITCH_BEND, 1, 0, 0, 0, 257},
        {"reset inside a program change", {0xC4, 0xFF, 9}, MIDI_PROGRAM_CHANGE, 5, 0, 0, 0, 9},
        {"clock inside a song position", {0xF2, 0x05, 0xF8, 0x01}, MIDI_SONG_POS_POINTER, 0, 0, 0, 0, 133},
        {"clock does not complete a control change", {0xB0, 16, 0xF8}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
        {"real-time bytes only", {0xFE, 0xF8}, MIDI_ACTIVE_SENSING, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly sized heap copy: a read past the end shows under the sanitizers.
        auto* raw = c.bytes.empty() ? nullptr : new unsigned char[c.bytes.size()];
        std::copy(c.bytes.begin(), c.bytes.end(), raw);
        ofxMidiMessage m;
        m.control = m.value = m.pitch = 99;  // a reparse clears the old fields
        m.parse(raw, c.bytes.size());
        delete[] raw;
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.pitch, c.pitch);
        EXPECT_EQ(m.velocity, c.velocity);
        EXPECT_EQ(m.control, c.control);
        EXPECT_EQ(m.value, c.value);
        // The raw bytes are kept whole, including skipped real-time bytes and extras, even when
        // the status is unknown.
        EXPECT_EQ(m.bytes, c.bytes);
        EXPECT_FALSE(m.toString().empty());
    }
    // The vector constructor parses the same way: 0xB1 is control change on channel 2.
    ofxMidiMessage fromVector(Bytes{0xB1, 21, 64});
    EXPECT_EQ(fromVector.status, MIDI_CONTROL_CHANGE);
    EXPECT_EQ(fromVector.channel, 2);
    EXPECT_EQ(fromVector.value, 64);
}

// Records each delivered message under a mutex. The optional delay keeps a delivery in progress
// for the removal test. count is atomic so the test thread can read it without the lock.
class Recorder : public ofxMidiListener {
public:
    void newMidiMessage(ofxMidiMessage& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(message);
        // The sleep comes after the message is stored and before count rises. While a delivery is
        // held, count lags received.
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        ++count;
    }
    std::mutex mutex;
    std::vector<ofxMidiMessage> received;
    std::atomic<int> count{0};
    std::chrono::milliseconds delay{0};
};

class MidiInFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeMidiSystem> system = std::make_shared<FakeMidiSystem>();
    // Declared after system, so the shared fake already exists when this initializer hands it to
    // the backend.
    ofxMidiIn in{"test client", FakeMidiSystem::makeBackend(system)};
};

TEST_F(MidiInFixture, ListsPortsAndOpensByExactName) {
    // The third port has an empty name, and it still counts and lists.
    system->setPorts({"Knobs", "Knobs 2", ""});
    EXPECT_EQ(in.getNumInPorts(), 3);
    EXPECT_EQ(in.getInPortList(), (std::vector<std::string>{"Knobs", "Knobs 2", ""}));
    EXPECT_EQ(in.getInPortName(7), "");  // never asked of the system

    EXPECT_FALSE(in.isOpen());
    // The port number is the name's position in the list, here 1.
    EXPECT_TRUE(in.openPort("Knobs 2"));
    EXPECT_EQ(system->openPortName(), "Knobs 2");
    EXPECT_EQ(in.getPort(), 1);
    EXPECT_EQ(in.getName(), "Knobs 2");

    // A prefix or a different case is not the name.
    kit::ConsoleCapture capture;
    EXPECT_FALSE(in.openPort("knobs"));
    EXPECT_TRUE(capture.contains("\"knobs\" is not available"));
    EXPECT_EQ(system->openPortName(), "Knobs 2");  // the open port stays

    EXPECT_TRUE(in.openPort("Knobs"));  // closes the open one first
    // The failed open of "knobs" closed nothing. Only the switch to "Knobs" counts as a close.
    EXPECT_EQ(system->closeCalls(), 1);
    EXPECT_EQ(system->openPortName(), "Knobs");

    system->setFailingPort("Knobs 2");
    EXPECT_FALSE(in.openPort("Knobs 2"));
    EXPECT_FALSE(in.isOpen());
    // A failed open leaves nothing open and the port number at -1.
    EXPECT_EQ(in.getPort(), -1);

    in.closePort();  // nothing open: harmless
    in.closePort();
    // The count ends at 2. Across the failed open and both closePort calls at most one more close
    // reached the system, so a second close with nothing open adds none.
    EXPECT_EQ(system->closeCalls(), 2);
}

// The report gives the count, then one "index: name" line per port.
TEST_F(MidiInFixture, ListInPortsReportsCountAndNames) {
    system->setPorts({"A", "B"});
    kit::ConsoleCapture capture;
    in.listInPorts();
    EXPECT_TRUE(capture.contains("2 ports available"));
    EXPECT_TRUE(capture.contains("0: A"));
    EXPECT_TRUE(capture.contains("1: B"));
}

TEST_F(MidiInFixture, ListenerAddedTwiceReceivesOnce) {
    system->setPorts({"A"});
    Recorder r;
    // The duplicate and the null listener are ignored: one delivery produces exactly one record.
    in.addListener(&r);
    in.addListener(&r);
    in.addListener(nullptr);
    ASSERT_TRUE(in.openPort("A"));
    EXPECT_TRUE(system->deliver({0xB0, 16, 5}));
    EXPECT_EQ(r.count, 1);
    ASSERT_EQ(r.received.size(), 1u);
    // Each message is stamped with the name and number of the port it came in on.
    EXPECT_EQ(r.received[0].portName, "A");
    EXPECT_EQ(r.received[0].portNum, 0);
    in.removeListener(&r);
    EXPECT_FALSE(in.hasListeners());
    system->deliver({0xB0, 16, 5});
    EXPECT_EQ(r.count, 1);
}

// deliver reports false when no port is open, both before opening and after closing, and the
// listener gets nothing.
TEST_F(MidiInFixture, NothingArrivesWithoutAnOpenPort) {
    system->setPorts({"A"});
    Recorder r;
    in.addListener(&r);
    EXPECT_FALSE(system->deliver({0xB0, 16, 5}));
    ASSERT_TRUE(in.openPort("A"));
    in.closePort();
    EXPECT_FALSE(system->deliver({0xB0, 16, 5}));
    EXPECT_EQ(r.count, 0);
}

TEST_F(MidiInFixture, IgnoredTypesAreDroppedUntilLetThrough) {
    system->setPorts({"A"});
    Recorder r;
    in.addListener(&r);
    ASSERT_TRUE(in.openPort("A"));
    // Sysex, a clock, a quarter frame and active sensing, all dropped by default. Only the
    // following note on arrives, so count is 1.
    const std::vector<Bytes> filtered = {{0xF0, 1, 2, 0xF7}, {0xF8}, {0xF1, 3}, {0xFE}};
    for (const auto& b : filtered) system->deliver(b);
    system->deliver({0x90, 60, 1});
    EXPECT_EQ(r.count, 1);

    // With every filter off, the backend's three flags are cleared and all four filtered messages
    // arrive: 1 + 4 = 5.
    in.ignoreTypes(false, false, false);
    EXPECT_FALSE(system->ignoreSysex());
    EXPECT_FALSE(system->ignoreTiming());
    EXPECT_FALSE(system->ignoreSense());
    for (const auto& b : filtered) system->deliver(b);
    EXPECT_EQ(r.count, 5);
}

// A message shorter than its status needs reaches no listener; the first one
// on an opened port is reported, later ones only at the verbose level.
TEST_F(MidiInFixture, IncompleteMessagesAreNotDelivered) {
    system->setPorts({"A"});
    ASSERT_TRUE(in.openPort("A"));
    Recorder r;
    in.addListener(&r);
    kit::ConsoleCapture capture;
    // Each deliver returns true because the port is open, yet none of these reaches the listener.
    // The empty message and the data-only message are refused without being reported.
    for (const Bytes& bytes : {Bytes{0xB3, 20}, Bytes{0xB0}, Bytes{0x90, 60}, Bytes{}, Bytes{0x10, 0x20}})
        EXPECT_TRUE(system->deliver(bytes));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("ignored a Control Change cut short (2 of 3 bytes)"));

    EXPECT_TRUE(system->deliver({0xB3, 20, 7}));
    EXPECT_EQ(r.count, 1);

    // Opening the port again reports the next one again.
    ASSERT_TRUE(in.openPort("A"));
    EXPECT_TRUE(system->deliver({0xF2, 1}));
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(capture.contains("ignored a Song Pos cut short (2 of 3 bytes)"));
    // r is a local destroyed before the fixture's input, so it is removed from the input first.
    in.removeListener(&r);
}

// A status byte where data belongs is another message's start: the message
// is refused, reported like one cut short, and reaches no listener.
TEST_F(MidiInFixture, StatusByteInADataPositionIsRefusedAndReported) {
    system->setPorts({"A"});
    ASSERT_TRUE(in.openPort("A"));
    Recorder r;
    in.addListener(&r);
    kit::ConsoleCapture capture;
    // Both sequences put 0x90 where data belongs; the first gets there after a skipped clock. Only
    // the first refusal on this open port is reported.
    EXPECT_TRUE(system->deliver({0xB0, 0xF8, 16, 0x90}));
    EXPECT_TRUE(system->deliver({0xB0, 0x90, 16}));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(capture.lines().size(), 1u) << capture.text();
    EXPECT_TRUE(capture.contains("ignored a Control Change with the status byte 0x90 in a data position")) << capture.text();
    // The clocks are skipped and 16, 64 complete the control change, so it is delivered.
    EXPECT_TRUE(system->deliver({0xB0, 0xF8, 16, 0xF8, 64}));
    EXPECT_EQ(r.count, 1);
    in.removeListener(&r);
}

TEST_F(MidiInFixture, RemovingAListenerWaitsForItsDelivery) {
    system->setPorts({"A"});
    Recorder r;
    // Holds the listener for 100 ms so the removal can overlap a delivery in progress.
    r.delay = std::chrono::milliseconds(100);
    in.addListener(&r);
    ASSERT_TRUE(in.openPort("A"));
    std::atomic<bool> started{false};
    std::thread sender([&] {
        started = true;
        system->deliver({0xB0, 17, 1});
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    in.removeListener(&r);
    // Whether the delivery began before or after the removal, it is complete
    // when removeListener returns: nothing is half-way inside the listener.
    const int after = r.count;
    sender.join();
    EXPECT_EQ(r.count, after);
}

TEST_F(MidiInFixture, VerboseReportsOnlyAtTheVerboseLevel) {
    system->setPorts({"A"});
    ASSERT_TRUE(in.openPort("A"));
    // setVerbose alone prints nothing; the report also needs the global log level at verbose.
    in.setVerbose(true);
    {
        kit::ConsoleCapture capture;
        system->deliver({0xB0, 16, 5});
        EXPECT_FALSE(capture.contains("Control Change"));  // verbose is off by default
    }
    // The global level is saved and restored so later tests see the level they started with.
    const ofLogLevel before = kit::logLevel();
    kit::setLogLevel(OF_LOG_VERBOSE);
    {
        kit::ConsoleCapture capture;
        system->deliver({0xB0, 16, 5});
        EXPECT_TRUE(capture.contains("Control Change channel 1 control 16 value 5"));
    }
    kit::setLogLevel(before);
}

TEST(MidiIn, BackendFactoryAndNullBackend) {
    auto system = std::make_shared<FakeMidiSystem>();
    system->setPorts({"X"});
    {
        kit::midi::ScopedBackendFactory factory(FakeMidiSystem::factory(system));
        // A default-constructed input takes its backend from the factory installed for this scope,
        // and a default client name.
        ofxMidiIn in;
        EXPECT_EQ(in.getApiName(), "fake");
        EXPECT_EQ(in.getClientName(), "ofxMidiIn Client");
        EXPECT_EQ(in.getNumInPorts(), 1);
    }
    // The null backend lists no ports and refuses every open; closing it is harmless.
    ofxMidiIn none("c", std::make_unique<kit::midi::NullMidiBackend>());
    EXPECT_EQ(none.getNumInPorts(), 0);
    EXPECT_EQ(none.getInPortName(0), "");
    EXPECT_FALSE(none.openPort("X"));
    EXPECT_FALSE(none.isOpen());
    none.closePort();
}

// Destroying the input closes its port. The later deliver fails, and the count stays at the one
// earlier delivery.
TEST(MidiIn, DestroyingTheInputStopsDeliveries) {
    auto system = std::make_shared<FakeMidiSystem>();
    system->setPorts({"A"});
    Recorder r;
    {
        ofxMidiIn in("c", FakeMidiSystem::makeBackend(system));
        in.addListener(&r);
        ASSERT_TRUE(in.openPort("A"));
        EXPECT_TRUE(system->deliver({0xB0, 16, 5}));
    }
    EXPECT_FALSE(system->isOpen());
    EXPECT_FALSE(system->deliver({0xB0, 16, 5}));
    EXPECT_EQ(r.count, 1);
}

}  // namespace
