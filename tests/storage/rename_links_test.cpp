// A save under a new name writes the new file and then removes the old one.
// When the two names lead to one file (a symbolic link either way, a chain
// of links, a hard link), the removal must never take the saved content
// with it: after the save the new name reads what was saved, and whatever
// is left under the old name holds it too. An old name that is only a link
// to the saved file goes, as a stale hard link does; one the saved name
// passes through stays. The same holds where the file system itself gives
// one file two spellings: a case-insensitive volume, a second mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Volumes.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/FileAccess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Place;
using testsupport::Volume;

// The names a rename save takes a file from and to, the volume it lies on,
// and what joins the two names before the save.
struct Layout {
    const char* name;
    Volume volume;
    const char* oldName;
    const char* newName;
    // `oldFile` holds the old content; afterwards both names exist, joined.
    // None where the volume alone makes the two names one, or keeps them two.
    void (*join)(const Place&, const fs::path& oldFile, const fs::path& newFile);
    // Whether the old name is still there after the save: it stays when the
    // saved name leads through it, or is it under another spelling; a link to
    // the saved file, or a hard link that the save left holding the old
    // content, goes.
    bool oldNameStays;
};

void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name;
}

std::string layoutName(const Layout& l) {
    return std::string(testsupport::volumeName(l.volume)) + "_" + l.name;
}

// `file` spelled through the second mount of the place's folder.
fs::path throughTheSecondMount(const Place& place, const fs::path& file) {
    return place.secondMount / fs::relative(file, place.base);
}

void linkNewNameToOld(const Place&, const fs::path& oldFile, const fs::path& newFile) {
    fs::create_symlink(oldFile.filename(), newFile);
}

const Layout kTwoNames{"two_names", Volume::Ordinary, "old", "new", nullptr, false};
const Layout kNewNameLinksToOld{
    "new_name_links_to_the_old_file", Volume::Ordinary, "old", "new", linkNewNameToOld, true};
const Layout kOldFileUnderANewSpelling{
    "new_name_is_the_old_one_in_lower_case", Volume::CaseInsensitive, "Old", "old", nullptr, true};
const Layout kNewNameLinksToOldThroughASecondMount{
    "new_name_links_to_the_old_file_through_the_other_mount",
    Volume::SecondMount,
    "old",
    "new",
    [](const Place& place, const fs::path& oldFile, const fs::path& newFile) {
        fs::create_symlink(throughTheSecondMount(place, oldFile), newFile);
    },
    true};

const Layout kLayouts[] = {
    kNewNameLinksToOld,
    {"new_name_links_to_the_old_file_through_another_link", Volume::Ordinary, "old", "new",
     [](const Place&, const fs::path& oldFile, const fs::path& newFile) {
         fs::create_symlink(oldFile.filename(), oldFile.parent_path() / "middle");
         fs::create_symlink("middle", newFile);
     },
     true},
    {"new_name_links_to_the_old_name_which_links_elsewhere", Volume::Ordinary, "old", "new",
     [](const Place&, const fs::path& oldFile, const fs::path& newFile) {
         // The content lies outside the listed folder, under a name no listing takes.
         const fs::path content = oldFile.parent_path().parent_path() / "content_file";
         fs::rename(oldFile, content);
         fs::create_symlink(content, oldFile);
         fs::create_symlink(oldFile.filename(), newFile);
     },
     true},
    {"old_name_links_to_the_new_file", Volume::Ordinary, "old", "new",
     [](const Place&, const fs::path& oldFile, const fs::path& newFile) {
         fs::rename(oldFile, newFile);
         fs::create_symlink(newFile.filename(), oldFile);
     },
     false},
    {"both_names_are_hard_links", Volume::Ordinary, "old", "new",
     [](const Place&, const fs::path& oldFile, const fs::path& newFile) { fs::create_hard_link(oldFile, newFile); },
     false},
    // A case-insensitive volume (a FAT or exFAT stick, an SMB share) holds one
    // entry for both spellings: the save writes the old file, which stays.
    kOldFileUnderANewSpelling,
    {"new_name_is_the_old_one_in_upper_case", Volume::CaseInsensitive, "old", "OLD", nullptr, true},
    {"new_name_is_the_old_one_accented_in_upper_case", Volume::CaseInsensitive, "café", "CAFÉ", nullptr, true},
    // The volume upcases: "ς", "σ" and "Σ" are one letter there.
    {"new_name_is_the_old_one_in_lower_case_with_a_final_sigma", Volume::CaseInsensitive, "ΦΩΣ", "φως", nullptr, true},
    // ... while another name there is a rename like any other.
    {"another_name", Volume::CaseInsensitive, "Old", "new", nullptr, false},
    // One folder reached by two paths: the names differ, the file is one.
    kNewNameLinksToOldThroughASecondMount,
    {"old_name_links_to_the_new_file_through_the_other_mount", Volume::SecondMount, "old", "new",
     [](const Place& place, const fs::path& oldFile, const fs::path& newFile) {
         fs::rename(oldFile, newFile);
         fs::create_symlink(throughTheSecondMount(place, newFile), oldFile);
     },
     false},
};

