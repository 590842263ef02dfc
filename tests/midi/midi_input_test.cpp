// GuiApp's MIDI input: control-change mapping into midiCC, the retained
// message list, ports by name, and running with no MIDI system at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "MidiTestSupport.h"
#include "kit/core/app.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"

namespace {

using miditest::cc;

// The knob's value for a controller value, as the frame's pass stores it.
float knob(int value) { return (static_cast<float>(value) - 63.5f) / 63.5f; }

class MidiInput : public ::testing::Test {
protected:
    void SetUp() override {
        fake.system->setPorts({"Knobs"});
        app().openMidiPort("Knobs");
        ASSERT_TRUE(fake.system->isOpen());
    }
    GuiApp& app() { return *fake.app; }
    void send(const std::vector<unsigned char>& bytes) { ASSERT_TRUE(fake.system->deliver(bytes)); }
    miditest::FakeMidiApp fake;
};

struct MappingCase {
    const char* name;
    std::vector<unsigned char> bytes;
    int entry;  // -1: no entry changes
    float expected;
};

TEST_F(MidiInput, ControlChangeMapping) {
    const std::vector<MappingCase> cases = {
        {"cc16 value 0 channel 10", cc(16, 0, 10), 0, -1.0f},
        {"cc23 value 127", cc(23, 127), 7, 1.0f},
        {"cc120 value 62", cc(120, 62), 8, -0.023622047f},
        {"cc127 value 127 channel 1", cc(127, 127, 1), 15, 1.0f},
        {"cc123 (all notes off) value 0", cc(123, 0), 11, -1.0f},
        {"cc17 value 63", cc(17, 63), 1, -0.007874016f},
        {"cc18 value 64 channel 16", cc(18, 64, 16), 2, 0.007874016f},
        {"cc15", cc(15, 0), -1, 0},
        {"cc24", cc(24, 0), -1, 0},
        {"cc119", cc(119, 0), -1, 0},
        {"cc0", cc(0, 0), -1, 0},
        {"note on with pitch 16", {0x90, 16, 0}, -1, 0},
        {"poly pressure on 16", {0xA0, 16, 0}, -1, 0},
        {"pitch bend", {0xE0, 16, 0}, -1, 0},
        {"program change", {0xC0, 16}, -1, 0},
        {"clock", {0xF8}, -1, 0},
        {"sysex", {0xF0, 0xB0, 16, 0, 0xF7}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from a value no mapping produces, to see every write.
        for (float& v : midiCC) v = 0.5f;
        {
            std::lock_guard<std::mutex> lock(app().midiMessagesMutex);
            app().midiMessages.clear();
        }
        send(c.bytes);
        app().update();
        for (int k = 0; k < 16; ++k) {
            if (k == c.entry)
                EXPECT_EQ(midiCC[k], c.expected) << "entry " << k;
            else
                EXPECT_EQ(midiCC[k], 0.5f) << "entry " << k;
        }
    }
}

TEST_F(MidiInput, ValueTableIsExact) {
    const std::pair<int, float> table[] = {
        {0, -1.0f}, {62, -0.023622047f}, {63, -0.007874016f}, {64, 0.007874016f}, {127, 1.0f}, {100, 0.5748032f}};
    for (const auto& [value, expected] : table) {
        send(cc(20, value));
        app().update();
        EXPECT_EQ(midiCC[4], expected) << value;
        EXPECT_EQ(midiCC[4], (static_cast<float>(value) - 63.5f) / 63.5f);
    }
}

TEST_F(MidiInput, LaterMessageForTheSameControllerWins) {
    send(cc(20, 0, 1));
    send(cc(20, 127, 2));  // channels are not told apart
    send(cc(17, 10));
    send(cc(17, 100));
    app().update();
    EXPECT_EQ(midiCC[4], 1.0f);
    EXPECT_EQ(midiCC[1], 0.5748032f);
    // Retained messages are applied again every frame, still in order.
    app().update();
    EXPECT_EQ(midiCC[1], 0.5748032f);
    EXPECT_EQ(app().midiMessages.size(), 4u);
}

TEST_F(MidiInput, ListKeepsTheTenNewestMessages) {
    send(cc(18, 0));
    for (int i = 0; i < 10; ++i) send({0xF8});  // a flood of clock messages
    app().update();
    // Pushed out before any frame saw it, yet the knob's value still arrives.
    EXPECT_EQ(midiCC[2], -1.0f);
    EXPECT_EQ(app().midiMessages.size(), 10u);
    for (const auto& m : app().midiMessages) EXPECT_EQ(m.status, MIDI_TIME_CLOCK);

    send(cc(19, 127));
    for (int i = 0; i < 9; ++i) send({0xF8});
    app().update();
    EXPECT_EQ(midiCC[3], 1.0f);  // among the last ten: applied
    EXPECT_EQ(app().midiMessages.size(), 10u);
    EXPECT_EQ(app().midiMessages.front().status, MIDI_CONTROL_CHANGE);

    for (int i = 0; i < 500; ++i) send({0xFE});
    EXPECT_EQ(app().midiMessages.size(), 10u);
    for (const auto& m : app().midiMessages) EXPECT_EQ(m.status, MIDI_ACTIVE_SENSING);
}

// A control change cut short must not read as value 0 and throw its knob to
// -1; it takes no place in the list either.
TEST_F(MidiInput, ControlChangeCutShortIsIgnored) {
    send(cc(16, 127));
    app().update();
    ASSERT_EQ(midiCC[0], 1.0f);
    kit::ConsoleCapture capture;
    send({0xB0, 16});
    send({0xB0});
    app().update();
    EXPECT_EQ(midiCC[0], 1.0f);
    EXPECT_EQ(app().midiMessages.size(), 1u);
    EXPECT_EQ(capture.lines().size(), 1u);
}

// Real-time bytes may stand between any two bytes of a stream: they are
// skipped where they stand, so a control change keeps its controller and
// value. Another status byte where data belongs refuses the whole message
// rather than moving its value onto another knob.
TEST_F(MidiInput, StrayStatusBytesNeverMoveAnotherKnob) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int entry;  // -1: no entry changes
        int value;
    };
    const std::vector<Case> cases = {
        {"clock before the status", {0xF8, 0xB0, 16, 100}, 0, 100},
        {"clock between status and controller", {0xB0, 0xF8, 16, 64}, 0, 64},
        {"clock between controller and value", {0xB0, 120, 0xF8, 5}, 8, 5},
        {"clock after the value", {0xB0, 120, 5, 0xF8}, 8, 5},
        {"clocks around every byte, channel 16", {0xF8, 0xBF, 0xF8, 0xF8, 127, 0xF8, 0, 0xF8}, 15, 0},
        {"active sensing inside", {0xB0, 0xFE, 121, 0xFE, 90}, 9, 90},
        {"start and stop inside", {0xB2, 0xFA, 23, 0xFC, 127}, 7, 127},
        {"note-on status as the controller", {0xB0, 0x90, 16}, -1, 0},
        {"note-on status as the value", {0xB0, 16, 0x90}, -1, 0},
        {"control-change status as the value, after a clock", {0xB0, 0xF8, 17, 0xB0, 5}, -1, 0},
        {"sysex end as the controller", {0xB0, 0xF7, 16, 5}, -1, 0},
        {"clock only", {0xF8}, -1, 0},
        {"real-time bytes only", {0xF8, 0xFE, 0xFA, 0xFF}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (float& v : midiCC) v = 0.5f;
        {
            std::lock_guard<std::mutex> lock(app().midiMessagesMutex);
            app().midiMessages.clear();
        }
        kit::ConsoleCapture capture;
        send(c.bytes);
        app().update();
        for (int k = 0; k < 16; ++k) {
            if (k == c.entry)
                EXPECT_EQ(midiCC[k], knob(c.value)) << "entry " << k;
            else
                EXPECT_EQ(midiCC[k], 0.5f) << "entry " << k;
        }
    }
}

// The list model as it stood before values were kept aside: the ten newest
// records, all applied again every frame, oldest first.
struct TenMessageModel {
    std::vector<std::vector<unsigned char>> list;
    float cc[16] = {};
    void receive(const std::vector<unsigned char>& bytes) {
        list.push_back(bytes);
        if (list.size() > 10) list.erase(list.begin());
    }
    void frame() {
        for (const auto& b : list) {
            if ((b[0] & 0xF0) != 0xB0) continue;
            const int c = b[1];
            const int entry = c >= 16 && c <= 23 ? c - 16 : c >= 120 && c <= 127 ? c - 120 + 8 : -1;
            if (entry >= 0) cc[entry] = (static_cast<float>(b[2]) - 63.5f) / 63.5f;
        }
    }
};

// A mixed stream: mapped and unmapped controllers, notes and clock.
std::vector<unsigned char> streamMessage(unsigned int r) {
    switch (r % 5) {
        case 0: return cc(16 + static_cast<int>(r / 5 % 8), static_cast<int>(r / 40 % 128));
        case 1: return cc(120 + static_cast<int>(r / 5 % 8), static_cast<int>(r / 40 % 128), 3);
        case 2: return cc(static_cast<int>(r / 5 % 128), 64);
        case 3: return {0xF8};
        default: return {0x90, static_cast<unsigned char>(r / 5 % 128), 100};
    }
}

TEST_F(MidiInput, UpToTenMessagesPerFrameBehaveAsTheListAlone) {
    TenMessageModel model;
    unsigned int r = 12345;
    for (int frame = 0; frame < 400; ++frame) {
        const int count = frame % 11;  // 0..10 messages in this frame
        for (int i = 0; i < count; ++i) {
            r = r * 1103515245u + 12345u;
            const auto bytes = streamMessage(r >> 8);
            send(bytes);
            model.receive(bytes);
        }
        app().update();
        model.frame();
        ASSERT_EQ(app().midiMessages.size(), model.list.size()) << "frame " << frame;
        for (std::size_t i = 0; i < model.list.size(); ++i)
            ASSERT_EQ(app().midiMessages[i].bytes, model.list[i]) << "frame " << frame << " record " << i;
        for (int k = 0; k < 16; ++k) ASSERT_EQ(midiCC[k], model.cc[k]) << "frame " << frame << " entry " << k;
    }
}

int controllerOf(int entry) { return entry < 8 ? 16 + entry : 120 + entry - 8; }

// A 1 kHz round-robin stream over the sixteen knobs at 60 frames a second:
// about seventeen messages between frames, and every frame still sees the
// newest value of every knob.
TEST_F(MidiInput, RoundRobinStreamAtOneKilohertzLosesNoKnob) {
    int last[16];
    for (int& v : last) v = -1;
    constexpr int kMessages = 2000, kRate = 1000, kFps = 60;
    for (int i = 0; i < kMessages; ++i) {
        const int entry = i % 16;
        last[entry] = (i * 37 + entry * 11) % 128;
        send(cc(controllerOf(entry), last[entry]));
        if ((i + 1) * kFps / kRate == i * kFps / kRate) continue;  // no frame boundary yet
        app().update();
        for (int k = 0; k < 16; ++k) {
            if (last[k] < 0) continue;  // not moved yet
            ASSERT_EQ(midiCC[k], knob(last[k])) << "message " << i << " entry " << k;
        }
    }
    app().update();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(midiCC[k], knob(last[k])) << "entry " << k;
}

// All sixteen knobs moved within one frame, in several orders and with other
// traffic between them: every parameter driven by a knob ends at the knob's
// final value.
TEST_F(MidiInput, SixteenKnobsMovedInOneFrameAllArrive) {
    struct Burst {
        const char* name;
        int rounds;        // each knob moved this many times
        bool reversed;     // knobs 15..0 rather than 0..15
        int clocksBetween; // clock messages after each control change
    };
    const Burst bursts[] = {
        {"sixteen knobs once", 1, false, 0},
        {"sixteen knobs once, last to first", 1, true, 0},
        {"sixteen knobs three times", 3, false, 0},
        {"sixteen knobs among clock", 2, true, 2},
    };
    ParameterGroup& group = app().fb1Geo1;
    for (const Burst& b : bursts) {
        SCOPED_TRACE(b.name);
        int last[16];
        for (int round = 0; round < b.rounds; ++round) {
            for (int n = 0; n < 16; ++n) {
                const int entry = b.reversed ? 15 - n : n;
                last[entry] = (entry * 8 + round * 29 + 3) % 128;
                send(cc(controllerOf(entry), last[entry]));
                for (int c = 0; c < b.clocksBetween; ++c) send({0xF8});
            }
        }
        app().update();
        for (bool& l : group.latch) l = true;  // every element already taken over
        app().applyMidiLatch(group.latch, group.values, true);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(midiCC[k], knob(last[k])) << "entry " << k;
            const float expected = last[k] == 63 || last[k] == 64 ? 0.0f : knob(last[k]);
            EXPECT_EQ(group.values[k], expected) << "element " << k;
        }
    }
}

