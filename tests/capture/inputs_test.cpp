// Opening the engine's two capture inputs: resolution presets, the custom
// size of index 7, indices that select nothing, the change requests of
// update with their console lines, the refit after a processing-size change,
// and devices that are missing or fail.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/ofApp.h"
#include "kit/core/log.h"
#include "kit/video/FakeCapture.h"

namespace {

// The program's own console lines, without the grabber's "[level] ..." notices.
std::vector<std::string> plainLines(const kit::ConsoleCapture& console) {
    std::vector<std::string> plain;
    for (const auto& line : console.lines())
        if (line.rfind("[", 0) != 0) plain.push_back(line);
    return plain;
}

// Members are built in declaration order and destroyed in reverse. The scoped fake backend
// therefore exists before the app and its grabbers are made, and outlives them when they are torn
// down.
class CaptureInputs : public ::testing::Test {
protected:
    void SetUp() override {
        // Two devices. Their position in the list is their id, so ids 0 and 1 name devices, and
        // any other id names none (the "(2 found)" lines below).
        fake.backend().devices = {{"camera 0"}, {"camera 1"}};
        app.gui = gui;
        // The presets must be filled before any input is opened. Every resolution index below is
        // looked up in them.
        app.fillResolutionPresets();
        // Nothing raised unless a test raises it.
        gui->input1ChangeRequest = 0;
        gui->input2ChangeRequest = 0;
    }

    // back() needs at least one recorded open, so call this only after something has been opened.
    const kit::CaptureRequest& lastOpen() { return fake->openRequests().back(); }
    // Counts every open the backend was asked for, including a reopen of the input that was
    // already running.
    size_t opens() { return fake->openRequests().size(); }

    kit::ScopedFakeCapture fake;
    std::shared_ptr<GuiApp> gui = std::make_shared<GuiApp>();
    ofApp app;
};

// Indices 0 to 6 are fixed sizes. Index 7 stays zero here because its size comes from the GUI's
// custom fields, and 8 to 11 are empty.
TEST_F(CaptureInputs, ResolutionPresets) {
    const glm::vec2 expected[12] = {{320, 240},   {640, 480},   {800, 600}, {1280, 720}, {1920, 1080}, {2304, 1296},
                                    {3840, 2160}, {0, 0},       {0, 0},     {0, 0},      {0, 0},       {0, 0}};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(app.resolutionPresets[static_cast<size_t>(i)], expected[i]) << i;
}

TEST_F(CaptureInputs, EachPresetIndexOpensItsSize) {
    const int sizes[7][2] = {{320, 240}, {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}, {2304, 1296}, {3840, 2160}};
    // Every index reopens device 1 on the same grabber. Each call prints exactly two plain lines:
    // the index, then the size it chose.
    for (int index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        kit::ConsoleCapture console;
        app.setupCaptureInput(1, index, app.input1Grabber);
        ASSERT_TRUE(app.input1Grabber.isInitialized());
        EXPECT_EQ(lastOpen().deviceId, 1);
        EXPECT_EQ(lastOpen().width, sizes[index][0]);
        EXPECT_EQ(lastOpen().height, sizes[index][1]);
        EXPECT_EQ(lastOpen().frameRate, 30);
        EXPECT_EQ(app.input1Grabber.getWidth(), static_cast<float>(sizes[index][0]));
        const auto lines = plainLines(console);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "index = " + std::to_string(index));
        EXPECT_EQ(lines[1], "selected resolution = " + std::to_string(sizes[index][0]) + " x " + std::to_string(sizes[index][1]));
    }
    // Seven opens, one session left: every reopening closes the session before it.
    EXPECT_EQ(fake->openSessions(), 1) << "each reopening closes the previous session";
}

// The custom pair that is read follows the grabber being opened, not the device id. Device 0 on
// input2Grabber gets 720 x 576, and device 1 on input1Grabber gets 1024 x 768.
TEST_F(CaptureInputs, IndexSevenTakesTheCustomSizeOfTheInputBeingOpened) {
    gui->input1CustomXRes = 1024;
    gui->input1CustomYRes = 768;
    gui->input2CustomXRes = 720;
    gui->input2CustomYRes = 576;
    kit::ConsoleCapture console;
    app.setupCaptureInput(0, 7, app.input2Grabber);
    EXPECT_EQ(lastOpen().width, 720);
    EXPECT_EQ(lastOpen().height, 576);
    app.setupCaptureInput(1, 7, app.input1Grabber);
    EXPECT_EQ(lastOpen().width, 1024);
    EXPECT_EQ(lastOpen().height, 768);
    EXPECT_TRUE(console.contains("index = 7"));
    EXPECT_TRUE(console.contains("selected resolution = 720 x 576"));
    EXPECT_TRUE(console.contains("selected resolution = 1024 x 768"));
}