struct World {
    World(const Place& place, const Layout& layout)
        : root(place.base), oldName(layout.oldName), newName(layout.newName) {}
    testsupport::TempDataRoot root;
    GuiApp gui;
    std::string oldName;
    std::string newName;
};

struct Writer {
    const char* name;
    std::string (*fileOf)(const std::string& name);    // relative to the data root
    bool saysDeleted;                                  // prints "deleted " + the old file when it removes it
    void (*prepare)(World&);                           // writes the old file
    bool (*save)(World&, const kit::ConsoleCapture&);  // indexes, renames; true when it reports a save
    bool (*saveUnderOwnName)(World&, const kit::ConsoleCapture&);  // indexes, saves under the old name
    bool (*holdsSaved)(const World&, const nlohmann::json&);
    bool (*listsNewName)(World&);  // the index, read again, names the new file
};

void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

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
    return w.gui.presetNameTable[0][3] == w.newName;
}

std::string slotThreeFile(const std::string& name) {
    return "presets/basics/slot_3_" + name + ".json";
}
std::string settingsFile(const std::string& name) {
    return "initFiles/" + name + ".json";
}

bool presetSavedUnderTheNewName(const World& w, const nlohmann::json& d) {
    return d.value("NAME", "") == w.newName && ch1Adjust0(d) == 0.75f;
}

const Writer kWriters[] = {
    {"preset_bar", slotThreeFile, true,
     [](World& w) {
         indexPresets(w);
         savePresetWith(w, 3, w.oldName, 0.25f);
     },
     [](World& w, const kit::ConsoleCapture&) {
         indexPresets(w);
         EXPECT_EQ(w.gui.presetNameTable[0][3], w.oldName);
         w.gui.ch1Adjust.values[0] = 0.75f;
         return w.gui.saveOverCurrentPreset(0, 3, w.newName);
     },
     [](World& w, const kit::ConsoleCapture&) {
         indexPresets(w);
         return w.gui.saveOverCurrentPreset(0, 3, w.oldName);
     },
     presetSavedUnderTheNewName, slotThreeIsNew},
    {"start_up_settings_dialog", settingsFile, false,
     [](World& w) { w.root.write(settingsFile(w.oldName), "{\"input2 device id\":9,\"load on default\":false}"); },
     [](World& w, const kit::ConsoleCapture&) {
         {
             kit::ConsoleCapture quiet;
             w.gui.indexInitFiles();
         }
         w.gui.input2DeviceId = 1;
         return w.gui.saveInitSettingsFromDialog(w.oldName, w.newName, false, true);
     },
     [](World& w, const kit::ConsoleCapture&) {
         {
             kit::ConsoleCapture quiet;
             w.gui.indexInitFiles();
         }
         // A rename confirmed with the chosen file's own name.
         return w.gui.saveInitSettingsFromDialog(w.oldName, w.oldName, false, true);
     },
     [](const World&, const nlohmann::json& d) { return d.value("input2 device id", 0) == 1; },
     [](World& w) {
         const auto& names = w.gui.initSettingNames;
         return std::find(names.begin(), names.end(), w.newName) != names.end();
     }},
    // The merge into a slot that held another name: slot 3 of "basics",
    // merged from slots 1 and 2, whose values add up.
    {"merge", slotThreeFile, true,
     [](World& w) {
         indexPresets(w);
         savePresetWith(w, 1, "first", 0.25f);
         savePresetWith(w, 2, "second", 0.5f);
         savePresetWith(w, 3, w.oldName, 0.125f);
     },
     [](World& w, const kit::ConsoleCapture& console) {
         indexPresets(w);
         EXPECT_EQ(w.gui.presetNameTable[0][3], w.oldName);
         w.gui.mergePresets(0, 1, 0, 2, 0, 3, w.newName, 0);
         return console.contains("saved " + w.newName) && !console.contains("could not be written");
     },
     [](World& w, const kit::ConsoleCapture& console) {
         indexPresets(w);
         w.gui.mergePresets(0, 1, 0, 2, 0, 3, w.oldName, 0);
         return console.contains("saved " + w.oldName) && !console.contains("could not be written");
     },
     presetSavedUnderTheNewName, slotThreeIsNew},
};