TEST_F(MidiInput, OpeningTwiceStillDeliversOnce) {
    app().openMidiPort("Knobs");
    send(cc(16, 1));
    EXPECT_EQ(app().midiMessages.size(), 1u);
    // The port lets every type through.
    EXPECT_FALSE(fake.system->ignoreSysex());
    EXPECT_FALSE(fake.system->ignoreTiming());
    EXPECT_FALSE(fake.system->ignoreSense());
}

TEST_F(MidiInput, ExitStopsDeliveriesAndMidiCCKeepsItsValues) {
    send(cc(21, 127));
    app().update();
    app().exit();
    EXPECT_FALSE(fake.system->isOpen());
    EXPECT_FALSE(fake.system->deliver(cc(21, 0)));
    app().update();
    EXPECT_EQ(midiCC[5], 1.0f);
    app().exit();  // a second exit, and the destructor after it, are harmless
}

class MidiPorts : public ::testing::Test {
protected:
    miditest::FakeMidiApp fake;
    GuiApp& app() { return *fake.app; }
};

TEST_F(MidiPorts, IndexingWritesItsLinesAndAppends) {
    fake.system->setPorts({"Knobs", "Faders 2"});
    kit::ConsoleCapture capture;
    app().indexMidiDevices();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"B E G I N indexing Midi devices",
                                                          "adding Knobs to midiDeviceNameString",
                                                          "adding Faders 2 to midiDeviceNameString"}));
    app().indexMidiDevices();
    EXPECT_EQ(app().midiDeviceNameString, (std::vector<std::string>{"Knobs", "Faders 2", "Knobs", "Faders 2"}));
    EXPECT_EQ(app().midiDeviceCount, 2);

    // Fewer ports later: the count follows, the list is only appended to.
    fake.system->setPorts({});
    capture.clear();
    app().indexMidiDevices();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"B E G I N indexing Midi devices"}));
    EXPECT_EQ(app().midiDeviceCount, 0);
    EXPECT_EQ(app().midiDeviceNameString.size(), 4u);
}

