// The grabber and its newest-picture mailbox on the fake backend: opening,
// the size obtained, closing, and the hand-over between a capture thread and
// the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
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