// `file` as its folder lists it. On a case-insensitive volume the entry may
// be listed under another spelling, and the FUSE driver can go on serving a
// spelling that was replaced with the file it named before: what the volume
// holds is read through the spelling it lists.
fs::path listedEntryOf(const fs::path& file) {
    std::error_code ec;
    fs::path folded;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename() == file.filename()) return file;
        if (kit::spellingsFoldAlike(entry.path().filename().string(), file.filename().string())) folded = entry.path();
    }
    return folded.empty() ? file : folded;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(listedEntryOf(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

nlohmann::json documentAt(const fs::path& file) {
    return nlohmann::json::parse(contentsOf(file), nullptr, false);
}

// Runs the test's body on the layout's volume, or skips, saying why this
// machine cannot mount it.
#define ON_VOLUME_OF(layout, body)                                                       \
    do {                                                                                 \
        const std::string cannotMount = testsupport::runOnVolume((layout).volume, body); \
        if (!cannotMount.empty()) GTEST_SKIP() << cannotMount;                           \
    } while (false)

class RenameSaveThroughLinks : public ::testing::TestWithParam<std::tuple<Writer, Layout>> {};

TEST_P(RenameSaveThroughLinks, KeepsTheSavedContentUnderTheNewName) {
    const auto& [writer, layout] = GetParam();
    ON_VOLUME_OF(layout, [&](const Place& place) {
        World w(place, layout);
        writer.prepare(w);
        const std::string oldRelative = writer.fileOf(w.oldName);
        const fs::path oldFile = w.root.path() / oldRelative;
        const fs::path newFile = w.root.path() / writer.fileOf(w.newName);
        if (layout.join != nullptr) layout.join(place, oldFile, newFile);

        kit::ConsoleCapture console;
        EXPECT_TRUE(writer.save(w, console)) << console.text();
        ASSERT_TRUE(fs::exists(listedEntryOf(newFile))) << "nothing under the new name\n" << console.text();
        EXPECT_TRUE(writer.holdsSaved(w, documentAt(newFile))) << contentsOf(newFile).substr(0, 300);
        // No stale copy stays beside it under the old name, and no second name
        // of the saved file that the save could remove.
        const bool oldNameThere = fs::exists(fs::symlink_status(listedEntryOf(oldFile)));
        EXPECT_EQ(oldNameThere, layout.oldNameStays) << console.text();
        if (fs::exists(listedEntryOf(oldFile))) {
            EXPECT_TRUE(writer.holdsSaved(w, documentAt(oldFile))) << contentsOf(oldFile).substr(0, 300);
        }
        if (writer.saysDeleted) {
            EXPECT_EQ(console.contains("deleted " + oldRelative), !oldNameThere) << console.text();
        }
        EXPECT_TRUE(writer.listsNewName(w));
    });
}

INSTANTIATE_TEST_SUITE_P(WritersAndLinks, RenameSaveThroughLinks,
                         ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kLayouts)),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, Layout>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    layoutName(std::get<1>(info.param));
                         });

// Replaces `file` as such programs do: a new copy under a temporary name is
// renamed over it, so the name stays and leads to another file.
void replaceByRename(const fs::path& file) {
    const fs::path temporary = file.parent_path() / ".replacement";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << contentsOf(file);
    fs::rename(temporary, file, ec);
}

