// Messages arriving on other threads while the main thread runs its frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MidiTestSupport.h"

namespace {

TEST(MidiThreads, ManySendersWhileFramesRun) {
    miditest::FakeMidiApp fake;
    GuiApp& app = *fake.app;
    fake.system->setPorts({"Knobs"});
    app.openMidiPort("Knobs");
    ASSERT_TRUE(fake.system->isOpen());

    // Each sender cycles through four kinds of message by (i + t) % 4, so the senders stay out of
    // step: two control-change ranges, a one-byte message and a three-byte message.
    constexpr int kSenders = 4, kMessagesEach = 3000;
    std::atomic<int> running{kSenders};
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kMessagesEach; ++i) {
                switch ((i + t) % 4) {
                    case 0: fake.system->deliver(miditest::cc(16 + i % 8, i % 128, 1 + t)); break;
                    case 1: fake.system->deliver(miditest::cc(120 + i % 8, (i * 7) % 128)); break;
                    case 2: fake.system->deliver({0xF8}); break;
                    default: fake.system->deliver({0x90, static_cast<unsigned char>(i % 128), 64}); break;
                }
            }
            --running;
        });
    }
    std::size_t largest = 0;
    int frames = 0;
    // Frames keep running until every sender has finished, and at least ten frames run even if the
    // senders finish first.
    while (running > 0 || frames < 10) {
        app.update();
        {
            std::lock_guard<std::mutex> lock(app.midiMessagesMutex);
            largest = std::max(largest, app.midiMessages.size());
        }
        // While messages are still arriving, every midiCC value must stay within -1..1 whatever
        // order they land in.
        for (float v : midiCC) ASSERT_TRUE(v >= -1.0f && v <= 1.0f);
        ++frames;
    }
    for (auto& s : senders) s.join();
    // The list stays at or below ten in every frame observed, and is full at exactly ten after the
    // flood.
    EXPECT_LE(largest, 10u);
    EXPECT_EQ(app.midiMessages.size(), 10u);

    // A known final sequence: the first six knobs, then four of them again.
    const int finalValues[6] = {0, 62, 63, 64, 127, 100};
    // Knobs 16 to 21 fill midiCC[0] to [5] as (v - 63.5) / 63.5; for example, 62 gives -1.5 / 63.5
    // = -0.023622 and 100 gives 36.5 / 63.5 = 0.574803.
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(fake.system->deliver(miditest::cc(16 + k, finalValues[k])));
    // Knobs 120 to 123 land in midiCC[8] to [11], which is apart from the first range.
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(fake.system->deliver(miditest::cc(120 + k, 127 - k)));
    app.update();
    EXPECT_EQ(midiCC[0], -1.0f);
    EXPECT_EQ(midiCC[1], -0.023622047f);
    EXPECT_EQ(midiCC[2], -0.007874016f);
    EXPECT_EQ(midiCC[3], 0.007874016f);
    EXPECT_EQ(midiCC[4], 1.0f);
    EXPECT_EQ(midiCC[5], 0.5748032f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(midiCC[8 + k], (static_cast<float>(127 - k) - 63.5f) / 63.5f);
}

TEST(MidiThreads, ClosingWhileASenderRuns) {
    miditest::FakeMidiApp fake;
    GuiApp& app = *fake.app;
    fake.system->setPorts({"Knobs", "Other"});
    app.openMidiPort("Knobs");
    std::atomic<bool> stop{false};
    // One sender keeps delivering knob 16 at 127 while this thread switches ports fifty times,
    // ending on Knobs because i = 49 is odd.
    std::thread sender([&] {
        while (!stop) fake.system->deliver(miditest::cc(16, 127));
    });
    for (int i = 0; i < 50; ++i) {
        app.openMidiPort(i % 2 ? "Knobs" : "Other");
        app.update();
    }
    app.exit();
    // The sender is still running here, so the size is read under the lock.
    const std::size_t after = [&] {
        std::lock_guard<std::mutex> lock(app.midiMessagesMutex);
        return app.midiMessages.size();
    }();
    EXPECT_LE(after, 10u);
    stop = true;
    sender.join();
    // The port is found closed after exit, even though the sender kept delivering until stop was
    // set.
    EXPECT_FALSE(fake.system->isOpen());
}

}  // namespace
