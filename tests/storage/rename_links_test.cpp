// A save under a new name writes the new file and then removes the old one.
// When the two names lead to one file (a symbolic link either way, a chain
// of links, a hard link), the removal must never take the saved content
// with it: after the save the new name reads what was saved, and whatever
// is left under the old name holds it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>

#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct World {
    testsupport::TempDataRoot root;
    GuiApp gui;
};

// What joins the old name and the new one before the save.
enum class Link { NewNameToOld, NewNameToOldByAChain, OldNameToNew, HardLink };

const char* linkName(Link l) {
    switch (l) {
        case Link::NewNameToOld: return "new_name_links_to_the_old_file";
        case Link::NewNameToOldByAChain: return "new_name_links_to_the_old_file_through_another_link";
        case Link::OldNameToNew: return "old_name_links_to_the_new_file";
        case Link::HardLink: return "both_names_are_hard_links";
    }
    return "?";
}

void PrintTo(Link l, std::ostream* os) { *os << linkName(l); }

// `oldFile` holds the old content; afterwards both names exist, joined by `l`.
void join(Link l, const fs::path& oldFile, const fs::path& newFile) {
    switch (l) {
        case Link::NewNameToOld: fs::create_symlink(oldFile.filename(), newFile); break;
        case Link::NewNameToOldByAChain:
            fs::create_symlink(oldFile.filename(), oldFile.parent_path() / "middle");
            fs::create_symlink("middle", newFile);
            break;
        case Link::OldNameToNew:
            fs::rename(oldFile, newFile);
            fs::create_symlink(newFile.filename(), oldFile);
            break;
        case Link::HardLink: fs::create_hard_link(oldFile, newFile); break;
    }
}

struct Writer {
    const char* name;
    const char* oldFile;   // relative to the data root
    const char* newFile;
    bool saysDeleted;      // prints "deleted " + the old file when it removes it
    void (*prepare)(World&);                           // writes the old file
    bool (*save)(World&, const kit::ConsoleCapture&);  // indexes, renames; true when it reports a save
    bool (*holdsSaved)(const nlohmann::json&);
    bool (*listsNewName)(World&);                      // the index, read again, names the new file
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// The first value of "ch1Adjust", or -1 when the document has none.
float ch1Adjust0(const nlohmann::json& preset) {
    const nlohmann::json::json_pointer at("/BLOCK_1/ch1Adjust/0");
    return preset.contains(at) && preset.at(at).is_number() ? preset.at(at).get<float>() : -1.0f;
}

void savePresetWith(World& w, int slot, const std::string& name, float value) {
    kit::ConsoleCapture quiet;
    w.gui.ch1Adjust.values[0] = value;
    ASSERT_TRUE(w.gui.savePreset(0, slot, name));
}

void indexPresets(World& w) {
    kit::ConsoleCapture quiet;
    fs::create_directories(w.root.path() / "presets/basics");
    w.gui.indexPresetDirectories();
    w.gui.reindexAllPresetNames();
}

bool slotThreeIsNew(World& w) {
    indexPresets(w);
    return w.gui.presetNameTable[0][3] == "new";
}

const Writer kWriters[] = {
    {"preset_bar", "presets/basics/slot_3_old.json", "presets/basics/slot_3_new.json", true,
     [](World& w) {
         indexPresets(w);
         savePresetWith(w, 3, "old", 0.25f);
     },
     [](World& w, const kit::ConsoleCapture&) {
         indexPresets(w);
         EXPECT_EQ(w.gui.presetNameTable[0][3], "old");
         w.gui.ch1Adjust.values[0] = 0.75f;
         return w.gui.saveOverCurrentPreset(0, 3, "new");
     },
     [](const nlohmann::json& d) { return d.value("NAME", "") == "new" && ch1Adjust0(d) == 0.75f; }, slotThreeIsNew},
    {"start_up_settings_dialog", "initFiles/live.json", "initFiles/stage.json", false,
     [](World& w) { w.root.write("initFiles/live.json", "{\"input2 device id\":9,\"load on default\":false}"); },
     [](World& w, const kit::ConsoleCapture&) {
         {
             kit::ConsoleCapture quiet;
             w.gui.indexInitFiles();
         }
         w.gui.input2DeviceId = 1;
         return w.gui.saveInitSettingsFromDialog("live", "stage", false, true);
     },
     [](const nlohmann::json& d) { return d.value("input2 device id", 0) == 1; },
     [](World& w) {
         const auto& names = w.gui.initSettingNames;
         return std::find(names.begin(), names.end(), "stage") != names.end();
     }},
    // The merge into a slot that held another name: slot 3 of "basics",
    // merged from slots 1 and 2, whose values add up.
    {"merge", "presets/basics/slot_3_old.json", "presets/basics/slot_3_new.json", true,
     [](World& w) {
         indexPresets(w);
         savePresetWith(w, 1, "first", 0.25f);
         savePresetWith(w, 2, "second", 0.5f);
         savePresetWith(w, 3, "old", 0.125f);
     },
     [](World& w, const kit::ConsoleCapture& console) {
         indexPresets(w);
         EXPECT_EQ(w.gui.presetNameTable[0][3], "old");
         w.gui.mergePresets(0, 1, 0, 2, 0, 3, "new", 0);
         return console.contains("saved new") && !console.contains("could not be written");
     },
     [](const nlohmann::json& d) { return d.value("NAME", "") == "new" && ch1Adjust0(d) == 0.75f; }, slotThreeIsNew},
};

nlohmann::json documentAt(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return nlohmann::json::parse(in, nullptr, false);
}

class RenameSaveThroughLinks : public ::testing::TestWithParam<std::tuple<Writer, Link>> {};

TEST_P(RenameSaveThroughLinks, KeepsTheSavedContentUnderTheNewName) {
    const auto& [writer, link] = GetParam();
    World w;
    writer.prepare(w);
    const fs::path oldFile = w.root.path() / writer.oldFile;
    const fs::path newFile = w.root.path() / writer.newFile;
    join(link, oldFile, newFile);

    kit::ConsoleCapture console;
    EXPECT_TRUE(writer.save(w, console)) << console.text();
    ASSERT_TRUE(fs::exists(newFile)) << "nothing under the new name\n" << console.text();
    EXPECT_TRUE(writer.holdsSaved(documentAt(newFile))) << w.root.read(writer.newFile);
    // No stale copy stays beside it under the old name.
    if (fs::exists(oldFile)) {
        EXPECT_TRUE(writer.holdsSaved(documentAt(oldFile))) << w.root.read(writer.oldFile);
    }
    if (writer.saysDeleted) {
        const bool gone = !fs::exists(fs::symlink_status(oldFile));
        EXPECT_EQ(console.contains(std::string("deleted ") + writer.oldFile), gone) << console.text();
    }
    EXPECT_TRUE(writer.listsNewName(w));
}

INSTANTIATE_TEST_SUITE_P(
    WritersAndLinks, RenameSaveThroughLinks,
    ::testing::Combine(::testing::ValuesIn(kWriters),
                       ::testing::Values(Link::NewNameToOld, Link::NewNameToOldByAChain, Link::OldNameToNew,
                                         Link::HardLink)),
    [](const ::testing::TestParamInfo<std::tuple<Writer, Link>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + linkName(std::get<1>(info.param));
    });

}  // namespace