// Removes `file` and writes what it held under the same name again.
void deleteAndRecreate(const fs::path& file) {
    const std::string contents = contentsOf(file);
    std::error_code ec;
    if (!fs::remove(listedEntryOf(file), ec)) return;
    std::ofstream(file, std::ios::binary) << contents;
}

// Puts a symbolic link to a new copy in the place of `file` (each time
// another copy, as the name may already be such a link).
void replaceByLinkToACopy(const fs::path& file) {
    static int copies = 0;
    const fs::path copy = file.parent_path().parent_path() / (".copy_" + std::to_string(++copies));
    const fs::path link = file.parent_path() / ".replacement_link";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << contentsOf(file);
    fs::remove(link, ec);
    fs::create_symlink(copy, link, ec);
    if (!ec) fs::rename(link, file, ec);
}

// Another program (a sync tool, an editor) touches the files while the save
// compares the two names, between its lookups.
struct Race {
    const char* name;
    const Layout* layout;
    bool underOwnName;  // the save keeps the old name; otherwise it renames
    void (*otherProgram)(const fs::path& oldFile, const fs::path& newFile);
};

void PrintTo(const Race& r, std::ostream* os) {
    *os << r.name;
}

void replaceOldByRename(const fs::path& oldFile, const fs::path&) {
    replaceByRename(oldFile);
}
void deleteAndRecreateOld(const fs::path& oldFile, const fs::path&) {
    deleteAndRecreate(oldFile);
}
void replaceOldByALink(const fs::path& oldFile, const fs::path&) {
    replaceByLinkToACopy(oldFile);
}

const Race kRaces[] = {
    {"own_name_replaced", &kTwoNames, true, replaceOldByRename},
    // The saved file is briefly gone, so the lookup fails.
    {"saved_file_missing", &kTwoNames, false,
     [](const fs::path&, const fs::path& newFile) {
         std::error_code ec;
         if (fs::exists(newFile, ec)) fs::rename(newFile, newFile.parent_path() / "moved_away", ec);
     }},
    // The save writes through the new name into the old file, which another
    // program keeps replacing: the old name is still on the new name's way.
    {"old_file_under_the_new_name_replaced_by_rename", &kNewNameLinksToOld, false, replaceOldByRename},
    {"old_file_under_the_new_name_deleted_and_recreated", &kNewNameLinksToOld, false, deleteAndRecreateOld},
    {"old_file_under_the_new_name_replaced_by_a_link", &kNewNameLinksToOld, false, replaceOldByALink},
    // The same, the new name leading to the old file through the other mount.
    {"old_file_through_the_other_mount_replaced_by_rename", &kNewNameLinksToOldThroughASecondMount, false,
     replaceOldByRename},
    {"old_file_through_the_other_mount_deleted_and_recreated", &kNewNameLinksToOldThroughASecondMount, false,
     deleteAndRecreateOld},
    {"old_file_through_the_other_mount_replaced_by_a_link", &kNewNameLinksToOldThroughASecondMount, false,
     replaceOldByALink},
    // The old file replaced under its old spelling on a case-insensitive
    // volume, which respells the entry back. That volume holds no links, and
    // through the FUSE driver a file deleted under one spelling can still be
    // opened under the other, so a deletion there would be the driver's loss.
    {"old_file_under_another_spelling_replaced_by_rename", &kOldFileUnderANewSpelling, false, replaceOldByRename},
};

struct ScopedLookupHook {
    explicit ScopedLookupHook(std::function<void()> hook) { kit::setBetweenLookupsHookForTesting(std::move(hook)); }
    ~ScopedLookupHook() { kit::setBetweenLookupsHookForTesting(nullptr); }
};

class RenameSaveRacingAnotherProgram : public ::testing::TestWithParam<std::tuple<Writer, Race>> {};

