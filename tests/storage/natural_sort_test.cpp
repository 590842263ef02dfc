/*
 * Tests naturalSort and the ofDirectory listing that orders its entries with it. sortedNames wraps
 * plain names in NaturalEntry records, sorts them and maps them back through their stored index,
 * so each case compares plain name lists. Going by the rows, two names that are both integers
 * compare by numeric value, and every other pair compares by unsigned bytes of the base name.
 * Other tests check the isIntegerName rule, that mixed sets still come back as a permutation, and
 * directory listing with a case-blind extension filter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/files/NaturalSort.h"
#include "kit/files/ofFileUtils.h"
#include "support/TestSupport.h"

namespace {

// Each entry gets a path under "dir/", the base name from kit::baseNameOf and its input position.
// Per the rows, the base name drops the extension, so ".json" sorts as the empty name. The index
// lets the result be rebuilt after entries move.
std::vector<std::string> sortedNames(std::vector<std::string> names) {
    std::vector<kit::NaturalEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({"dir/" + names[i], std::string(kit::baseNameOf(names[i])), i});
    kit::naturalSort(entries);
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(names[e.index]);
    return out;
}

struct SortCase {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> expected;
};

class NaturalSortTable : public ::testing::TestWithParam<SortCase> {};

TEST_P(NaturalSortTable, ListsInTheKitOrder) {
    const SortCase& c = GetParam();
    EXPECT_EQ(sortedNames(c.input), c.expected) << c.what;
}

// Twenty-digit names exceed 64-bit range (about 1.8e19) yet still order by value. "slot_10_a"
// precedes "slot_2_b" because '1' < '2'. Upper case, then '_', then lower case follow byte values.
// "-0" and "07" are not integers, so they compare as text against "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, NaturalSortTable,
    ::testing::Values(
        SortCase{"integers by value", {"10.json", "9.json", "100.json", "-5.json", "0.json"},
                 {"-5.json", "0.json", "9.json", "10.json", "100.json"}},
        SortCase{"slot names by text", {"slot_2_b.json", "slot_10_a.json"}, {"slot_10_a.json", "slot_2_b.json"}},
        SortCase{"upper case, underscore, lower case", {"b.json", "_a.json", "B.json", "a10.json"},
                 {"B.json", "_a.json", "a10.json", "b.json"}},
        SortCase{"twenty-digit integers compare without overflow",
                 {"99999999999999999999.json", "100000000000000000000.json", "12345678901234567890.json"},
                 {"12345678901234567890.json", "99999999999999999999.json", "100000000000000000000.json"}},
        SortCase{"negative integers by value", {"-2.json", "-10.json", "-1.json"}, {"-10.json", "-2.json", "-1.json"}},
        SortCase{"leading zero and -0 are text", {"07.json", "-0.json", "1.json"}, {"-0.json", "07.json", "1.json"}},
        SortCase{"bytes compare unsigned", {"\xc3\xa9t\xc3\xa9.json", "zoo.json", "Zoo.json"},
                 {"Zoo.json", "zoo.json", "\xc3\xa9t\xc3\xa9.json"}},
        SortCase{"directories without extension", {"b", "a", "10", "9"}, {"9", "10", "a", "b"}},
        SortCase{"the empty name", {"x.json", ".json"}, {".json", "x.json"}}));

// 1200 names mix integers, integers followed by a letter, negative integers and names starting
// with a byte at or above 0x80. Sorting both lists plainly and comparing them shows nothing was
// lost or duplicated.
TEST(NaturalSort, MixedSetsNeverCrashAndKeepEveryEntry) {
    // Integers and text together break transitivity; the sort must still
    // return a permutation of its input.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back(std::to_string((i * 7919) % 1000) + ".json");
        names.push_back(std::to_string((i * 31) % 97) + "a.json");
        names.push_back(std::string("-") + std::to_string(i % 13) + ".json");
        names.push_back(std::string(1, static_cast<char>(0x80 + i % 100)) + ".json");
    }
    auto out = sortedNames(names);
    auto a = names, b = out;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// An integer name is an optional '-' and then digits with no leading zero, of any length. "-0",
// "+1", the empty string and a blank all fail.
TEST(NaturalSort, IntegerNameRule) {
    EXPECT_TRUE(kit::isIntegerName("0"));
    EXPECT_TRUE(kit::isIntegerName("-12"));
    EXPECT_TRUE(kit::isIntegerName("123456789012345678901234567890"));
    for (const char* s : {"", "-", "-0", "01", "1a", "+1", " 1", "1.5"}) EXPECT_FALSE(kit::isIntegerName(s)) << s;
}

// The filter matches ".json" in any case and admits ".json" itself, but not "json" without a dot.
// It does not descend into sub/, so 4 of the 7 entries pass. Unfiltered, the subdirectory is
// listed and reports isDirectory. getPath joins the directory and the name.
TEST(Directory, ListsWithCaseBlindExtensionFilterInNaturalOrder) {
    testsupport::TempDataRoot root;
    for (const char* f : {"d/10.json", "d/9.JSON", "d/a.Json", "d/notes.txt", "d/json", "d/.json", "d/sub/x.json"})
        root.write(f, "{}");
    ofDirectory dir("d");
    dir.allowExt("json");
    ASSERT_EQ(dir.listDir(), 4u);
    dir.sort();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < dir.size(); ++i) names.push_back(dir.getName(i));
    EXPECT_EQ(names, (std::vector<std::string>{".json", "9.JSON", "10.json", "a.Json"}));
    EXPECT_EQ(dir.getPath(1), "d/9.JSON");

    ofDirectory all("d");
    all.listDir();
    all.sort();
    EXPECT_EQ(all.size(), 7u);
    bool sawDirectory = false;
    for (std::size_t i = 0; i < all.size(); ++i) sawDirectory = sawDirectory || (all.isDirectory(i) && all.getName(i) == "sub");
    EXPECT_TRUE(sawDirectory);
}

// A missing directory lists 0 entries, sorting it is harmless, and getName past the end returns
// "".
TEST(Directory, MissingDirectoryListsNothing) {
    testsupport::TempDataRoot root;
    ofDirectory dir("nowhere");
    EXPECT_EQ(dir.listDir(), 0u);
    dir.sort();
    EXPECT_EQ(dir.size(), 0u);
    EXPECT_EQ(dir.getName(3), "");
}

}  // namespace
