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
    EXPECT_EQ(midiCC[2], 0.0f);  // pushed out before any frame saw it
    EXPECT_EQ(app().midiMessages.size(), 10u);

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
