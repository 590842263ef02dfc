// Preset and start-up settings paths that hold something other than a file:
// saving never replaces it, and neither list offers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "FileNodes.h"
#include "StorageTestSupport.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using filenodes::Node;

// Sorts the names so that two listings compare equal whatever order the directory iterator
// returns.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SavingOverANode : public ::testing::TestWithParam<Node> {
protected:
    void SetUp() override {
        // Only the device kinds need root, so for an ordinary user the other kinds still run.
        if (filenodes::needsRoot(GetParam()) && ::geteuid() != 0)
            GTEST_SKIP() << "a device node can only be made by root";
    }
};

TEST_P(SavingOverANode, APresetSlotIsRefusedKeptAndNotIndexed) {
    const Node node = GetParam();
    testsupport::TempDataRoot root;
    // Directory 0 with slot 1 and the name "x" is saved to this path, so the node sits exactly
    // where the save would write.
    const std::string path = "presets/d/slot_1_x.json";
    const fs::path spare = root.path() / "spare";
    fs::create_directories(spare);
    filenodes::makeNode(node, root.path() / path, spare);
    root.write("presets/d/slot_2_good.json", "{\"slot\":2,\"NAME\":\"good\"}");
    const auto before = entriesOf(root.path() / "presets/d");

    GuiApp gui;
    {
        // Indexing runs under its own capture so that its lines are not counted among the save's
        // lines.
        kit::ConsoleCapture quiet;
        gui.indexPresetDirectories();
        gui.reindexAllPresetNames();
    }
    kit::ConsoleCapture console;
    // The save must fail rather than replace the node.
    EXPECT_FALSE(gui.savePreset(0, 1, "x"));
    // The two lines every save prints, then the one refusal.
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 3u) << console.text();
    EXPECT_NE(lines[2].find("Error saving json to " + path), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(filenodes::kindText(node)), std::string::npos) << lines[2];
    filenodes::expectNodeKept(node, root.path() / path, spare);
    // The entries match the listing taken before the save, so no temporary file was left next to
    // the node.
    EXPECT_EQ(entriesOf(root.path() / "presets/d"), before);  // no temporary file left behind

    // The listing leaves it out: the good file is the first one listed, and
    // nothing is said about the node.
    console.clear();
    gui.indexPresetNames(0);
    EXPECT_EQ(gui.presetNamesByFileOrder[0], "good");
    // Slot 1 holds the node, yet it reads as empty, so the node was never taken for a preset.
    EXPECT_EQ(gui.presetNamesBySlot[1], "no preset found");
    EXPECT_EQ(gui.presetNamesBySlot[2], "good");
    EXPECT_FALSE(console.contains("slot_1_x")) << console.text();
}

TEST_P(SavingOverANode, AStartUpSettingsFileIsRefusedKeptAndNotListed) {
    const Node node = GetParam();
    testsupport::TempDataRoot root;
    const fs::path spare = root.path() / "spare";
    fs::create_directories(spare);
    filenodes::makeNode(node, root.path() / "initFiles/a.json", spare);
    root.write("initFiles/b.json", "{}");
    const auto before = entriesOf(root.path() / "initFiles");

    GuiApp gui;
    kit::ConsoleCapture console;
    EXPECT_FALSE(gui.saveInitSettings("a", false));
    // A settings save prints only its refusal, unlike the preset save, which prints three lines.
    ASSERT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_TRUE(console.contains("Error saving json to initFiles/a.json")) << console.text();
    EXPECT_TRUE(console.contains(filenodes::kindText(node))) << console.text();
    filenodes::expectNodeKept(node, root.path() / "initFiles/a.json", spare);
    EXPECT_EQ(entriesOf(root.path() / "initFiles"), before);

    console.clear();
    gui.indexInitFiles();
    EXPECT_EQ(gui.initSettingNames[0], "b");
    // The second entry keeps "blah blah", which shows that a.json took no place in the list.
    EXPECT_EQ(gui.initSettingNames[1], "blah blah");
    EXPECT_FALSE(console.contains("a.json")) << console.text();
}

// Each kind runs both tests, named by filenodes::nodeTestName.
INSTANTIATE_TEST_SUITE_P(Nodes, SavingOverANode,
                         ::testing::Values(Node::Fifo, Node::LinkToFifo, Node::Folder, Node::Socket, Node::Device,
                                           Node::LinkToDevice),
                         filenodes::nodeTestName);

}  // namespace