TEST_F(MidiPorts, MissingNameKeepsTheOpenPort) {
    fake.system->setPorts({"A", "B"});
    app().openMidiPort("A");
    ASSERT_EQ(fake.system->openPortName(), "A");
    kit::ConsoleCapture capture;
    app().openMidiPort("default midi device name");
    EXPECT_EQ(fake.system->openPortName(), "A");
    EXPECT_TRUE(capture.contains("\"default midi device name\" is not available"));
    EXPECT_TRUE(fake.system->deliver(miditest::cc(16, 127)));
    app().update();
    EXPECT_EQ(midiCC[0], 1.0f);
}

TEST_F(MidiPorts, FailedOpenLeavesNoPort) {
    fake.system->setPorts({"A", "B"});
    fake.system->setFailingPort("B");
    app().openMidiPort("A");
    ASSERT_TRUE(fake.system->isOpen());
    app().openMidiPort("B");
    EXPECT_FALSE(fake.system->isOpen());
    EXPECT_FALSE(app().midiIn.isOpen());
    EXPECT_FALSE(fake.system->deliver(miditest::cc(16, 127)));
    // The listener stays registered: a later good open delivers again.
    app().openMidiPort("A");
    EXPECT_TRUE(fake.system->deliver(miditest::cc(16, 127)));
    EXPECT_EQ(app().midiMessages.size(), 1u);
}

