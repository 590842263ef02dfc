#pragma once
// JSON files of the data folder: the one reading path and the one writer.
//
// Reading takes one value from the start of the text and ignores whatever
// follows it. Nesting deeper than kJsonMaxDepth is refused, so copying,
// printing or destroying a document read from disk can never exhaust the
// stack. No exception leaves these functions.
//
// Typed reads never use operator[] on a document (it inserts, or is undefined
// on a const one) and never convert a number that does not fit.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using ofJson = nlohmann::json;

// Serialises first (compact, no line break at the end), then writes through a
// temporary file renamed over `path` (relative to the data folder), creating
// missing folders. On failure the old file is untouched, an error is logged
// under "ofSaveJson" ("Error saving json to " + path + ": " + reason) and the
// result is false.
bool ofSaveJson(const std::string& path, const ofJson& document);

namespace kit {

// Presets are three levels deep; this leaves a wide margin.
inline constexpr int kJsonMaxDepth = 64;

enum class JsonReadStatus { Ok, Missing, Unreadable, Malformed };

struct JsonReadResult {
    ofJson document;                       // null unless status is Ok
    JsonReadStatus status = JsonReadStatus::Missing;
    std::string error;                     // what was wrong, when not Ok
};

// Parses one value from the start of `text`; text after it is ignored.
JsonReadResult parseJsonPrefix(std::string_view text);
// Reads `path` (relative to the data folder) and parses it as above. Only a
// regular file of at most kMaxReadFileBytes is read (kit/files/ofFileUtils.h):
// anything else is Unreadable, with the reason in `error`, and nothing of it
// is read.
JsonReadResult readJsonFile(const std::string& path);

// As readJsonFile, but keeps only the top-level members named in `keys` (the
// last of duplicates, like the full parse) and builds nothing else: a member
// that is an array or object comes back empty, which no scalar read accepts.
// A top-level value that is no object comes back as itself when it is a
// scalar, else as an empty array or object. Same rules for malformed text.
JsonReadResult parseJsonTopMembers(std::string_view text, std::initializer_list<std::string_view> keys);
JsonReadResult readJsonTopMembers(const std::string& path, std::initializer_list<std::string_view> keys);

// Typed reads: nullopt means "wrong type".
// int: any number whose value cut toward zero fits an int, or a boolean (1/0).
std::optional<int> jsonAsInt(const ofJson& value);
// float: any number, converted to the nearest float (beyond the float range
// that is the largest float of its sign, never an infinity), or a boolean.
std::optional<float> jsonAsFloat(const ofJson& value);
// bool: only true or false.
std::optional<bool> jsonAsBool(const ofJson& value);
// string: only a string.
std::optional<std::string> jsonAsString(const ofJson& value);

// The member `key` of an object, or nullptr when `object` is no object or lacks it.
const ofJson* jsonMember(const ofJson& object, std::string_view key);
// Element i of an array, or nullptr.
const ofJson* jsonElement(const ofJson& array, std::size_t i);

}  // namespace kit