TEST_F(CaptureInputs, IndexWithNoSizeOpensNothingAndPrintsOneLine) {
    // Start from a running 640 x 480 input, so each case can show it is left untouched.
    app.setupCaptureInput(0, 1, app.input1Grabber);  // a running input stays running
    ASSERT_TRUE(app.input1Grabber.isInitialized());
    struct Case {
        int index;
        int customX, customY;
    };
    // Indices outside 0 to 7, including the int extremes, and index 7 with a zero or negative
    // custom dimension. None of them selects a capture size.
    const Case cases[] = {{8, 640, 480}, {9, 640, 480}, {10, 640, 480}, {11, 640, 480}, {12, 640, 480},
                          {-1, 640, 480}, {INT_MAX, 640, 480}, {INT_MIN, 640, 480},
                          {7, 0, 0},     {7, 640, 0},   {7, -640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        gui->input1CustomXRes = c.customX;
        gui->input1CustomYRes = c.customY;
        // Taken before the call, so the check below proves no open was even attempted.
        const size_t before = opens();
        kit::ConsoleCapture console;
        app.setupCaptureInput(0, c.index, app.input1Grabber);
        EXPECT_EQ(opens(), before);
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        // The message must begin with this text and name the index exactly as given, even INT_MIN.
        EXPECT_EQ(console.lines()[0].rfind("input 1: resolution index " + std::to_string(c.index) + " selects no capture size", 0), 0u)
            << console.text();
        EXPECT_NE(console.lines()[0].find("; the input is left as it is"), std::string::npos) << console.text();
        EXPECT_TRUE(app.input1Grabber.isInitialized());
        EXPECT_EQ(app.input1Grabber.getWidth(), 640.0f);
    }
}

TEST_F(CaptureInputs, ChangeRequestsOpenFitAndPrintTheirBanners) {
    // Device 1 answers 640 x 480 whatever is asked, so input 2 is fitted with a size it did not
    // request.
    fake->devices[1].width = 640;  // gives 640 x 480 whatever is asked
    fake->devices[1].height = 480;
    gui->input1DeviceId = 0;
    gui->input1ResSelect = 4;  // 1920 x 1080
    gui->input2DeviceId = 1;
    gui->input2ResSelect = 3;  // asks 1280 x 720, gets 640 x 480
    gui->input1ChangeRequest = 1;
    gui->input2ChangeRequest = 1;
    kit::ConsoleCapture console;
    // One call serves both raised requests in turn: input 1 first, then input 2.
    app.updateInputChangeRequests();

    // The expected fits follow scaler = the smaller of input/processing width and height ratios,
    // and crib = half of what the input divided by the scaler overhangs the processing frame. For
    // 1920 x 1080 into 1280 x 720, both ratios are 1.5, so there is no overhang.
    EXPECT_FLOAT_EQ(app.input1Scaler, 1.5f);
    EXPECT_EQ(app.input1Crib, glm::vec2(0, 0));
    EXPECT_EQ(app.input2Grabber.getWidth(), 640.0f);
    // For 640 x 480 into 1280 x 720, the ratios are 0.5 and 0.667, so 0.5 is taken. Then 480 / 0.5
    // = 960, which overhangs 720 by 240, and half of that is 120.
    EXPECT_FLOAT_EQ(app.input2Scaler, 0.5f);
    EXPECT_EQ(app.input2Crib, glm::vec2(0, 120));

    // The plain lines in order (the grabber's own notices come in between).
    const std::vector<std::string> expected = {
        "B E G I N changing input 1", "index = 4", "selected resolution = 1920 x 1080",
        "F I N I S H E D changing & resizing input1", "B E G I N changing input 2", "index = 3",
        "selected resolution = 1280 x 720"};
    // In the expected order, input 2 prints no FINISHED banner.
    EXPECT_EQ(plainLines(console), expected);
    // The grabber's notice starts with "[", so it is found only in the full console, not in the
    // plain lines.
    EXPECT_TRUE(console.contains("opened capture device 1 at 640 x 480")) << console.text();
}

TEST_F(CaptureInputs, OnlyARequestOfOneActs) {
    // Only a request equal to 1 acts. Zero, 2, negative and large values print nothing and open
    // nothing.
    for (int value : {0, 2, -1, 100}) {
        gui->input1ChangeRequest = value;
        gui->input2ChangeRequest = value;
        kit::ConsoleCapture console;
        app.updateInputChangeRequests();
        EXPECT_TRUE(console.lines().empty()) << value;
        EXPECT_EQ(opens(), 0u) << value;
    }
}

TEST_F(CaptureInputs, MissingDeviceIsReportedAndTheNextRequestRetries) {
    fake->devices.clear();
    // A fit set by hand beforehand, so the test can show that a failed open leaves it as it was.
    app.input1Scaler = 0.75f;
    app.input1Crib = {5, 0};
    gui->input1ChangeRequest = 1;
    {
        kit::ConsoleCapture console;
        // The request is left raised, which is what lets the later call retry.
        app.updateInputChangeRequests();
        EXPECT_FALSE(app.input1Grabber.isInitialized());
        EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                       "B E G I N changing input 1",
                                       "input 1: device id 0 names no capture device (0 found); the input is left as it is",
                                       "F I N I S H E D changing & resizing input1"}));
    }
    EXPECT_EQ(app.input1Scaler, 0.75f);  // the fit is not touched
    EXPECT_EQ(app.input1Crib, glm::vec2(5, 0));
    // With nothing open the grabber reports width 0 and holds no texture.
    EXPECT_EQ(app.input1Grabber.getWidth(), 0.0f);
    EXPECT_FALSE(app.input1Grabber.getTexture().isAllocated());
    app.updateGrabbers();  // nothing to update, nothing breaks

    // A device appears, so id 0 now names something.
    fake->devices.push_back({"late camera"});
    app.updateInputChangeRequests();  // the request is still raised: retried
    EXPECT_TRUE(app.input1Grabber.isInitialized());
    EXPECT_FLOAT_EQ(app.input1Scaler, 0.25f);  // 320 x 240 into 1280 x 720
    EXPECT_EQ(app.input1Crib, glm::vec2(0, 120));
}

