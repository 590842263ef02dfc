// The GStreamer backend on test sources (there is no camera here): pictures
// arrive, the texture holds them upright, the reported size is the one the
// source gave, padded rows come out right, MJPEG is decoded, a stream that
// ends is reported, and opening and closing many times leaks nothing.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/ofTexture.h"
#include "kit/video/GstCapture.h"
#include "support/GlWindow.h"

namespace {

ofAppBaseWindow* glWindow() { return testsupport::sharedGlWindow(64, 36); }

class GstCapture : public ::testing::Test {
protected:
    void SetUp() override {
        if (glWindow() == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
    }
    void TearDown() override { kit::setCaptureBackend(nullptr); }

    static void useSource(const std::string& description, bool rgba = true) {
        kit::GstCaptureBackend::Options options;
        options.sourceDescription = description;
        options.rgba = rgba;
        kit::setCaptureBackend(std::make_shared<kit::GstCaptureBackend>(options));
    }

    // Updates until a new picture is taken (or a few seconds pass).
    static bool waitForFrame(ofVideoGrabber& grabber) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            grabber.update();
            if (grabber.isFrameNew()) return true;
            if (!grabber.isInitialized()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The texture read back as tightly packed rows, row 0 at the top.
    static std::vector<unsigned char> readTexture(const ofTexture& texture, int channels) {
        const int w = static_cast<int>(texture.getWidth());
        const int h = static_cast<int>(texture.getHeight());
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels));
        glBindTexture(GL_TEXTURE_2D, texture.getTextureId());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return pixels;
    }

    // Every pixel of the texture equals the picture the grabber took.
    static void expectTextureHoldsFrame(const ofVideoGrabber& grabber) {
        const kit::VideoFrame& frame = grabber.getFrame();
        ASSERT_NE(frame.data(), nullptr);
        ASSERT_TRUE(grabber.getTexture().isAllocated());
        ASSERT_EQ(grabber.getTexture().getWidth(), static_cast<float>(frame.width));
        ASSERT_EQ(grabber.getTexture().getHeight(), static_cast<float>(frame.height));
        const auto pixels = readTexture(grabber.getTexture(), frame.channels);
        const size_t row = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.channels);
        int wrongRows = 0;
        for (int y = 0; y < frame.height; ++y)
            if (std::memcmp(pixels.data() + static_cast<size_t>(y) * row, frame.pixel(0, y), row) != 0) ++wrongRows;
        EXPECT_EQ(wrongRows, 0) << "of " << frame.height << " rows";
    }

    static int countEntries(const char* dir) {
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
        return n;
    }

    // GStreamer lets go of some threads and descriptors of a closed pipeline
    // a moment after the close returns (seen under load): wait up to two
    // seconds for the count to come down to the bound. A descriptor or a
    // thread kept per open would stay 200 over it.
    static int settledEntries(const char* dir, int bound) {
        int n = countEntries(dir);
        for (int i = 0; i < 200 && n > bound; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            n = countEntries(dir);
        }
        return n;
    }
};

// A webcam's modes as its driver lists them: raw YUY2 up to 1280x720 (slow
// at the top size), MJPEG up to 1920x1080 at 30 fps, and a format we skip.
constexpr const char* kWebcam =
    "video/x-raw, format=YUY2, width=640, height=480, framerate={ 30/1, 15/1 }; "
    "video/x-raw, format=YUY2, width=1280, height=720, framerate=10/1; "
    "image/jpeg, width=640, height=480, framerate=30/1; "
    "image/jpeg, width=1280, height=720, framerate=30/1; "
    "image/jpeg, width=1920, height=1080, framerate=30/1; "
    "video/x-h264, width=3840, height=2160, framerate=30/1";

TEST(CaptureMode, NearestModeOfTheDevice) {
    struct Case {
        const char* modes;
        int w, h, fps;
        int wantW, wantH;
        bool wantJpeg;
    };
    const Case cases[] = {
        {kWebcam, 640, 480, 30, 640, 480, false},     // raw and MJPEG alike: raw needs no decoding
        {kWebcam, 1280, 720, 30, 1280, 720, true},    // raw is 10 fps there: MJPEG gives 30
        {kWebcam, 1280, 720, 10, 1280, 720, false},
        {kWebcam, 800, 600, 30, 640, 480, false},     // nearest size
        {kWebcam, 3840, 2160, 30, 1920, 1080, true},  // H.264 is not taken
        {kWebcam, 320, 240, 30, 640, 480, false},
        // A source with ranges gives the size asked for.
        {"video/x-raw, format=RGB, width=[1, 4096], height=[1, 4096], framerate=[1/1, 60/1]", 1024, 768, 30, 1024, 768, false},
        {"video/x-raw, format=RGB, width=[1, 800], height=[1, 600]", 1920, 1080, 30, 800, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " @ " + std::to_string(c.fps));
        kit::CaptureRequest request;
        request.width = c.w;
        request.height = c.h;
        request.frameRate = c.fps;
        const kit::CaptureMode mode = kit::chooseCaptureMode(c.modes, request);
        EXPECT_EQ(mode.width, c.wantW);
        EXPECT_EQ(mode.height, c.wantH);
        EXPECT_EQ(mode.jpeg, c.wantJpeg) << mode.caps;
    }
    kit::CaptureRequest request;
    request.width = 640;
    request.height = 480;
    EXPECT_TRUE(kit::chooseCaptureMode("video/x-h264, width=640, height=480", request).caps.empty());
    EXPECT_TRUE(kit::chooseCaptureMode("not caps at all", request).caps.empty());
}

