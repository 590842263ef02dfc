/*
 * Tests the JSON reading layer. parseJsonPrefix reads one value from the start of a text and
 * returns a status (Ok or Malformed), the document and an error text; it does not throw. The typed
 * accessors jsonAsInt, jsonAsFloat, jsonAsBool and jsonAsString then convert a parsed value,
 * following one rule that a table of cases pins down. readJsonFile adds the Missing and Unreadable
 * statuses and a byte limit for files. jsonMember and jsonElement return null pointers for absent
 * members. scanJsonTopMembers, which keeps only named top-level members, is checked against the
 * full parse over a wide list of texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "kit/files/JsonScan.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "FileNodes.h"
#include "support/TestSupport.h"

namespace {

// One row of the conversion table: the text, then what each accessor must return. An empty
// optional means that accessor refuses the value.
struct TypedCase {
    const char* text;
    std::optional<int> asInt;
    std::optional<float> asFloat;
    std::optional<bool> asBool;
    std::optional<std::string> asString;
};

class TypedReads : public ::testing::TestWithParam<TypedCase> {};

// Parsing must succeed for every row, so any failure after the ASSERT is a conversion failure. A
// failed ASSERT ends the row before the accessors see a null document.
TEST_P(TypedReads, FollowTheOneRule) {
    const TypedCase& c = GetParam();
    auto parsed = kit::parseJsonPrefix(c.text);
    ASSERT_EQ(parsed.status, kit::JsonReadStatus::Ok) << c.text << ": " << parsed.error;
    EXPECT_EQ(kit::jsonAsInt(parsed.document), c.asInt) << c.text;
    EXPECT_EQ(kit::jsonAsFloat(parsed.document), c.asFloat) << c.text;
    EXPECT_EQ(kit::jsonAsBool(parsed.document), c.asBool) << c.text;
    EXPECT_EQ(kit::jsonAsString(parsed.document), c.asString) << c.text;
}

const std::optional<int> noInt;
const std::optional<float> noFloat;
const std::optional<bool> noBool;
const std::optional<std::string> noString;

// Rules read off the rows: ints truncate toward zero ("-0.5" gives 0), and are given only if the
// truncated value fits int. "2147483647.9" truncates to 2147483647 and is given, while
// "2147483648" is refused. The same text as a float rounds to 2147483648.0f. Only true and false
// give a bool, but both also give 1 and 0 as numbers. A string gives no number, and null, arrays
// and objects give nothing. "1e-300" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedReads,
    ::testing::Values(
        TypedCase{"7", 7, 7.0f, noBool, noString},
        TypedCase{"-7", -7, -7.0f, noBool, noString},
        TypedCase{"3.7", 3, 3.7f, noBool, noString},
        TypedCase{"-3.7", -3, -3.7f, noBool, noString},
        TypedCase{"-0.5", 0, -0.5f, noBool, noString},
        TypedCase{"0.10000000149011612", 0, 0.1f, noBool, noString},
        TypedCase{"true", 1, 1.0f, true, noString},
        TypedCase{"false", 0, 0.0f, false, noString},
        TypedCase{"\"5\"", noInt, noFloat, noBool, std::string("5")},
        TypedCase{"null", noInt, noFloat, noBool, noString},
        TypedCase{"[1]", noInt, noFloat, noBool, noString},
        TypedCase{"{\"a\":1}", noInt, noFloat, noBool, noString},
        TypedCase{"2147483647", 2147483647, 2147483647.0f, noBool, noString},
        TypedCase{"-2147483648", std::numeric_limits<int>::min(), -2147483648.0f, noBool, noString},
        TypedCase{"2147483648", noInt, 2147483648.0f, noBool, noString},
        TypedCase{"-2147483649", noInt, -2147483649.0f, noBool, noString},
        TypedCase{"18446744073709551615", noInt, 18446744073709551615.0f, noBool, noString},
        TypedCase{"2147483647.9", 2147483647, 2147483648.0f, noBool, noString},
        // Beyond the float range: the largest float of that sign, never an infinity.
        TypedCase{"1e300", noInt, std::numeric_limits<float>::max(), noBool, noString},
        TypedCase{"-1e300", noInt, -std::numeric_limits<float>::max(), noBool, noString},
        TypedCase{"3.5e38", noInt, std::numeric_limits<float>::max(), noBool, noString},
        TypedCase{"-1.7976931348623157e308", noInt, -std::numeric_limits<float>::max(), noBool, noString},
        TypedCase{"3.4028234663852886e38", noInt, std::numeric_limits<float>::max(), noBool, noString},
        TypedCase{"1e-300", 0, 0.0f, noBool, noString}));

// Parsing stops after one complete value, so "12abc" reads as 12: the number ends at 'a' and the
// rest is never looked at.
TEST(JsonPrefix, ReadsOneValueAndIgnoresWhatFollows) {
    auto r = kit::parseJsonPrefix("{\"slot\":3} trailing {garbage");
    ASSERT_EQ(r.status, kit::JsonReadStatus::Ok);
    EXPECT_EQ(r.document, nlohmann::json({{"slot", 3}}));
    EXPECT_EQ(kit::parseJsonPrefix("12abc").document, nlohmann::json(12));
}

// Covers empty and blank input, unclosed containers, a missing value or colon, a cut-off literal,
// a bad string byte and "1e400", which is beyond double range. On every failure the document stays
// null and the error is non-empty, so callers can branch on status alone.
TEST(JsonPrefix, MalformedTextIsReportedNotThrown) {
    for (const char* text : {"", "   ", "{", "{\"a\":}", "tru", "\"\xff\"", "1e400", "[1,2", "{\"a\" 1}"}) {
        auto r = kit::parseJsonPrefix(text);
        EXPECT_EQ(r.status, kit::JsonReadStatus::Malformed) << text;
        EXPECT_TRUE(r.document.is_null()) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
}

// Depth kJsonMaxDepth is accepted and one level more is refused. The error text must name the
// cause.
TEST(JsonPrefix, NestingIsCapped) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(kit::parseJsonPrefix(nested(kit::kJsonMaxDepth)).status, kit::JsonReadStatus::Ok);
    auto deep = kit::parseJsonPrefix(nested(kit::kJsonMaxDepth + 1));
    EXPECT_EQ(deep.status, kit::JsonReadStatus::Malformed);
    EXPECT_NE(deep.error.find("nested deeper"), std::string::npos);
    // Far beyond any stack: refused early, without recursion.
    EXPECT_EQ(kit::parseJsonPrefix(std::string(1000000, '[')).status, kit::JsonReadStatus::Malformed);
}

// TempDataRoot makes relative names resolve under its temporary directory, since root.write and
// readJsonFile take the same names. An existing directory reads as Unreadable, not Missing.
TEST(JsonFile, MissingUnreadableAndGood) {
    testsupport::TempDataRoot root;
    EXPECT_EQ(kit::readJsonFile("none.json").status, kit::JsonReadStatus::Missing);
    std::filesystem::create_directories(root.path() / "folder.json");
    EXPECT_EQ(kit::readJsonFile("folder.json").status, kit::JsonReadStatus::Unreadable);
    root.write("good.json", "[1,2]\n");
    auto r = kit::readJsonFile("good.json");
    EXPECT_EQ(r.status, kit::JsonReadStatus::Ok);
    EXPECT_EQ(r.document, nlohmann::json::array({1, 2}));
}

// A file whose size says nothing of what a read gives: the system's page map
// is a regular file of size 0 that reads as hundreds of gigabytes. The read
// stops at the limit, so memory never holds more than that.
TEST(JsonFile, AFileThatGivesMoreThanItsSizeIsCutOffAtTheLimit) {
    // The read runs inside the lambda given to filenodes::inCappedChild, which passes back only a
    // string: empty means pass, otherwise the reason. The limit in the message is 16777216 = 2^24
    // bytes.
    const std::string verdict = filenodes::inCappedChild([]() -> std::string {
        const kit::JsonReadResult r = kit::readJsonFile("/proc/self/pagemap");
        if (r.status != kit::JsonReadStatus::Unreadable) return "not refused: " + r.error;
        if (r.error.find("more than the 16777216 bytes") == std::string::npos) return "refused for " + r.error;
        return std::string();
    });
    EXPECT_EQ(verdict, "");
}

// A missing key, a key looked up on a scalar, and index 2 of the two-element array all give
// nullptr. Index 1 gives the second element, 2.
TEST(JsonMembers, AMissingMemberOrElementIsNullAndAScalarHasNoMembers) {
    const nlohmann::json doc = {{"a", {1, 2}}};
    EXPECT_EQ(kit::jsonMember(doc, "b"), nullptr);
    EXPECT_EQ(kit::jsonMember(nlohmann::json(5), "a"), nullptr);
    ASSERT_NE(kit::jsonMember(doc, "a"), nullptr);
    EXPECT_EQ(kit::jsonElement(*kit::jsonMember(doc, "a"), 2), nullptr);
    EXPECT_EQ(*kit::jsonElement(*kit::jsonMember(doc, "a"), 1), 2);
}

// The index's fast scanner must agree with the library on every text: the
// same verdict, and the same "NAME" and "slot".
class ScannerAgreesWithTheLibrary : public ::testing::TestWithParam<std::string> {};

// The verdicts must match first, and members are compared only when both read Ok. Primitive values
// must be equal. For arrays and objects only the type is compared, so the scanner may skip their
// contents.
TEST_P(ScannerAgreesWithTheLibrary, SameVerdictSameMembers) {
    const std::string& text = GetParam();
    auto full = kit::parseJsonPrefix(text);
    auto fast = kit::scanJsonTopMembers(text, {"NAME", "slot"});
    ASSERT_EQ(full.status, fast.status) << text << " | " << full.error << " | " << fast.error;
    if (full.status != kit::JsonReadStatus::Ok) return;
    EXPECT_EQ(full.document.type(), fast.document.type()) << text;
    for (const char* key : {"NAME", "slot"}) {
        const nlohmann::json* a = kit::jsonMember(full.document, key);
        const nlohmann::json* b = kit::jsonMember(fast.document, key);
        ASSERT_EQ(a == nullptr, b == nullptr) << text;
        if (a == nullptr) continue;
        if (a->is_primitive()) {
            EXPECT_EQ(*a, *b) << text;
        } else {
            EXPECT_EQ(a->type(), b->type()) << text;
        }
    }
}

// Among the texts: duplicate keys (the same one must win), an escaped key, trailing text, numbers
// with leading zeros, lone signs or dots, bad escapes and lone surrogates, invalid byte sequences,
// raw control characters, trailing commas, comments, and 400-digit numbers. The texts with an
// embedded NUL are built with explicit lengths, so the NUL is part of the text rather than its
// end.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScannerAgreesWithTheLibrary,
    ::testing::Values(
        "{\"slot\":3,\"NAME\":\"a\"}", "{\"slot\":3.9,\"NAME\":\"\\u00e5\\ud83d\\ude00\"} tail",
        "{\"N\\u0041ME\":\"escaped key\",\"slot\":-0}", "{\"slot\":1,\"slot\":2,\"NAME\":\"x\",\"NAME\":\"y\"}",
        "{\"slot\":[1],\"NAME\":{\"a\":1}}", "{\"slot\":true,\"NAME\":null}", "  \xef\xbb\xbf{}",
        "\xef\xbb{}", "\xef\xbb\xbf", "{\"slot\":1e400}", "{\"slot\":1e-400}", "{\"slot\":-1e308}",
        "[1e309]", "{\"slot\":123456789012345678901234567890}", "{\"slot\":18446744073709551615}",
        "{\"slot\":-9223372036854775809}", "01", "[01]", "-", "[-]", "1.", "1.e5", "1e", "1e+", "0e5",
        "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00\"}", "{\"a\":\"\\ud800\\u0041\"}", "{\"a\":\"\\x\"}",
        "{\"a\":\"\\u12G4\"}", "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe0\x9f\xbf\"",
        "\"\xf0\x9f\x98\x80\"", "\"tab\there\"", "\"\x7f\"", "nul", "nullx", "[nullx]", "[true,false,null]",
        "{\"a\":1,}", "[1,]", "{,}", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "{1:2}", "/*c*/1", "", " \t\r\n",
        std::string("{\"NAME\":\"a\0b\"}", 13), std::string("{\"NAME\":\"a\",\"slot\":1}\0", 23),
        std::string(64, '[') + std::string(64, ']'), std::string(65, '[') + std::string(65, ']'),
        std::string("{\"slot\":") + std::string(400, '9') + "}", std::string("{\"slot\":0.") + std::string(400, '0') + "1e320}"));

}  // namespace