TEST_F(CaptureInputs, DeviceThatFailsToOpenIsReportedByTheGrabber) {
    fake->devices[0].failOpen = true;
    kit::ConsoleCapture console;
    app.setupCaptureInput(0, 1, app.input1Grabber);
    EXPECT_FALSE(app.input1Grabber.isInitialized());
    EXPECT_TRUE(console.contains("could not open capture device 0")) << console.text();
}

// Like a resolution index that selects nothing: one line, and the input that
// runs keeps running, on the device and picture it had.
TEST_F(CaptureInputs, DeviceIdThatNamesNoDeviceLeavesTheRunningInputAsItIs) {
    // First open device 1 at preset 1 (640 x 480) and record the state that must survive. The
    // request stays raised, so every later call below acts again.
    gui->input2DeviceId = 1;
    gui->input2ResSelect = 1;
    gui->input2ChangeRequest = 1;
    app.updateInputChangeRequests();
    ASSERT_TRUE(app.input2Grabber.isInitialized());
    app.updateGrabbers();
    const size_t opensBefore = opens();
    const float scaler = app.input2Scaler;
    const glm::vec2 crib = app.input2Crib;

    // Ids 2 and 3 lie just past the two devices. Negative and extreme ids must not wrap onto a
    // real one.
    for (int id : {2, 3, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(id);
        gui->input2DeviceId = id;
        gui->input2ResSelect = 4;
        kit::ConsoleCapture console;
        app.updateInputChangeRequests();
        // For an id that names nothing, only the BEGIN banner and the reason are printed. No
        // FINISHED line follows, and no open is made.
        EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                       "B E G I N changing input 2",
                                       "input 2: device id " + std::to_string(id) +
                                           " names no capture device (2 found); the input is left as it is"}));
        EXPECT_EQ(opens(), opensBefore);
        EXPECT_EQ(fake->openSessions(), 1);
        ASSERT_TRUE(app.input2Grabber.isInitialized());
        EXPECT_EQ(app.input2Grabber.getDeviceID(), 1);
        EXPECT_EQ(app.input2Grabber.getWidth(), 640.0f);
        EXPECT_EQ(app.input2Scaler, scaler);
        EXPECT_EQ(app.input2Crib, crib);
        // The frame sequence grows by one per update, which proves the old session is still
        // streaming.
        const std::uint64_t shown = app.input2Grabber.getFrame().sequence;
        app.updateGrabbers();
        EXPECT_EQ(app.input2Grabber.getFrame().sequence, shown + 1) << "the picture keeps coming";
    }

    // An id that names a device again opens it.
    gui->input2DeviceId = 0;
    // The request raised at the start is still up, so id 0 with preset 4 opens at 1920 x 1080.
    app.updateInputChangeRequests();
    EXPECT_EQ(app.input2Grabber.getDeviceID(), 0);
    EXPECT_EQ(app.input2Grabber.getWidth(), 1920.0f);
}

