// A save under a new name writes the new file and then removes the old one.
// When the two names lead to one file (a symbolic link either way, a chain
// of links, a hard link), the removal must never take the saved content
// with it: after the save the new name reads what was saved, and whatever
// is left under the old name holds it too. An old name that is only a link
// to the saved file goes, as a stale hard link does; one the saved name
// passes through stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>

#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/FileAccess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct World {
    testsupport::TempDataRoot root;
    GuiApp gui;
};

// What joins the old name and the new one before the save.
enum class Link { NewNameToOld, NewNameToOldByAChain, NewNameToOldNameThatIsALink, OldNameToNew, HardLink };

const char* linkName(Link l) {
    switch (l) {
        case Link::NewNameToOld: return "new_name_links_to_the_old_file";
        case Link::NewNameToOldByAChain: return "new_name_links_to_the_old_file_through_another_link";
        case Link::NewNameToOldNameThatIsALink: return "new_name_links_to_the_old_name_which_links_elsewhere";
        case Link::OldNameToNew: return "old_name_links_to_the_new_file";
        case Link::HardLink: return "both_names_are_hard_links";
    }
    return "?";
}

const Link kLinks[] = {Link::NewNameToOld, Link::NewNameToOldByAChain, Link::NewNameToOldNameThatIsALink,
                       Link::OldNameToNew, Link::HardLink};

