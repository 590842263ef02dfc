// Listing the capture devices into the control state: the count, the names in
// list order and the 20 menu entries padded with "none found".
#include <gtest/gtest.h>

#include <string>

#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/video/FakeCapture.h"

namespace {

// Replaces whatever devices the fake backend holds with `count` devices named "camera 0" onward,
// so each test knows every name and its list position.
void plugIn(kit::FakeCaptureBackend& backend, int count) {
    backend.devices.clear();
    for (int i = 0; i < count; ++i) backend.devices.push_back({"camera " + std::to_string(i)});
}

TEST(IndexVideoDevices, CountNamesAndPadding) {
    // The counts cover no device, a partly filled menu, exactly the 20 menu entries, and more
    // devices than entries; with 25, the count and names hold all 25.
    for (int count : {0, 3, 20, 25}) {
        SCOPED_TRACE(count);
        kit::ScopedFakeCapture fake;
        plugIn(fake.backend(), count);
        GuiApp gui;
        kit::ConsoleCapture console;
        gui.indexVideoDevices();

        // Indexing must print nothing, even when no device is found.
        EXPECT_TRUE(console.lines().empty()) << console.text();
        EXPECT_EQ(gui.videoDeviceCount, count);  // every device counts, past 20 too
        ASSERT_EQ(gui.videoDeviceNames.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(gui.videoDeviceNames[static_cast<size_t>(i)], "camera " + std::to_string(i));
        // With count 3, entries 0 to 2 are camera names and 3 to 19 read "none found".
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(gui.videoDeviceNameList[static_cast<size_t>(i)], i < count ? "camera " + std::to_string(i) : "none found");
    }
}

TEST(IndexVideoDevices, RescanShowsExactlyTheDevicesFoundNow) {
    kit::ScopedFakeCapture fake;
    plugIn(fake.backend(), 3);
    GuiApp gui;
    gui.indexVideoDevices();
    fake->devices.erase(fake->devices.begin());  // camera 0 unplugged
    gui.indexVideoDevices();
    EXPECT_EQ(gui.videoDeviceCount, 2);
    EXPECT_EQ(gui.videoDeviceNames, (std::vector<std::string>{"camera 1", "camera 2"}));
    // Entry 2 held camera 2 before; a rescan rebuilds the list instead of keeping old entries.
    EXPECT_EQ(gui.videoDeviceNameList[2], "none found");
    fake->devices.push_back({"capture card"});
    gui.indexVideoDevices();
    EXPECT_EQ(gui.videoDeviceNames, (std::vector<std::string>{"camera 1", "camera 2", "capture card"}));
}

TEST(IndexVideoDevices, OddNamesAreKeptAsTheyAre) {
    kit::ScopedFakeCapture fake;
    // Format specifiers, an empty name, bytes outside ASCII with a double space, and a duplicate
    // pair must all pass unchanged, duplicates not merged.
    fake->devices = {{"%s%n %d"}, {""}, {"Cam\xC3\xA9ra  (USB)"}, {"same"}, {"same"}};
    GuiApp gui;
    gui.indexVideoDevices();
    EXPECT_EQ(gui.videoDeviceNameList[0], "%s%n %d");
    EXPECT_EQ(gui.videoDeviceNameList[1], "");
    EXPECT_EQ(gui.videoDeviceNameList[2], "Cam\xC3\xA9ra  (USB)");
    EXPECT_EQ(gui.videoDeviceNameList[3], "same");
    EXPECT_EQ(gui.videoDeviceNameList[4], "same");
    EXPECT_EQ(gui.videoDeviceNameList[5], "none found");
}

}  // namespace