// A custom size the device cannot open, whether refused at once or only once
// it streams, leaves the input that ran: the same device at the same size,
// the same fit, pictures that keep coming, and one line that says so.
TEST_F(CaptureInputs, SizeThatCannotBeOpenedLeavesTheRunningInputAsItIs) {
    struct Case {
        const char* name;
        int runningDevice;
        bool refuseLate;
        int width, height;
    };
    // The device 0 limit of 1920 x 1080 is set in the loop. Each size goes one pixel over it, or
    // far over it. refuseLate moves the refusal from the open itself to the start of streaming.
    const Case cases[] = {
        {"refused at once, 99999 x 99999", 0, false, 99999, 99999},
        {"refused at once, one pixel too wide", 0, false, 1921, 1080},
        {"refused once streaming, 99999 x 99999", 0, true, 99999, 99999},
        {"refused once streaming, one pixel too high", 0, true, 1920, 1081},
        {"input on another device, refused at once", 1, false, 99999, 99999},
        {"input on another device, refused once streaming", 1, true, 99999, 99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->devices[0].maxWidth = 1920;
        fake->devices[0].maxHeight = 1080;
        fake->devices[0].refuseLate = c.refuseLate;
        gui->input1DeviceId = c.runningDevice;
        // Each case first brings up a running 640 x 480 input on runningDevice, then asks device 0
        // for the custom size.
        gui->input1ResSelect = 1;  // 640 x 480
        gui->input1ChangeRequest = 1;
        app.updateInputChangeRequests();
        app.updateGrabbers();
        ASSERT_TRUE(app.input1Grabber.isFrameNew());
        const float scaler = app.input1Scaler;
        const glm::vec2 crib = app.input1Crib;

        gui->input1DeviceId = 0;
        gui->input1ResSelect = 7;
        gui->input1CustomXRes = c.width;
        gui->input1CustomYRes = c.height;
        kit::ConsoleCapture console;
        app.updateInputChangeRequests();
        // Lowered after one attempt, so the 60 updates below do not retry the refused size.
        gui->input1ChangeRequest = 0;
        int pictures = 0;
        for (int frame = 0; frame < 60; ++frame) {
            app.updateGrabbers();
            pictures += app.input1Grabber.isFrameNew() ? 1 : 0;
        }

        // Allows at most one of the 60 updates to bring no new picture.
        EXPECT_GE(pictures, 59);
        ASSERT_TRUE(app.input1Grabber.isInitialized());
        EXPECT_EQ(app.input1Grabber.getDeviceID(), c.runningDevice);
        EXPECT_EQ(app.input1Grabber.getWidth(), 640.0f);
        EXPECT_EQ(app.input1Grabber.getHeight(), 480.0f);
        EXPECT_EQ(app.input1Grabber.getFrame().width, 640);
        // The last open is the reopen of the running device at 640 x 480, not the refused size.
        EXPECT_EQ(lastOpen().deviceId, c.runningDevice);
        EXPECT_EQ(lastOpen().width, 640);
        EXPECT_EQ(fake->openSessions(), 1);
        EXPECT_EQ(app.input1Scaler, scaler);
        EXPECT_EQ(app.input1Crib, crib);

        // The grabber's lines start with "[level]". Exactly one of them must be an error, and it
        // must name both the refused size and the reopen.
        std::vector<std::string> errors;
        for (const auto& line : console.lines())
            if (line.rfind("[error]", 0) == 0) errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u) << console.text();
        EXPECT_NE(errors[0].find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("reopened capture device " + std::to_string(c.runningDevice) + " at 640 x 480 as it was"),
                  std::string::npos)
            << errors[0];
        EXPECT_EQ(plainLines(console), (std::vector<std::string>{
                                           "B E G I N changing input 1", "index = 7",
                                           "selected resolution = " + std::to_string(c.width) + " x " + std::to_string(c.height),
                                           "F I N I S H E D changing & resizing input1"}));
    }

    // A size the device can give still replaces the running one.
    gui->input1CustomXRes = 1920;
    gui->input1CustomYRes = 1080;
    gui->input1ChangeRequest = 1;
    app.updateInputChangeRequests();
    app.updateGrabbers();
    EXPECT_EQ(app.input1Grabber.getWidth(), 1920.0f);
    EXPECT_TRUE(app.input1Grabber.isFrameNew());
    EXPECT_FLOAT_EQ(app.input1Scaler, 1.5f);
}