// Whether the old name is still there after the save: it stays when the
// saved name leads through it; a link to the saved file, or a hard link that
// the save left holding the old content, goes.
bool oldNameStays(Link l) {
    return l == Link::NewNameToOld || l == Link::NewNameToOldByAChain || l == Link::NewNameToOldNameThatIsALink;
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
        case Link::NewNameToOldNameThatIsALink: {
            // The content lies outside the listed folder, under a name no listing takes.
            const fs::path content = oldFile.parent_path().parent_path() / "content_file";
            fs::rename(oldFile, content);
            fs::create_symlink(content, oldFile);
            fs::create_symlink(oldFile.filename(), newFile);
            break;
        }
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
    bool (*saveUnderOwnName)(World&, const kit::ConsoleCapture&);  // indexes, saves under the old name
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
     [](World& w, const kit::ConsoleCapture&) {
         indexPresets(w);
         return w.gui.saveOverCurrentPreset(0, 3, "old");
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
     [](World& w, const kit::ConsoleCapture&) {
         {
             kit::ConsoleCapture quiet;
             w.gui.indexInitFiles();
         }
         // A rename confirmed with the chosen file's own name.
         return w.gui.saveInitSettingsFromDialog("live", "live", false, true);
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
     [](World& w, const kit::ConsoleCapture& console) {
         indexPresets(w);
         w.gui.mergePresets(0, 1, 0, 2, 0, 3, "old", 0);
         return console.contains("saved old") && !console.contains("could not be written");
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
    // No stale copy stays beside it under the old name, and no second name
    // of the saved file that the save could remove.
    EXPECT_EQ(fs::exists(fs::symlink_status(oldFile)), oldNameStays(link));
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
    ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kLinks)),
    [](const ::testing::TestParamInfo<std::tuple<Writer, Link>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + linkName(std::get<1>(info.param));
    });

// Replaces `file` as such programs do: a new copy under a temporary name is
// renamed over it, so the name stays and leads to another file.
void replaceByRename(const fs::path& file) {
    const fs::path temporary = file.parent_path() / ".replacement";
    std::error_code ec;
    if (fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, ec)) fs::rename(temporary, file, ec);
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removes `file` and writes what it held under the same name again.
void deleteAndRecreate(const fs::path& file) {
    const std::string contents = contentsOf(file);
    std::error_code ec;
    if (!fs::remove(file, ec)) return;
    std::ofstream(file, std::ios::binary) << contents;
}

// Puts a symbolic link to a new copy in the place of `file` (each time
// another copy, as the name may already be such a link).
void replaceByLinkToACopy(const fs::path& file) {
    static int copies = 0;
    const fs::path copy = file.parent_path().parent_path() / (".copy_" + std::to_string(++copies));
    const fs::path link = file.parent_path() / ".replacement_link";
    std::error_code ec;
    if (!fs::copy_file(file, copy, ec)) return;
    fs::remove(link, ec);
    fs::create_symlink(copy, link, ec);
    if (!ec) fs::rename(link, file, ec);
}

// Another program (a sync tool, an editor) touches the files while the save
// compares the two names, between its lookups.
struct Race {
    const char* name;
    bool underOwnName;      // the save keeps the old name; otherwise it renames
    bool newNameLinksToOld;  // the new name is a link to the old file before the save
    void (*otherProgram)(const fs::path& oldFile, const fs::path& newFile);
};

void PrintTo(const Race& r, std::ostream* os) { *os << r.name; }

const Race kRaces[] = {
    {"own_name_replaced", true, false, [](const fs::path& oldFile, const fs::path&) { replaceByRename(oldFile); }},
    // The saved file is briefly gone, so the lookup fails.
    {"saved_file_missing", false, false,
     [](const fs::path&, const fs::path& newFile) {
         std::error_code ec;
         if (fs::exists(newFile, ec)) fs::rename(newFile, newFile.parent_path() / "moved_away", ec);
     }},
    // The save writes through the new name into the old file, which another
    // program keeps replacing: the old name is still on the new name's way.
    {"old_file_under_the_new_name_replaced_by_rename", false, true,
     [](const fs::path& oldFile, const fs::path&) { replaceByRename(oldFile); }},
    {"old_file_under_the_new_name_deleted_and_recreated", false, true,
     [](const fs::path& oldFile, const fs::path&) { deleteAndRecreate(oldFile); }},
    {"old_file_under_the_new_name_replaced_by_a_link", false, true,
     [](const fs::path& oldFile, const fs::path&) { replaceByLinkToACopy(oldFile); }},
};

struct ScopedLookupHook {
    explicit ScopedLookupHook(std::function<void()> hook) { kit::setBetweenLookupsHookForTesting(std::move(hook)); }
    ~ScopedLookupHook() { kit::setBetweenLookupsHookForTesting(nullptr); }
};

class RenameSaveRacingAnotherProgram : public ::testing::TestWithParam<std::tuple<Writer, Race>> {};

// Whatever the other program does between the lookups, the save keeps the
// file it names as the old one: under its own name nothing is removed, when
// a lookup fails the old file is kept, and an old name the new one leads
// through stays, so the new name still reads what was saved.
TEST_P(RenameSaveRacingAnotherProgram, NeverRemovesTheOldFile) {
    const auto& [writer, race] = GetParam();
    World w;
    writer.prepare(w);
    const fs::path oldFile = w.root.path() / writer.oldFile;
    const fs::path newFile = w.root.path() / writer.newFile;
    if (race.newNameLinksToOld) join(Link::NewNameToOld, oldFile, newFile);

    kit::ConsoleCapture console;
    bool saved = false;
    {
        ScopedLookupHook hook([&] { race.otherProgram(oldFile, newFile); });
        saved = race.underOwnName ? writer.saveUnderOwnName(w, console) : writer.save(w, console);
    }
    EXPECT_TRUE(saved) << console.text();
    EXPECT_TRUE(fs::exists(fs::symlink_status(oldFile))) << "the old file was removed\n" << console.text();
    EXPECT_FALSE(console.contains("deleted ")) << console.text();
    if (race.newNameLinksToOld) {
        ASSERT_TRUE(fs::exists(newFile)) << "the new name leads nowhere\n" << console.text();
        EXPECT_TRUE(writer.holdsSaved(documentAt(newFile))) << w.root.read(writer.newFile);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WritersAndRaces, RenameSaveRacingAnotherProgram,
    ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kRaces)),
    [](const ::testing::TestParamInfo<std::tuple<Writer, Race>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

bool markedDocument(const nlohmann::json& d) {
    return d.is_object() && d.contains("load on default") && d.at("load on default") == true;
}

class RenameAsDefaultThroughLinks : public ::testing::TestWithParam<Link> {};

// The start-up settings dialog saves a rename as the default while the two
// names lead to one file: the saved file keeps its mark, the panel names it,
// and the next launch applies it.
TEST_P(RenameAsDefaultThroughLinks, TheSavedFileStaysTheDefault) {
    World w;
    w.root.write("initFiles/a.json", "{\"input2 device id\":5,\"load on default\":true}");
    w.root.write("initFiles/live.json", "{\"input2 device id\":9,\"load on default\":false}");
    join(GetParam(), w.root.path() / "initFiles/live.json", w.root.path() / "initFiles/stage.json");

    kit::ConsoleCapture console;
    w.gui.indexInitFiles();
    w.gui.input2DeviceId = 1;
    EXPECT_TRUE(w.gui.saveInitSettingsFromDialog("live", "stage", true, true)) << console.text();
    const nlohmann::json saved = documentAt(w.root.path() / "initFiles/stage.json");
    EXPECT_TRUE(markedDocument(saved)) << saved.dump();
    EXPECT_EQ(saved.value("input2 device id", 0), 1);
    EXPECT_FALSE(markedDocument(documentAt(w.root.path() / "initFiles/a.json"))) << "the old default is cleared";
    EXPECT_EQ(w.gui.defaultInitName, "stage");

    GuiApp next;
    next.indexInitFiles();
    next.loadDefaultInitSettings();
    EXPECT_EQ(next.input2DeviceId, 1) << console.text();
}

INSTANTIATE_TEST_SUITE_P(Links, RenameAsDefaultThroughLinks, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<Link>& info) { return std::string(linkName(info.param)); });

// "zzz" is saved as the default while "aaa", listed before it, leads to the
// same file by a link (either way), and another program replaces that file
// between the lookups that decide which marks to clear.
struct MarkLink {
    const char* name;
    const char* link;     // in initFiles, a link to `content`
    const char* content;  // the file both names lead to, which the other program replaces
};

void PrintTo(const MarkLink& m, std::ostream* os) { *os << m.name; }

const MarkLink kMarkLinks[] = {
    {"listed_name_links_to_the_saved_one", "aaa.json", "zzz.json"},
    {"saved_name_links_to_the_listed_one", "zzz.json", "aaa.json"},
};

struct Replacement {
    const char* name;
    void (*apply)(const fs::path&);
};

void PrintTo(const Replacement& r, std::ostream* os) { *os << r.name; }

const Replacement kReplacements[] = {
    {"replaced_by_rename", replaceByRename},
    {"deleted_and_recreated", deleteAndRecreate},
    {"replaced_by_a_link", replaceByLinkToACopy},
};

class SaveAsDefaultRacingAnotherProgram : public ::testing::TestWithParam<std::tuple<MarkLink, Replacement>> {};

// The mark just written stays, and the next launch applies the saved file.
TEST_P(SaveAsDefaultRacingAnotherProgram, KeepsTheMarkJustWritten) {
    const auto& [link, replacement] = GetParam();
    World w;
    const fs::path folder = w.root.path() / "initFiles";
    w.root.write(std::string("initFiles/") + link.content, "{\"input2 device id\":9,\"load on default\":false}");
    fs::create_symlink(link.content, folder / link.link);

    kit::ConsoleCapture console;
    w.gui.indexInitFiles();
    ASSERT_EQ(w.gui.initSettingNames[0], "aaa");
    ASSERT_EQ(w.gui.initSettingNames[1], "zzz");
    w.gui.input2DeviceId = 4;
    {
        ScopedLookupHook hook([&] { replacement.apply(folder / link.content); });
        ASSERT_TRUE(w.gui.saveInitSettings("zzz", true)) << console.text();
    }
    const nlohmann::json saved = documentAt(folder / "zzz.json");
    EXPECT_TRUE(markedDocument(saved)) << saved.dump() << "\n" << console.text();
    EXPECT_EQ(saved.value("input2 device id", 0), 4);

    GuiApp next;
    next.indexInitFiles();
    next.loadDefaultInitSettings();
    EXPECT_EQ(next.input2DeviceId, 4) << console.text();
}

INSTANTIATE_TEST_SUITE_P(
    LinksAndReplacements, SaveAsDefaultRacingAnotherProgram,
    ::testing::Combine(::testing::ValuesIn(kMarkLinks), ::testing::ValuesIn(kReplacements)),
    [](const ::testing::TestParamInfo<std::tuple<MarkLink, Replacement>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