TEST_F(MidiPorts, FirstOpenRegistersTheListenerEvenWhenItFails) {
    fake.system->setPorts({"A"});
    app().openMidiPort("nothing");
    EXPECT_TRUE(app().midiIn.hasListeners());
    app().exit();
    EXPECT_FALSE(app().midiIn.hasListeners());
}

TEST_F(MidiPorts, DestroyingTheAppClosesThePortFirst) {
    fake.system->setPorts({"A"});
    app().openMidiPort("A");
    fake.app.reset();  // no exit hook: the destructor mends it
    EXPECT_FALSE(fake.system->isOpen());
    EXPECT_FALSE(fake.system->deliver(miditest::cc(16, 127)));
}

// The machines this runs on have no sound devices, so RtMidi cannot start.
TEST(NoMidiSystem, AppSetsUpAndExitsWithNoPorts) {
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a MIDI system";
    miditest::clearMidiCC();
    testsupport::TempDataRoot root;
    kit::RecordingWindow window(640, 480);
    kit::setCurrentWindow(&window);
    kit::ConsoleCapture capture;
    {
        GuiApp app;
        EXPECT_EQ(app.midiIn.getApiName(), "none");
        app.setup();
        EXPECT_EQ(app.midiDeviceCount, 0);
        EXPECT_TRUE(app.midiDeviceNameString.empty());
        EXPECT_FALSE(app.midiIn.isOpen());
        app.update();
        app.exit();
    }
    kit::setCurrentWindow(nullptr);
    EXPECT_TRUE(capture.contains("B E G I N indexing Midi devices"));
    EXPECT_FALSE(capture.contains("adding "));
    for (float v : midiCC) EXPECT_EQ(v, 0.0f);
}

}  // namespace