TEST_F(GstCapture, PicturesArriveUprightInTheTexture) {
    useSource("videotestsrc is-live=true pattern=smpte");
    ofVideoGrabber grabber;
    grabber.setDesiredFrameRate(30);
    ASSERT_TRUE(grabber.setup(160, 120));
    EXPECT_EQ(grabber.getWidth(), 160.0f);
    EXPECT_EQ(grabber.getHeight(), 120.0f);
    ASSERT_TRUE(waitForFrame(grabber));
    const kit::VideoFrame& frame = grabber.getFrame();
    EXPECT_EQ(frame.channels, 4);
    expectTextureHoldsFrame(grabber);

    // Colour bars on top (white at the left), dark blue at the bottom left.
    const auto pixels = readTexture(grabber.getTexture(), 4);
    const unsigned char* topLeft = &pixels[0];
    const unsigned char* bottomLeft = &pixels[static_cast<size_t>(119 * 160 * 4)];
    EXPECT_GT(topLeft[0], 180);
    EXPECT_GT(topLeft[1], 180);
    EXPECT_GT(topLeft[2], 180);
    EXPECT_LT(bottomLeft[0], 40);
    EXPECT_GT(bottomLeft[2], 90);

    // Later pictures reuse the same texture.
    const unsigned int id = grabber.getTexture().getTextureId();
    ASSERT_TRUE(waitForFrame(grabber));
    EXPECT_EQ(grabber.getTexture().getTextureId(), id);
}

TEST_F(GstCapture, SourceThatCannotGiveTheSizeGivesItsNearest) {
    useSource("videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=320,height=240");
    ofVideoGrabber grabber;
    ASSERT_TRUE(grabber.setup(640, 480));
    EXPECT_EQ(grabber.getWidth(), 320.0f);
    EXPECT_EQ(grabber.getHeight(), 240.0f);
    ASSERT_TRUE(waitForFrame(grabber));
    EXPECT_EQ(grabber.getFrame().width, 320);
    EXPECT_EQ(grabber.getFrame().height, 240);
}

TEST_F(GstCapture, PaddedRgbRowsComeOutRight) {
    for (int width : {161, 642, 7}) {
        SCOPED_TRACE(width);
        useSource("videotestsrc is-live=true pattern=smpte", false);
        ofVideoGrabber grabber;
        ASSERT_TRUE(grabber.setup(width, 37));
        ASSERT_TRUE(waitForFrame(grabber));
        const kit::VideoFrame& frame = grabber.getFrame();
        EXPECT_EQ(frame.channels, 3);
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.strideBytes, (width * 3 + 3) & ~3);
        expectTextureHoldsFrame(grabber);
    }
}

TEST_F(GstCapture, RawYuvIsConverted) {
    useSource("videotestsrc is-live=true pattern=smpte ! capsfilter caps=video/x-raw,format=YUY2");
    ofVideoGrabber grabber;
    ASSERT_TRUE(grabber.setup(320, 240));
    ASSERT_TRUE(waitForFrame(grabber));
    expectTextureHoldsFrame(grabber);
    const kit::VideoFrame& frame = grabber.getFrame();
    EXPECT_GT(frame.pixel(0, 0)[0], 180);    // white bar on top
    EXPECT_LT(frame.pixel(0, 239)[0], 40);   // dark blue at the bottom
    EXPECT_GT(frame.pixel(0, 239)[2], 90);
}

TEST_F(GstCapture, MjpegIsDecoded) {
    useSource("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=64,height=48 ! jpegenc");
    ofVideoGrabber grabber;
    ASSERT_TRUE(grabber.setup(64, 48));
    ASSERT_TRUE(waitForFrame(grabber));
    EXPECT_EQ(grabber.getFrame().width, 64);
    EXPECT_EQ(grabber.getFrame().height, 48);
    expectTextureHoldsFrame(grabber);
    EXPECT_GT(grabber.getFrame().pixel(0, 0)[0], 160);  // white bar, give or take JPEG
}