// Whatever the other program does between the lookups, the save keeps the
// file it names as the old one: under its own name nothing is removed, when
// a lookup fails the old file is kept, and an old name the new one leads
// through, or that is the saved file under another spelling, stays, so the
// new name still reads what was saved.
TEST_P(RenameSaveRacingAnotherProgram, NeverRemovesTheOldFile) {
    const auto& [writer, race] = GetParam();
    const Layout& layout = *race.layout;
    ON_VOLUME_OF(layout, [&](const Place& place) {
        World w(place, layout);
        writer.prepare(w);
        const fs::path oldFile = w.root.path() / writer.fileOf(w.oldName);
        const fs::path newFile = w.root.path() / writer.fileOf(w.newName);
        if (layout.join != nullptr) layout.join(place, oldFile, newFile);

        kit::ConsoleCapture console;
        bool saved = false;
        {
            ScopedLookupHook hook([&] { race.otherProgram(oldFile, newFile); });
            saved = race.underOwnName ? writer.saveUnderOwnName(w, console) : writer.save(w, console);
        }
        EXPECT_TRUE(saved) << console.text();
        EXPECT_TRUE(fs::exists(fs::symlink_status(listedEntryOf(oldFile)))) << "the old file was removed\n"
                                                                            << console.text();
        EXPECT_FALSE(console.contains("deleted ")) << console.text();
        if (layout.oldNameStays) {
            ASSERT_TRUE(fs::exists(listedEntryOf(newFile))) << "the new name leads nowhere\n" << console.text();
            EXPECT_TRUE(writer.holdsSaved(w, documentAt(newFile))) << contentsOf(newFile).substr(0, 300);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(WritersAndRaces, RenameSaveRacingAnotherProgram,
                         ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kRaces)),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, Race>>& info) {
                             const Race& race = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    testsupport::volumeName(race.layout->volume) + "_" + race.name;
                         });

bool markedDocument(const nlohmann::json& d) {
    return d.is_object() && d.contains("load on default") && d.at("load on default") == true;
}

// The next launch, as the program starts: which device id it applies.
int deviceIdAppliedAtLaunch() {
    GuiApp next;
    next.indexInitFiles();
    next.loadDefaultInitSettings();
    return next.input2DeviceId;
}

class RenameAsDefaultThroughLinks : public ::testing::TestWithParam<Layout> {};

// The start-up settings dialog saves a rename as the default while the two
// names lead to one file: the saved file keeps its mark, the panel names it,
// and the next launch applies it.
TEST_P(RenameAsDefaultThroughLinks, TheSavedFileStaysTheDefault) {
    const Layout& layout = GetParam();
    ON_VOLUME_OF(layout, [&](const Place& place) {
        World w(place, layout);
        w.root.write("initFiles/a.json", "{\"input2 device id\":5,\"load on default\":true}");
        w.root.write(settingsFile(w.oldName), "{\"input2 device id\":9,\"load on default\":false}");
        const fs::path newFile = w.root.path() / settingsFile(w.newName);
        if (layout.join != nullptr) layout.join(place, w.root.path() / settingsFile(w.oldName), newFile);

        kit::ConsoleCapture console;
        w.gui.indexInitFiles();
        w.gui.input2DeviceId = 1;
        EXPECT_TRUE(w.gui.saveInitSettingsFromDialog(w.oldName, w.newName, true, true)) << console.text();
        const nlohmann::json saved = documentAt(newFile);
        EXPECT_TRUE(markedDocument(saved)) << saved.dump() << "\n" << console.text();
        EXPECT_EQ(saved.value("input2 device id", 0), 1);
        EXPECT_FALSE(markedDocument(documentAt(w.root.path() / "initFiles/a.json"))) << "the old default is cleared";
        EXPECT_EQ(w.gui.defaultInitName, w.newName);
        EXPECT_EQ(deviceIdAppliedAtLaunch(), 1) << console.text();
    });
}

INSTANTIATE_TEST_SUITE_P(Links, RenameAsDefaultThroughLinks, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return layoutName(info.param); });

// A settings file is saved as the default while a file listed before it is
// the same file under another name (a link either way, another spelling on a
// case-insensitive volume, a link through the other mount), and another
// program replaces that file between the lookups that decide which marks to
// clear. A marked file listed before both is no such name: its mark goes.
struct MarkLink {
    const char* name;
    Volume volume;
    const char* listed;   // in initFiles, listed before the saved name
    const char* saved;    // the name saved as the default
    const char* content;  // the file both names lead to, which the other program replaces
    void (*join)(const Place&, const fs::path& folder);  // makes `listed` lead to `content`
};

void PrintTo(const MarkLink& m, std::ostream* os) {
    *os << m.name;
}

