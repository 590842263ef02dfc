// The capture steps inside ofApp::update on a real GL context: input changes
// come before the processing-size change, whose refit sees the new size, and
// both inputs take a picture into their textures in the same update.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/ofTexture.h"
#include "kit/video/FakeCapture.h"

namespace {

class CaptureUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
        ofGLFWWindowSettings s;
        s.setSize(64, 36);
        s.visible = false;
        window = ofCreateWindow(s);
        kit::setCurrentWindow(window.get());
        window->makeCurrent();
        fake.emplace();
        (*fake)->devices = {{"camera A", 640, 480}, {"camera B", 1280, 720}};
        gui = std::make_shared<GuiApp>();
        gui->appWindowReshapeRequest = false;
        gui->input1DeviceId = 0;
        gui->input1ResSelect = 1;
        gui->input2DeviceId = 1;
        gui->input2ResSelect = 3;
        gui->processingXRes = 64;  // small: every ring frame is allocated
        gui->processingYRes = 36;
        gui->processingSizeChangeRequest = true;
        gui->input1ChangeRequest = 1;
        gui->input2ChangeRequest = 1;
        app = std::make_shared<ofApp>();
        app->gui = gui;
        app->fillResolutionPresets();
    }
    void TearDown() override {
        kit::gl::failTextureAllocationForTesting(0);
        app.reset();
        fake.reset();
        kit::setCurrentWindow(nullptr);
    }

    std::shared_ptr<ofAppBaseWindow> window;
    std::optional<kit::ScopedFakeCapture> fake;
    std::shared_ptr<GuiApp> gui;
    std::shared_ptr<ofApp> app;
};

TEST_F(CaptureUpdate, FirstUpdateOpensFitsResizesAndShowsBothInputs) {
    kit::ConsoleCapture console;
    app->update();

    std::vector<std::string> plain;
    for (const auto& line : console.lines())
        if (line.rfind("[", 0) != 0) plain.push_back(line);
    const std::vector<std::string> expected = {
        "B E G I N changing input 1",
        "index = 1",
        "selected resolution = 640 x 480",
        "F I N I S H E D changing & resizing input1",
        "B E G I N changing input 2",
        "index = 3",
        "selected resolution = 1280 x 720",
        "B E G I N changing Processing Resolution",
        "reallocating the framebuffers",
        "resizing input1 w/in changeProcRes",
        "resizing input2 w/in changeProcRes",
        "F I N I S H E D changing processing resolution",
    };
    EXPECT_EQ(plain, expected);

    // Refitted to the new 64 x 36 frame.
    EXPECT_FLOAT_EQ(app->input1Scaler, 10.0f);
    EXPECT_FLOAT_EQ(app->input1Crib.x, 0.0f);
    EXPECT_FLOAT_EQ(app->input1Crib.y, 6.0f);
    EXPECT_FLOAT_EQ(app->input2Scaler, 20.0f);
    EXPECT_EQ(app->input2Crib, glm::vec2(0, 0));

    // Both grabbers took their first picture in this same update.
    EXPECT_TRUE(app->input1Grabber.isFrameNew());
    EXPECT_TRUE(app->input2Grabber.isFrameNew());
    EXPECT_EQ(app->input1Grabber.getTexture().getWidth(), 640.0f);
    EXPECT_EQ(app->input2Grabber.getTexture().getHeight(), 720.0f);

    // Requests lowered: nothing printed, a new picture each update.
    gui->input1ChangeRequest = 0;
    gui->input2ChangeRequest = 0;
    gui->processingSizeChangeRequest = false;
    console.clear();
    app->update();
    EXPECT_TRUE(console.lines().empty()) << console.text();
    EXPECT_TRUE(app->input1Grabber.isFrameNew());
    EXPECT_EQ(app->input1Grabber.getFrame().sequence, 2u);
}

TEST_F(CaptureUpdate, NoCameraAtAllTheEngineRunsOn) {
    (*fake)->devices.clear();
    gui->indexVideoDevices();
    for (const auto& entry : gui->videoDeviceNameList) EXPECT_EQ(entry, "none found");
    kit::ConsoleCapture console;
    for (int i = 0; i < 3; ++i) app->update();
    EXPECT_FALSE(app->input1Grabber.isInitialized());
    EXPECT_FALSE(app->input2Grabber.isInitialized());
    EXPECT_FALSE(app->input1Grabber.getTexture().isAllocated());
    EXPECT_EQ(app->processingWidth, 64.0f);
    EXPECT_TRUE(console.contains("input 1: device id 0 names no capture device (0 found); the input is left as it is"))
        << console.text();
}

// The driver refuses input 1's picture texture. One line says so, not one
// a picture; meanwhile the input has no texture, so the passes bind black
// in its place; the picture is tried again about once a second, and shows
// once the driver takes it. Here the first picture and the next two tries
// are refused: at 30 frames a second that lasts two seconds, where a try at
// every picture would be through in three updates.
TEST_F(CaptureUpdate, ARefusedPictureIsSaidOnceAndTriedAgainAboutOnceASecond) {
    const struct FrameRate {
        float before = ofGetTargetFrameRate();
        FrameRate() { ofSetFrameRate(30); }
        ~FrameRate() { ofSetFrameRate(static_cast<int>(before)); }
    } frameRate;
    gui->input2ChangeRequest = 0;
    gui->processingSizeChangeRequest = false;  // no geometry texture: input 1's picture is the only one
    const ofTexture& picture = app->input1Grabber.getTexture();
    kit::ConsoleCapture console;
    kit::gl::failTextureAllocationForTesting(1, 3);
    int updates = 0;
    for (; updates < 150 && !picture.isAllocated(); ++updates) {
        app->update();
        gui->input1ChangeRequest = 0;
        ASSERT_TRUE(app->input1Grabber.isFrameNew()) << "a new picture at every update";
    }
    kit::gl::failTextureAllocationForTesting(0);
    EXPECT_EQ(console.count("cannot allocate a texture of 640 x 480"), 1) << console.text();
    EXPECT_GE(updates, 61) << "tried again sooner than about once a second";
    ASSERT_TRUE(picture.isAllocated()) << "not tried again";
    EXPECT_LE(updates, 120);

    // The newest picture, whole.
    const kit::VideoFrame& frame = app->input1Grabber.getFrame();
    ASSERT_EQ(picture.getWidth(), 640.0f);
    ASSERT_EQ(picture.getHeight(), 480.0f);
    std::vector<unsigned char> shown(640 * 480 * 4);
    glBindTexture(GL_TEXTURE_2D, picture.getTextureId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            unsigned char rgb[3];
            kit::FakeCaptureBackend::patternPixel(x, y, frame.sequence, rgb);
            const unsigned char* px = &shown[(static_cast<std::size_t>(y) * 640 + x) * 4];
            if (px[0] != rgb[0] || px[1] != rgb[1] || px[2] != rgb[2]) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels unlike picture " << frame.sequence;

    // A refusal after the picture came back, of another kind of picture, is
    // said in its turn.
    console.clear();
    kit::gl::failTextureAllocationForTesting(1, 1000);
    gui->input1DeviceId = 1;
    gui->input1ResSelect = 3;
    gui->input1ChangeRequest = 1;
    for (int i = 0; i < 40; ++i) {
        app->update();
        gui->input1ChangeRequest = 0;
    }
    kit::gl::failTextureAllocationForTesting(0);
    EXPECT_EQ(console.count("cannot allocate a texture"), 1) << console.text();
    EXPECT_TRUE(console.contains("cannot allocate a texture of 1280 x 720")) << console.text();
    EXPECT_FALSE(picture.isAllocated());
}

}  // namespace
