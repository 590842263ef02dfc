#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "kit/files/FileAccess.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "storage/PresetDocument.h"
#include "FileNodes.h"
#include "support/TestSupport.h"
#include "support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

int entriesIn(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(SaveJson, WritesCompactSortedAndCreatesFolders) {
    testsupport::TempDataRoot root;
    nlohmann::json doc = {{"b", 1.0}, {"a", {true, nullptr}}, {"MACRO10", 0.1f}};
    ASSERT_TRUE(ofSaveJson("x/y/z.json", doc));
    EXPECT_EQ(root.read("x/y/z.json"), "{\"MACRO10\":0.10000000149011612,\"a\":[true,null],\"b\":1.0}");
    EXPECT_EQ(entriesIn(root.path() / "x/y"), 1);  // no temporary file left behind
}

TEST(SaveJson, ReplacesAnExistingFile) {
    testsupport::TempDataRoot root;
    root.write("f.json", "old contents that are longer than the new ones");
    ASSERT_TRUE(ofSaveJson("f.json", nlohmann::json(1)));
    EXPECT_EQ(root.read("f.json"), "1");
}

struct FailureCase {
    const char* what;
    const char* target;
};

class SaveJsonFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaveJsonFailure, LeavesTheOldFileAndReports) {
    testsupport::TempDataRoot root;
    root.write("keep.json", "{\"keep\":true}");
    root.write("plain", "a file where a folder should be");
    fs::create_directories(root.path() / "folder.json" / "inside");
    root.write("folder.json/inside/k.json", "1");
    kit::ConsoleCapture console;
    const std::string target = GetParam().target;
    nlohmann::json doc = {{"name", target == "keep.json" ? std::string("\xff\xfe") : std::string("ok")}};
    EXPECT_FALSE(ofSaveJson(target, doc)) << GetParam().what;
    EXPECT_TRUE(console.contains("Error saving json to " + target)) << console.text();
    EXPECT_EQ(root.read("keep.json"), "{\"keep\":true}");
    EXPECT_EQ(root.read("folder.json/inside/k.json"), "1");
    EXPECT_EQ(root.read("plain"), "a file where a folder should be");
    EXPECT_EQ(entriesIn(root.path()), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveJsonFailure,
                         ::testing::Values(FailureCase{"a folder where the file should be", "folder.json"},
                                           FailureCase{"a file where a folder should be", "plain/x.json"},
                                           FailureCase{"text that is not UTF-8", "keep.json"}));

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(SaveJson, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    testsupport::TempDataRoot root;
    for (mode_t mode : {0600, 0640, 0664, 0755}) {
        root.write("f.json", "old");
        fs::permissions(root.path() / "f.json", static_cast<fs::perms>(mode));
        ASSERT_TRUE(ofSaveJson("f.json", nlohmann::json(1)));
        EXPECT_EQ(root.read("f.json"), "1");
        EXPECT_EQ(modeOf(root.path() / "f.json"), mode);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(ofSaveJson("new.json", nlohmann::json(2)));
    EXPECT_EQ(modeOf(root.path() / "new.json"), 0666 & ~mask);
}

TEST(SaveJson, ASymbolicLinkIsWrittenAtItsTargetAndStaysALink) {
    testsupport::TempDataRoot root;
    root.write("real/target.json", "old");
    fs::create_symlink("real/target.json", root.path() / "relative.json");
    fs::create_symlink(root.path() / "relative.json", root.path() / "chain.json");
    fs::create_symlink("real/absent.json", root.path() / "dangling.json");

    ASSERT_TRUE(ofSaveJson("relative.json", nlohmann::json(1)));
    EXPECT_EQ(root.read("real/target.json"), "1");
    ASSERT_TRUE(ofSaveJson("chain.json", nlohmann::json(2)));
    EXPECT_EQ(root.read("real/target.json"), "2");
    ASSERT_TRUE(ofSaveJson("dangling.json", nlohmann::json(3)));
    EXPECT_EQ(root.read("real/absent.json"), "3");
    for (const char* link : {"relative.json", "chain.json", "dangling.json"})
        EXPECT_TRUE(fs::is_symlink(root.path() / link)) << link;
    EXPECT_EQ(entriesIn(root.path() / "real"), 2);

    // A loop of links names no file: nothing is written, every link stays.
    fs::create_symlink("loop2.json", root.path() / "loop1.json");
    fs::create_symlink("loop1.json", root.path() / "loop2.json");
    kit::ConsoleCapture console;
    EXPECT_FALSE(ofSaveJson("loop1.json", nlohmann::json(4)));
    EXPECT_TRUE(console.contains("Error saving json to loop1.json")) << console.text();
    EXPECT_TRUE(fs::is_symlink(root.path() / "loop1.json"));
    EXPECT_TRUE(fs::is_symlink(root.path() / "loop2.json"));
}

TEST(SaveJson, AFileTheUserMayNotWriteIsNotReplaced) {
    testsupport::TempDataRoot root;
    root.write("locked.json", "kept");
    fs::permissions(root.path() / "locked.json", fs::perms::owner_read | fs::perms::group_read);
    // The superuser may write any file: the check runs as an ordinary user.
    testsupport::runUnprivileged(
        [&] {
            kit::ConsoleCapture console;
            EXPECT_FALSE(ofSaveJson("locked.json", nlohmann::json(1)));
            EXPECT_EQ(root.read("locked.json"), "kept");
            ASSERT_EQ(console.lines().size(), 1u) << console.text();
            EXPECT_TRUE(console.contains("Error saving json to locked.json")) << console.text();
            EXPECT_EQ(modeOf(root.path() / "locked.json"), 0440);
            EXPECT_EQ(entriesIn(root.path()), 1);
        },
        {root.path()});
}

TEST(SaveJson, EveryNameTheSystemCanHoldCanBeSaved) {
    testsupport::TempDataRoot root;
    const std::string longest(250, 'n');
    ASSERT_TRUE(ofSaveJson(longest + ".json", nlohmann::json(1)));
    EXPECT_EQ(root.read(longest + ".json"), "1");
    ASSERT_TRUE(ofSaveJson(longest + ".json", nlohmann::json(2)));
    EXPECT_EQ(root.read(longest + ".json"), "2");
    EXPECT_EQ(entriesIn(root.path()), 1);  // no temporary file left behind
}

// The write itself fails once the temporary file exists (the file size limit
// stops it), in a child so the limit stays there: the old file is kept, and
// nothing else is left in the folder.
TEST(SaveJson, AFailedWriteLeavesNoTemporaryFile) {
    testsupport::TempDataRoot root;
    root.write("keep.json", "{\"keep\":true}");
    const std::string verdict = filenodes::inCappedChild([]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "cannot limit the file size";
        kit::ConsoleCapture console;
        if (ofSaveJson("keep.json", nlohmann::json(std::string(4096, 'x')))) return "the write succeeded";
        if (!console.contains("Error saving json to keep.json")) return "no line: " + console.text();
        return std::string();
    });
    EXPECT_EQ(verdict, "");
    EXPECT_EQ(root.read("keep.json"), "{\"keep\":true}");
    EXPECT_EQ(entriesIn(root.path()), 1);
}

// The settings backup is a copy with overwrite: it replaces only a file,
// reads only a file, and never takes a file past the read limit into memory.
class CopyOntoANode : public ::testing::TestWithParam<filenodes::Node> {};

TEST_P(CopyOntoANode, IsRefusedAndTheNodeKept) {
    const filenodes::Node node = GetParam();
    if (filenodes::needsRoot(node) && ::geteuid() != 0) GTEST_SKIP() << "a device node can only be made by root";
    testsupport::TempDataRoot root;
    root.write("initFiles/live.json", "{}");
    const fs::path spare = root.path() / "spare";
    fs::create_directories(spare);
    const fs::path backup = root.path() / "initFiles/backup/livebackup.json";
    filenodes::makeNode(node, backup, spare);
    kit::ConsoleCapture console;
    EXPECT_FALSE(ofFile::copyFromTo("initFiles/live.json", "initFiles/backup/livebackup.json", true, true));
    ASSERT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_TRUE(console.contains(filenodes::kindText(node))) << console.text();
    filenodes::expectNodeKept(node, backup, spare);
    EXPECT_EQ(entriesIn(backup.parent_path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Nodes, CopyOntoANode,
                         ::testing::Values(filenodes::Node::Fifo, filenodes::Node::LinkToFifo,
                                           filenodes::Node::Socket, filenodes::Node::Device),
                         filenodes::nodeTestName);

// Its size limit is kept with every other reader's (read_limit_test.cpp).
TEST(Files, CopyReadsOnlyAFile) {
    testsupport::TempDataRoot root;
    filenodes::makeFifo(root.path() / "fifo.json");
    kit::ConsoleCapture console;
    EXPECT_FALSE(ofFile::copyFromTo("fifo.json", "copy_fifo.json", true, true));
    EXPECT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_FALSE(fs::exists(root.path() / "copy_fifo.json"));
}

// A path that cannot be inspected is reported for what went wrong: only
// nothing at all there "does not exist". Each case is seen by the bounded
// reader, the JSON loader's line and the copy's line.
struct StatFailure {
    const char* what;
    int error;         // what stat says; ENOENT is the only "does not exist"
    const char* path;  // relative to the data root
    bool asUser;       // the superuser may search any folder
    void (*prepare)(const fs::path& root);
};

void PrintTo(const StatFailure& c, std::ostream* os) { *os << c.what; }

class StatFailures : public ::testing::TestWithParam<StatFailure> {};

TEST_P(StatFailures, NameTheirCause) {
    const StatFailure& c = GetParam();
    testsupport::TempDataRoot root;
    c.prepare(root.path());
    const std::string path = c.path;
    const bool missing = c.error == ENOENT;
    const std::string cause = missing ? "does not exist" : std::strerror(c.error);
    const auto check = [&] {
        std::string contents, error;
        EXPECT_EQ(kit::readFileBounded(ofToDataPath(path), contents, error),
                  missing ? kit::FileReadStatus::Missing : kit::FileReadStatus::Failed);
        EXPECT_EQ(error, cause);

        kit::ConsoleCapture console;
        EXPECT_TRUE(storage::documentOrReport(path, kit::readJsonFile(path)).is_null());
        const std::string loaderLine =
            missing ? path + "doesn't seem to exist" : path + " cannot be read, nothing loaded from it: " + cause;
        EXPECT_EQ(console.lines(), std::vector<std::string>{loaderLine});
        console.clear();
        EXPECT_FALSE(ofFile::copyFromTo(path, "copy.json", true, true));
        EXPECT_EQ(console.lines(), std::vector<std::string>{"[error] ofFile: copyTo(): source file \"" + path + "\" " +
                                                            (missing ? cause : "cannot be read: " + cause)});
        EXPECT_FALSE(fs::exists(root.path() / "copy.json"));
    };
    if (c.asUser)
        testsupport::runUnprivileged(check, {root.path()});
    else
        check();
    std::error_code ec;
    fs::permissions(root.path() / "locked", fs::perms::owner_all, ec);  // so it can be cleaned up
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StatFailures,
    ::testing::Values(
        StatFailure{"nothing_there", ENOENT, "none.json", false, [](const fs::path&) {}},
        StatFailure{"a_link_to_nothing", ENOENT, "dangling.json", false,
                    [](const fs::path& r) { fs::create_symlink("none.json", r / "dangling.json"); }},
        StatFailure{"a_loop_of_links", ELOOP, "loop1.json", false,
                    [](const fs::path& r) {
                        fs::create_symlink("loop2.json", r / "loop1.json");
                        fs::create_symlink("loop1.json", r / "loop2.json");
                    }},
        StatFailure{"a_file_where_a_folder_should_be", ENOTDIR, "plain/a.json", false,
                    [](const fs::path& r) { std::ofstream(r / "plain") << "a file"; }},
        StatFailure{"a_folder_the_user_may_not_search", EACCES, "locked/a.json", true,
                    [](const fs::path& r) {
                        fs::create_directories(r / "locked");
                        std::ofstream(r / "locked/a.json") << "{}";
                        fs::permissions(r / "locked", fs::perms::owner_read | fs::perms::owner_write);
                    }}),
    [](const ::testing::TestParamInfo<StatFailure>& info) { return std::string(info.param.what); });

// Under an extension, a listing offers only what can be read and written as
// a file: not a folder, FIFO, socket or device, at the entry or at the end of
// its links. A link that leads nowhere yet is a name still to be written.
TEST(Listing, UnderAnExtensionOnlyFilesAreListed) {
    testsupport::TempDataRoot root;
    const fs::path d = root.path() / "d";
    fs::create_directories(d / "folder.json");
    filenodes::makeFifo(d / "fifo.json");
    filenodes::makeSocket(d / "socket.json");
    fs::create_symlink(d / "fifo.json", d / "link_to_fifo.json");
    fs::create_symlink(d / "folder.json", d / "link_to_folder.json");
    fs::create_symlink(d / "nowhere", d / "dangling.json");
    fs::create_symlink(d / "plain.json", d / "link_to_plain.json");
    root.write("d/plain.json", "{}");
    if (::geteuid() == 0) filenodes::makeDevice(d / "device.json");

    ofDirectory dir("d");
    dir.allowExt("json");
    dir.listDir();
    dir.sort();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < dir.size(); ++i) names.push_back(dir.getName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.json", "link_to_plain.json", "plain.json"}));

    // Without an extension everything is listed, as before.
    ofDirectory all("d");
    EXPECT_EQ(all.listDir(), ::geteuid() == 0 ? 9u : 8u);
}

TEST(Files, CopyOverwriteRemoveExist) {
    testsupport::TempDataRoot root;
    root.write("initFiles/live.json", "new");
    root.write("initFiles/backup/livebackup.json", "old");
    EXPECT_TRUE(ofFile::doesFileExist("initFiles/live.json"));
    EXPECT_FALSE(ofFile::copyFromTo("initFiles/live.json", "initFiles/backup/livebackup.json", true, false));
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), "old");
    EXPECT_TRUE(ofFile::copyFromTo("initFiles/live.json", "initFiles/backup/livebackup.json", true, true));
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), "new");
    EXPECT_TRUE(ofFile("initFiles/live.json").copyTo("elsewhere/deep/copy.json", true, true));
    EXPECT_EQ(root.read("elsewhere/deep/copy.json"), "new");

    kit::ConsoleCapture console;
    EXPECT_FALSE(ofFile::copyFromTo("initFiles/none.json", "initFiles/backup/nonebackup.json", true, true));
    EXPECT_FALSE(ofFile::doesFileExist("initFiles/backup/nonebackup.json"));
    EXPECT_TRUE(ofFile::removeFile("initFiles/live.json"));
    EXPECT_FALSE(ofFile::doesFileExist("initFiles/live.json"));
    EXPECT_FALSE(ofFile::removeFile("initFiles/live.json"));
    EXPECT_FALSE(ofFile::removeFile("initFiles"));  // never a folder
    EXPECT_TRUE(ofDirectory::doesDirectoryExist("initFiles"));
}