const MarkLink kMarkLinks[] = {
    {"listed_name_links_to_the_saved_one", Volume::Ordinary, "aaa", "zzz", "zzz.json",
     [](const Place&, const fs::path& folder) { fs::create_symlink("zzz.json", folder / "aaa.json"); }},
    {"saved_name_links_to_the_listed_one", Volume::Ordinary, "aaa", "zzz", "aaa.json",
     [](const Place&, const fs::path& folder) { fs::create_symlink("aaa.json", folder / "zzz.json"); }},
    {"saved_name_is_the_listed_one_in_lower_case", Volume::CaseInsensitive, "A", "a", "A.json", nullptr},
    {"saved_name_is_the_listed_one_in_lower_case_with_a_final_sigma", Volume::CaseInsensitive, "ΦΩΣ", "φως", "ΦΩΣ.json",
     nullptr},
    {"listed_name_links_to_the_saved_one_through_the_other_mount", Volume::SecondMount, "aaa", "zzz", "zzz.json",
     [](const Place& place, const fs::path& folder) {
         fs::create_symlink(throughTheSecondMount(place, folder / "zzz.json"), folder / "aaa.json");
     }},
};

struct Replacement {
    const char* name;
    void (*apply)(const fs::path&);
};

void PrintTo(const Replacement& r, std::ostream* os) {
    *os << r.name;
}

const Replacement kReplacements[] = {
    {"replaced_by_rename", replaceByRename},
    {"deleted_and_recreated", deleteAndRecreate},
    {"replaced_by_a_link", replaceByLinkToACopy},
};

// Every layout with every replacement, but on the case-insensitive volume
// only the replacement by rename, which respells the entry (see kRaces).
std::vector<std::tuple<MarkLink, Replacement>> markRaces() {
    std::vector<std::tuple<MarkLink, Replacement>> races;
    for (const MarkLink& link : kMarkLinks)
        for (const Replacement& replacement : kReplacements)
            if (link.volume != Volume::CaseInsensitive || replacement.apply == replaceByRename)
                races.emplace_back(link, replacement);
    return races;
}

class SaveAsDefaultRacingAnotherProgram : public ::testing::TestWithParam<std::tuple<MarkLink, Replacement>> {};

// The mark just written stays, and the next launch applies the saved file.
TEST_P(SaveAsDefaultRacingAnotherProgram, KeepsTheMarkJustWritten) {
    const auto& [link, replacement] = GetParam();
    const Layout layout{link.name, link.volume, link.listed, link.saved, nullptr, true};
    ON_VOLUME_OF(layout, [&](const Place& place) {
        World w(place, layout);
        const fs::path folder = w.root.path() / "initFiles";
        w.root.write("initFiles/0_default.json", "{\"input2 device id\":7,\"load on default\":true}");
        w.root.write(std::string("initFiles/") + link.content, "{\"input2 device id\":9,\"load on default\":false}");
        if (link.join != nullptr) link.join(place, folder);

        kit::ConsoleCapture console;
        w.gui.indexInitFiles();
        ASSERT_EQ(w.gui.initSettingNames[0], "0_default");
        ASSERT_EQ(w.gui.initSettingNames[1], link.listed);
        w.gui.input2DeviceId = 4;
        {
            ScopedLookupHook hook([&] { replacement.apply(folder / link.content); });
            ASSERT_TRUE(w.gui.saveInitSettings(link.saved, true)) << console.text();
        }
        const nlohmann::json saved = documentAt(folder / (std::string(link.saved) + ".json"));
        EXPECT_TRUE(markedDocument(saved)) << saved.dump() << "\n" << console.text();
        EXPECT_EQ(saved.value("input2 device id", 0), 4);
        EXPECT_FALSE(markedDocument(documentAt(folder / "0_default.json"))) << "the old default is cleared";
        EXPECT_EQ(deviceIdAppliedAtLaunch(), 4) << console.text();
    });
}

INSTANTIATE_TEST_SUITE_P(LinksAndReplacements, SaveAsDefaultRacingAnotherProgram, ::testing::ValuesIn(markRaces()),
                         [](const ::testing::TestParamInfo<std::tuple<MarkLink, Replacement>>& info) {
                             return std::string(testsupport::volumeName(std::get<0>(info.param).volume)) + "_" +
                                    std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
