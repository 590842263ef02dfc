#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/core/log.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "support/TestSupport.h"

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

}  // namespace