namespace {

TEST(MidiButtons, ChangeMidiInputAndResetDevices) {
    miditest::FakeMidiApp fake;
    GuiApp& app = *fake.app;

    app.changeMidiInput();  // nothing indexed yet
    EXPECT_EQ(app.selectedMidiDeviceName, "no midi nothing detected");
    EXPECT_EQ(fake.system->openCalls(), 0);

    fake.system->setPorts({"A", "B"});
    app.resetMidiDevices();
    app.resetMidiDevices();  // cleared first: no doubles
    EXPECT_EQ(app.midiDeviceNameString, (std::vector<std::string>{"A", "B"}));
    app.selectedMidiDeviceIndex = 1;
    app.changeMidiInput();
    EXPECT_EQ(app.selectedMidiDeviceName, "B");
    EXPECT_EQ(fake.system->openPortName(), "B");

    // Fewer ports after a re-index: the stale index is refused with one line.
    fake.system->setPorts({"A"});
    app.resetMidiDevices();
    kit::ConsoleCapture capture;
    for (int index : {1, -1, 1000}) {
        app.selectedMidiDeviceIndex = index;
        app.changeMidiInput();
    }
    EXPECT_EQ(capture.lines().size(), 3u);
    EXPECT_TRUE(capture.contains("midi device 1 is not in the device list"));
    EXPECT_EQ(app.selectedMidiDeviceName, "B");
    EXPECT_EQ(fake.system->openPortName(), "B");
}

}  // namespace