// Which spellings a case-insensitive volume may take for one entry: every
// code point upper-cased then lower-cased, as volumes that upcase fold.
struct FoldCase {
    const char* a;
    const char* b;
    bool alike;
};

TEST(Files, SpellingsFoldAlikeByUpperThenLowerCase) {
    const FoldCase cases[] = {
        {"Old", "OLD", true},
        {"café", "CAFÉ", true},
        {"ΦΩΣ", "φως", true},  // a final sigma upper-cases to the one sigma
        {"ς", "σ", true},
        {"ſ", "s", true},  // the long s upper-cases to S
        {"ǅ", "ǆ", true},  // a title-case letter
        {"Ёлка", "ёЛКА", true},
        {"ß", "SS", false},  // one letter for one: no full mappings
        {"a", "b", false},
        // Bytes that are no UTF-8 stay as they are, apart from every letter.
        {"caf\xe9", "CAF\xe9", true},
        {"caf\xe9", "café", false},
        {"\xe9", "\xc9", false},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(kit::spellingsFoldAlike(c.a, c.b), c.alike) << c.a << " / " << c.b;
        EXPECT_EQ(kit::spellingsFoldAlike(c.b, c.a), c.alike) << c.b << " / " << c.a;
    }
}

// Two names compared by the names they lead through, each spelled with its
// folder resolved. "p/real" holds old.json, new.json and other.json;
// "p/alias" is a link to that folder. Each case then puts links in place.
struct NameCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link (relative to the root) -> target
    const char* oldPath;
    const char* savedPath;
    bool oneName;    // leadToOneName(savedPath, oldPath)
    bool mayRemove;  // mayRemoveOldName(oldPath, savedPath)
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NamesOnTheWay : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamesOnTheWay, DecideWhetherTheOldNameMayGo) {
    const NameCase& c = GetParam();
    testsupport::TempDataRoot root;
    for (const char* n : {"old", "new", "other"}) root.write(std::string("p/real/") + n + ".json", n);
    fs::create_directory_symlink("real", root.path() / "p/alias");
    for (const auto& [link, target] : c.links) {
        fs::remove(root.path() / link);
        fs::create_symlink(target, root.path() / link);
    }

    EXPECT_EQ(kit::leadToOneName(c.savedPath, c.oldPath), c.oneName);
    EXPECT_EQ(kit::leadToOneName(c.oldPath, c.savedPath), c.oneName);
    ASSERT_EQ(kit::mayRemoveOldName(c.oldPath, c.savedPath), c.mayRemove);
    if (c.mayRemove) {
        // Removing the old name takes only that name: the saved one still reads.
        fs::remove(root.path() / c.oldPath);
        EXPECT_TRUE(fs::exists(root.path() / c.savedPath));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, NamesOnTheWay,
    ::testing::Values(
        NameCase{"two_files", {}, "p/real/old.json", "p/real/new.json", false, true},
        NameCase{"one_name", {}, "p/real/old.json", "p/real/old.json", true, false},
        NameCase{"saved_name_links_to_the_old_one", {{"p/real/new.json", "old.json"}}, "p/real/old.json",
                 "p/real/new.json", true, false},
        NameCase{"saved_link_spelled_with_dot_dot", {{"p/real/new.json", "../real/./old.json"}}, "p/real/old.json",
                 "p/real/new.json", true, false},
        NameCase{"old_name_spelled_with_dot_dot", {{"p/real/new.json", "old.json"}}, "p/real/../real/old.json",
                 "p/real/new.json", true, false},
        NameCase{"old_name_through_a_linked_folder", {{"p/real/new.json", "old.json"}}, "p/alias/old.json",
                 "p/real/new.json", true, false},
        NameCase{"saved_link_through_a_linked_folder", {{"p/real/new.json", "../alias/old.json"}}, "p/real/old.json",
                 "p/real/new.json", true, false},
        NameCase{"old_name_links_to_the_saved_one", {{"p/real/old.json", "new.json"}}, "p/real/old.json",
                 "p/real/new.json", true, true},
        NameCase{"both_link_to_a_third_name", {{"p/real/old.json", "other.json"}, {"p/real/new.json", "other.json"}},
                 "p/real/old.json", "p/real/new.json", true, true},
        // A failed lookup: nothing is removed, and no two names are one.
        NameCase{"saved_name_leads_nowhere", {{"p/real/new.json", "gone.json"}}, "p/real/old.json",
                 "p/real/new.json", false, false},
        NameCase{"saved_name_in_a_loop_of_links", {{"p/real/new.json", "loop.json"}, {"p/real/loop.json", "new.json"}},
                 "p/real/old.json", "p/real/new.json", false, false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