// A source that offers any size takes a size beyond what can be carried or
// shown as asked: refused with one line, and the running source comes back at
// the size it had, pictures and all.
TEST_F(GstCapture, SizeBeyondWhatCanBeShownBringsBackTheRunningSource) {
    useSource("videotestsrc is-live=true pattern=smpte");
    ofVideoGrabber grabber;
    ASSERT_TRUE(grabber.setup(64, 48));
    ASSERT_TRUE(waitForFrame(grabber));
    const int limit = kit::gl::maxTextureSize();
    ASSERT_GT(limit, 0);
    const int sizes[][2] = {{99999, 99999}, {limit + 1, 48}, {64, limit + 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        kit::ConsoleCapture console;
        EXPECT_FALSE(grabber.setup(size[0], size[1]));
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_NE(console.lines()[0].find("reopened capture device 0 at 64 x 48 as it was"), std::string::npos)
            << console.text();
        ASSERT_TRUE(grabber.isInitialized());
        EXPECT_EQ(grabber.getWidth(), 64.0f);
        EXPECT_EQ(grabber.getHeight(), 48.0f);
        ASSERT_TRUE(waitForFrame(grabber));
        EXPECT_EQ(grabber.getFrame().width, 64);
        expectTextureHoldsFrame(grabber);
    }
}

TEST_F(GstCapture, StreamThatEndsIsReportedAndClosed) {
    useSource("videotestsrc is-live=true num-buffers=3");
    ofVideoGrabber grabber;
    ASSERT_TRUE(grabber.setup(32, 24));
    kit::ConsoleCapture console;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (grabber.isInitialized() && std::chrono::steady_clock::now() < deadline) {
        grabber.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_TRUE(console.contains("capture device 0 stopped: the stream ended")) << console.text();
    EXPECT_FALSE(grabber.getTexture().isAllocated());
}

TEST_F(GstCapture, BadSourceOrDeviceIdIsReported) {
    useSource("videotestsrc is-live=true");
    ofVideoGrabber grabber;
    kit::ConsoleCapture console;
    grabber.setDeviceID(1);
    EXPECT_FALSE(grabber.setup(64, 48));
    useSource("nosuchelement");
    grabber.setDeviceID(0);
    EXPECT_FALSE(grabber.setup(64, 48));
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_EQ(console.lines().size(), 2u) << console.text();
}

// Without an override the backend lists real devices: none on a machine
// without a camera, and an id past the list is refused with a reason.
TEST_F(GstCapture, DeviceMonitorListingAndAMissingDevice) {
    kit::setCaptureBackend(nullptr);
    ofVideoGrabber grabber;
    kit::ConsoleCapture console;
    const auto devices = grabber.listDevices();
    for (size_t i = 0; i < devices.size(); ++i) EXPECT_EQ(devices[i].id, static_cast<int>(i));
    EXPECT_TRUE(console.lines().empty()) << console.text();
    grabber.setDeviceID(static_cast<int>(devices.size()));
    EXPECT_FALSE(grabber.setup(640, 480));
    EXPECT_TRUE(console.contains("no capture device has id " + std::to_string(devices.size()))) << console.text();
}

// Heap in use: small blocks and the large ones malloc maps on their own.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A performer reopens inputs all evening: each open and close gives back its
// memory (pipeline, pictures), file descriptors and threads.
TEST_F(GstCapture, OpeningAndClosingManyTimesLeaksNothing) {
    useSource("videotestsrc is-live=true");
    ofVideoGrabber grabber;
    auto cycle = [&] {
        ASSERT_TRUE(grabber.setup(64, 48));
        ASSERT_TRUE(waitForFrame(grabber));
        grabber.close();
    };
    for (int i = 0; i < 3; ++i) cycle();  // GStreamer's own one-time set-up
    const int fds = countEntries("/proc/self/fd");
    const int threads = countEntries("/proc/self/task");
    const std::size_t heap = heapInUse();
    constexpr int kCycles = 200;
    for (int i = 0; i < kCycles; ++i) cycle();
    EXPECT_LE(settledEntries("/proc/self/fd", fds), fds);
    EXPECT_LE(settledEntries("/proc/self/task", threads + 2), threads + 2);
    // A picture of 64 x 48 is 12 KiB: a picture or a pipeline kept per open
    // passes this bound many times over (a kept picture by 4.7 times), while
    // GStreamer's own caches settled within 150 KiB over 200 cycles here.
    const std::size_t now = heapInUse();
    const std::size_t grown = now > heap ? now - heap : 0;
    EXPECT_LT(grown, 512u * 1024u) << "bytes kept after " << kCycles << " opens and closes";
    EXPECT_FALSE(grabber.getTexture().isAllocated());
}

}  // namespace