TEST_F(CaptureInputs, RefitAfterProcessingSizeChange) {
    gui->input1ResSelect = 3;  // 1280 x 720
    gui->input1ChangeRequest = 1;
    app.updateInputChangeRequests();
    // With no devices, input 2 fails to open. Its scaler is then set by hand to show that the
    // refit skips an input that is not initialised.
    fake->devices.clear();  // input 2 cannot open
    gui->input1ChangeRequest = 0;
    gui->input2ChangeRequest = 1;
    app.updateInputChangeRequests();
    app.input2Scaler = 3.0f;

    // For 1280 x 720 into 640 x 720, the ratios are 2 and 1, so 1 is taken. The width overhangs by
    // 640, and half of that is 320.
    app.processingWidth = 640;
    app.processingHeight = 720;
    kit::ConsoleCapture console;
    app.refitInputsToProcessingSize();
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"resizing input1 w/in changeProcRes", "resizing input2 w/in changeProcRes"}));
    EXPECT_FLOAT_EQ(app.input1Scaler, 1.0f);
    EXPECT_EQ(app.input1Crib, glm::vec2(320, 0));
    EXPECT_EQ(app.input2Scaler, 3.0f);  // not initialised: kept

    // For 1280 x 720 into 1920 x 720, the ratios are 0.667 and 1, so 0.667 is taken. Then 720 /
    // 0.667 = 1080, which overhangs by 360, giving a crib y of 180, and the width fits exactly.
    app.processingWidth = 1920;
    app.refitInputsToProcessingSize();
    EXPECT_FLOAT_EQ(app.input1Scaler, 1280.0f / 1920.0f);
    EXPECT_FLOAT_EQ(app.input1Crib.x, 0.0f);
    EXPECT_FLOAT_EQ(app.input1Crib.y, 180.0f);
}

TEST_F(CaptureInputs, GrabbersTakeANewPictureEachUpdate) {
    // Index 0 is 320 x 240. Input 2 is never opened, so updateGrabbers must pass over it.
    app.setupCaptureInput(0, 0, app.input1Grabber);
    app.updateGrabbers();
    ASSERT_TRUE(app.input1Grabber.isFrameNew());
    ASSERT_EQ(app.input1Grabber.getFrame().width, 320);
    ASSERT_EQ(app.input1Grabber.getFrame().height, 240);
    app.updateGrabbers();
    const kit::VideoFrame& frame = app.input1Grabber.getFrame();  // valid until the next update
    // Two updates, two pictures: the sequence counts pictures taken since the open.
    EXPECT_EQ(frame.sequence, 2u);
    unsigned char expected[3];
    // The fake's pattern depends on x, y and the sequence, so a stale or shifted picture would
    // differ here.
    kit::FakeCaptureBackend::patternPixel(17, 200, 2, expected);
    EXPECT_EQ(0, std::memcmp(frame.pixel(17, 200), expected, 3));
    EXPECT_FALSE(app.input2Grabber.isInitialized());
}

TEST_F(CaptureInputs, DeviceLostWhileRunningIsReportedClosedAndReopenable) {
    // The device fails after three polls, so five updates pass the failure.
    fake->devices[0].failAfterPolls = 3;
    app.setupCaptureInput(0, 1, app.input1Grabber);
    kit::ConsoleCapture console;
    for (int i = 0; i < 5; ++i) app.updateGrabbers();
    EXPECT_FALSE(app.input1Grabber.isInitialized());
    EXPECT_EQ(fake->openSessions(), 0);
    EXPECT_TRUE(console.contains("capture device 0 stopped: the device was unplugged")) << console.text();
    int reports = 0;
    // Every later update sees a closed input, so the failure must be reported only once.
    for (const auto& line : console.lines()) reports += line.find("stopped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1) << console.text();

    // Clear the failure and raise a request. A lost input can be opened again like any other.
    fake->devices[0].failAfterPolls = 0;
    gui->input1ChangeRequest = 1;
    app.updateInputChangeRequests();
    EXPECT_TRUE(app.input1Grabber.isInitialized());
}

}  // namespace
