// The grabber and its newest-picture mailbox on the fake backend: opening,
// the size obtained, closing, and the hand-over between a capture thread and
// the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "kit/core/log.h"
#include "kit/gl/ofTexture.h"
#include "kit/video/FakeCapture.h"
#include "kit/video/FrameMailbox.h"

namespace {

TEST(Grabber, ClosedGrabberIsEmptyAndCloseIsAlwaysSafe) {
    kit::ScopedFakeCapture fake;
    ofVideoGrabber grabber;
    grabber.close();
    grabber.update();
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_FALSE(grabber.isFrameNew());
    EXPECT_EQ(grabber.getWidth(), 0.0f);
    EXPECT_EQ(grabber.getHeight(), 0.0f);
    EXPECT_FALSE(grabber.getTexture().isAllocated());
    EXPECT_EQ(grabber.getFrame().data(), nullptr);

    fake->devices = {{"camera"}};
    ASSERT_TRUE(grabber.setup(64, 48));
    grabber.update();
    grabber.close();
    grabber.close();
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_EQ(grabber.getWidth(), 0.0f);
    EXPECT_EQ(grabber.getFrame().data(), nullptr);
    EXPECT_EQ(fake->openSessions(), 0);
}

TEST(Grabber, ReportsTheSizeTheDeviceGives) {
    kit::ScopedFakeCapture fake;
    fake->devices = {{"fixed", 1280, 720}};
    ofVideoGrabber grabber;
    grabber.setDesiredFrameRate(30);
    ASSERT_TRUE(grabber.setup(640, 480));
    EXPECT_EQ(grabber.getWidth(), 1280.0f);
    EXPECT_EQ(grabber.getHeight(), 720.0f);
    grabber.update();
    EXPECT_EQ(grabber.getFrame().width, 1280);
}

TEST(Grabber, ListingPrintsNothingAndRefusedOpensAreReported) {
    kit::ScopedFakeCapture fake;
    fake->devices = {{"a"}, {"b", 0, 0, true}};
    ofVideoGrabber grabber;
    kit::ConsoleCapture console;
    EXPECT_EQ(grabber.listDevices().size(), 2u);
    EXPECT_TRUE(console.lines().empty());

    grabber.setDeviceID(1);
    EXPECT_FALSE(grabber.setup(640, 480));
    grabber.setDeviceID(0);
    EXPECT_FALSE(grabber.setup(0, 480));
    EXPECT_FALSE(grabber.setup(640, -1));
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_EQ(console.lines().size(), 3u) << console.text();
    EXPECT_TRUE(console.contains("\"b\" is busy"));
}

// A size of 0 or less is refused before anything is closed; a size the
// device refuses brings back what ran; when that cannot come back either,
// the grabber is closed, still with one line.
TEST(Grabber, FailedSetupKeepsOrReopensTheRunningDevice) {
    kit::ScopedFakeCapture fake;
    fake->devices = {{"a"}, {"b"}};
    fake->devices[1].maxWidth = 640;
    ofVideoGrabber grabber;
    grabber.setDeviceID(0);
    ASSERT_TRUE(grabber.setup(320, 240));
    const int sizes[][2] = {{0, 480}, {640, 0}, {-640, 480}, {INT_MIN, INT_MIN}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        const size_t opens = fake->openRequests().size();
        kit::ConsoleCapture console;
        EXPECT_FALSE(grabber.setup(size[0], size[1]));
        EXPECT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_EQ(fake->openRequests().size(), opens) << "nothing closed, nothing reopened";
        ASSERT_TRUE(grabber.isInitialized());
        EXPECT_EQ(grabber.getWidth(), 320.0f);
        grabber.update();
        EXPECT_TRUE(grabber.isFrameNew());
    }

    grabber.setDeviceID(1);
    {
        kit::ConsoleCapture console;
        EXPECT_FALSE(grabber.setup(641, 480));
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_NE(console.lines()[0].find("reopened capture device 0 at 320 x 240 as it was"), std::string::npos)
            << console.text();
    }
    ASSERT_TRUE(grabber.isInitialized());
    EXPECT_EQ(grabber.getDeviceID(), 0);
    EXPECT_EQ(grabber.getWidth(), 320.0f);
    EXPECT_EQ(fake->openSessions(), 1);
    grabber.update();
    EXPECT_TRUE(grabber.isFrameNew());
    EXPECT_FALSE(grabber.wasReopened());

    fake->devices[0].failOpen = true;  // what ran cannot come back now
    grabber.setDeviceID(1);
    {
        kit::ConsoleCapture console;
        EXPECT_FALSE(grabber.setup(641, 480));
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_NE(console.lines()[0].find("could not reopen capture device 0 either"), std::string::npos) << console.text();
    }
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_EQ(fake->openSessions(), 0);
}

// A mode that fails before its first picture brings back what ran at the
// next update, which says so; a failure after pictures came closes as before.
TEST(Grabber, ModeThatFailsBeforeItsFirstPictureFallsBack) {
    kit::ScopedFakeCapture fake;
    fake->devices = {{"a"}};
    fake->devices[0].maxWidth = 640;
    fake->devices[0].refuseLate = true;
    ofVideoGrabber grabber;
    ASSERT_TRUE(grabber.setup(320, 240));
    grabber.update();
    ASSERT_TRUE(grabber.setup(1280, 720));  // opens, fails at its first poll
    {
        kit::ConsoleCapture console;
        grabber.update();
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_NE(console.lines()[0].find("capture device 0 at 1280 x 720 stopped before its first picture: \"a\" cannot "
                                          "capture at 1280 x 720; reopened capture device 0 at 320 x 240 as it was"),
                  std::string::npos)
            << console.text();
    }
    EXPECT_TRUE(grabber.wasReopened());
    ASSERT_TRUE(grabber.isInitialized());
    EXPECT_EQ(grabber.getWidth(), 320.0f);
    grabber.update();
    EXPECT_FALSE(grabber.wasReopened());
    EXPECT_TRUE(grabber.isFrameNew());

    // Asked again before the failing mode showed anything: what comes back
    // is still the device that showed pictures.
    ASSERT_TRUE(grabber.setup(1280, 720));
    ASSERT_TRUE(grabber.setup(800, 600));
    for (int i = 0; i < 3; ++i) grabber.update();
    ASSERT_TRUE(grabber.isInitialized());
    EXPECT_EQ(grabber.getWidth(), 320.0f);
    EXPECT_TRUE(grabber.isFrameNew());

    // Once the new mode has shown a picture, nothing falls back any more.
    fake->devices[0].failAfterPolls = 2;
    ASSERT_TRUE(grabber.setup(640, 480));
    grabber.update();
    ASSERT_TRUE(grabber.isFrameNew());
    grabber.update();
    EXPECT_FALSE(grabber.isInitialized());
    EXPECT_FALSE(grabber.wasReopened());
    EXPECT_EQ(fake->openSessions(), 0);
}

TEST(Grabber, DestroyingAnOpenGrabberClosesIt) {
    kit::ScopedFakeCapture fake;
    fake->devices = {{"a"}};
    {
        ofVideoGrabber grabber;
        ASSERT_TRUE(grabber.setup(32, 24));
        EXPECT_EQ(fake->openSessions(), 1);
    }
    EXPECT_EQ(fake->openSessions(), 0);
}

TEST(FrameMailbox, OnlyTheNewestPictureIsTaken) {
    kit::FrameMailbox box;
    EXPECT_FALSE(box.takeNewest());
    for (int i = 1; i <= 3; ++i) {
        kit::VideoFrame& f = box.beginWrite(4, 2, 12, 3);
        std::memset(f.bytes.data(), i, f.bytes.size());
        box.publish();
    }
    ASSERT_TRUE(box.takeNewest());
    EXPECT_EQ(box.current().sequence, 3u);
    EXPECT_EQ(box.current().bytes[0], 3);
    EXPECT_EQ(box.droppedCount(), 2u);
    EXPECT_FALSE(box.takeNewest()) << "nothing newer";
    EXPECT_EQ(box.current().sequence, 3u);
}

TEST(FrameMailbox, SteadySizeReusesItsBuffers) {
    kit::FrameMailbox box;
    const unsigned char* seen[3] = {};
    for (int i = 0; i < 12; ++i) {
        box.beginWrite(64, 48, 192, 3);
        box.publish();
        box.takeNewest();
        const unsigned char* p = box.current().data();
        bool known = false;
        for (auto& s : seen) {
            if (s == p) known = true;
            if (!known && s == nullptr) {
                s = p;
                known = true;
            }
        }
        EXPECT_TRUE(known) << "a fourth buffer appeared at picture " << i;
    }
}

// A capture thread publishing as fast as it can while the main thread takes:
// every picture taken is whole (never half old, half new) and newer than the
// one before.
TEST(FrameMailbox, HandOverBetweenThreadsNeverTearsAPicture) {
    kit::FrameMailbox box;
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (unsigned i = 1; !stop.load(); ++i) {
            const int w = 16 + static_cast<int>(i % 3) * 8;  // sizes change too
            kit::VideoFrame& f = box.beginWrite(w, 8, w * 4, 4);
            std::memset(f.bytes.data(), static_cast<int>(i & 0xFF), f.bytes.size());
            box.publish();
        }
    });
    std::uint64_t last = 0;
    int taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (taken < 2000 && std::chrono::steady_clock::now() < deadline) {
        if (!box.takeNewest()) continue;
        const kit::VideoFrame& f = box.current();
        ASSERT_GT(f.sequence, last);
        last = f.sequence;
        ASSERT_EQ(f.bytes.size(), static_cast<size_t>(f.strideBytes) * static_cast<size_t>(f.height));
        const unsigned char first = f.bytes[0];
        for (unsigned char b : f.bytes) ASSERT_EQ(b, first);
        ASSERT_EQ(first, static_cast<unsigned char>(f.sequence & 0xFF));
        ++taken;
    }
    stop = true;
    producer.join();
    EXPECT_GT(taken, 0);
}

}  // namespace
