/*
 * Saves documents by serialising them and writing the text atomically into the data folder, and
 * reads JSON files through one bounded reader followed by one of two parsers. readThen resolves
 * the path, reads the file with readFileBounded, maps file failures to Missing or Unreadable, and
 * hands the text to a parser only when the read succeeded. The full parse drives the library's SAX
 * interface with DepthLimitedSax, which forwards every event to the library's DOM builder but
 * refuses to open a container past kJsonMaxDepth. runSax turns that outcome into a JsonReadResult.
 * The typed accessors check the JSON type and range before converting, and answer nullopt or
 * nullptr for a mismatch.
 */
#include "kit/files/ofJson.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>

#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "kit/files/JsonScan.h"
#include "kit/files/ofFileUtils.h"

bool ofSaveJson(const std::string& path, const ofJson& document) {
    std::string text;
    try {
        // dump() can throw, for instance on a string that is not valid UTF-8 under the library's
        // default error handling, so serialising comes first and a failure leaves the file on disk
        // untouched.
        text = document.dump();
    } catch (const std::exception& e) {
        kit::log(OF_LOG_ERROR, "ofSaveJson", "Error saving json to " + path + ": " + e.what());
        return false;
    }
    std::string error;
    if (!kit::writeFileAtomically(ofToDataPath(path), text, error)) {
        kit::log(OF_LOG_ERROR, "ofSaveJson", "Error saving json to " + path + ": " + error);
        return false;
    }
    return true;
}

namespace kit {

namespace {

// Builds the document through the library's own DOM builder and counts the
// nesting on the way, stopping the parse once it goes past the cap.
class DepthLimitedSax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<ofJson>;

    // The builder fills `result` in place, so the ofJson passed here must be the one runSax later
    // moves into the result.
    explicit DepthLimitedSax(ofJson& result) : dom_(result, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(ofJson::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(ofJson::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(ofJson::number_float_t v, const ofJson::string_t& s) { return dom_.number_float(v, s); }
    bool string(ofJson::string_t& v) { return dom_.string(v); }
    bool binary(ofJson::binary_t& v) { return dom_.binary(v); }
    bool key(ofJson::string_t& v) { return dom_.key(v); }

    // enter() runs before the builder opens the container. With kJsonMaxDepth 64, the 65th nested
    // '[' raises depth_ to 65 and returns false, and a false callback makes sax_parse stop and
    // return false.
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool end_object() {
        // The parse stops at the first false callback, so an end event only follows a start that
        // succeeded, and depth_ never drops below zero.
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }

    // Records the library's message and returns false, which ends the parse; runSax then reports
    // the message as the error.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    bool enter() {
        if (++depth_ > kJsonMaxDepth) {
            error_ = "nested deeper than " + std::to_string(kJsonMaxDepth) + " levels";
            return false;
        }
        return true;
    }

    Dom dom_;
    int depth_ = 0;
    std::string error_;
};

template <class Sax>
JsonReadResult runSax(std::string_view text, Sax& sax, ofJson& parsed) {
    JsonReadResult result;
    // Malformed is the starting status, so every early return and every caught exception reports
    // it.
    result.status = JsonReadStatus::Malformed;
    try {
        // Not strict: the parse ends with the first complete value.
        bool ok = ofJson::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, false);
        if (!ok) {
            // A parse that fails without a message from enter or parse_error still gets a readable
            // reason.
            result.error = sax.error().empty() ? std::string("not a JSON value") : sax.error();
            return result;
        }
        // `parsed` is moved only on success, so the document stays null for every other outcome.
        result.document = std::move(parsed);
        result.status = JsonReadStatus::Ok;
    } catch (const std::exception& e) {
        result.document = nullptr;
        result.error = e.what();
    } catch (...) {
        result.document = nullptr;
        result.error = "unknown parse failure";
    }
    return result;
}

// Every preset and settings file is read here, through the kit's one bounded
// reader: a file that is too large, or no file at all, is refused before any
// of it is read.
JsonReadResult readThen(const std::string& path, const std::function<JsonReadResult(std::string_view)>& parse) {
    JsonReadResult result;
    std::string text;
    // The path is resolved to an absolute one here, and readFileBounded writes its reason straight
    // into result.error.
    switch (readFileBounded(ofToDataPath(path), text, result.error)) {
        case FileReadStatus::Ok: return parse(text);
        case FileReadStatus::Missing:
            result.status = JsonReadStatus::Missing;
            // readFileBounded sets "does not exist" for a missing file; it is cleared, so a
            // missing file is a status with no error text.
            result.error.clear();
            return result;
        case FileReadStatus::NotAFile:
        case FileReadStatus::TooLarge:
        case FileReadStatus::Failed: break;
    }
    // NotAFile, TooLarge and Failed all become Unreadable and keep readFileBounded's reason.
    result.status = JsonReadStatus::Unreadable;
    return result;
}

}  // namespace

JsonReadResult parseJsonTopMembers(std::string_view text, std::initializer_list<std::string_view> keys) {
    return scanJsonTopMembers(text, keys);
}

JsonReadResult readJsonTopMembers(const std::string& path, std::initializer_list<std::string_view> keys) {
    // `keys` is captured by reference; readThen calls the lambda before it returns, while the list
    // is still alive.
    return readThen(path, [&](std::string_view text) { return parseJsonTopMembers(text, keys); });
}

JsonReadResult parseJsonPrefix(std::string_view text) {
    // Declared before the parser object because that object's DOM builder writes into it.
    ofJson parsed;
    DepthLimitedSax sax(parsed);
    return runSax(text, sax, parsed);
}

JsonReadResult readJsonFile(const std::string& path) { return readThen(path, parseJsonPrefix); }

std::optional<int> jsonAsInt(const ofJson& value) {
    switch (value.type()) {
        case ofJson::value_t::boolean: return value.get<bool>() ? 1 : 0;
        case ofJson::value_t::number_integer: {
            auto v = value.get<ofJson::number_integer_t>();
            // The range is checked before narrowing: 3000000000 gives nullopt rather than a
            // wrapped value.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
            return static_cast<int>(v);
        }
        case ofJson::value_t::number_unsigned: {
            auto v = value.get<ofJson::number_unsigned_t>();
            // Unsigned values cannot be negative, so only the upper bound matters: 2147483648
            // gives nullopt.
            if (v > static_cast<ofJson::number_unsigned_t>(std::numeric_limits<int>::max())) return std::nullopt;
            return static_cast<int>(v);
        }
        case ofJson::value_t::number_float: {
            // Truncation is toward zero, so -2.7 becomes -2 and 2147483647.9 becomes 2147483647,
            // which still fits.
            double v = std::trunc(value.get<double>());
            // NaN fails both comparisons and lands here as the wrong type.
            if (!(v >= static_cast<double>(std::numeric_limits<int>::min()) &&
                  v <= static_cast<double>(std::numeric_limits<int>::max())))
                return std::nullopt;
            return static_cast<int>(v);
        }
        default: return std::nullopt;
    }
}

std::optional<float> jsonAsFloat(const ofJson& value) {
    switch (value.type()) {
        case ofJson::value_t::boolean: return value.get<bool>() ? 1.0f : 0.0f;
        // Large integers lose precision here: 16777217 becomes 16777216.0f.
        case ofJson::value_t::number_integer: return static_cast<float>(value.get<ofJson::number_integer_t>());
        case ofJson::value_t::number_unsigned: return static_cast<float>(value.get<ofJson::number_unsigned_t>());
        case ofJson::value_t::number_float: {
            const double v = value.get<double>();
            if (std::isnan(v)) return std::nullopt;
            // Beyond the float range the nearest float is the largest one of
            // that sign: an infinity must never reach the engine.
            constexpr auto largest = static_cast<double>(std::numeric_limits<float>::max());
            // An infinite double clamps as well, so 1e300 or +inf both come back as roughly
            // 3.4e38.
            return static_cast<float>(std::clamp(v, -largest, largest));
        }
        default: return std::nullopt;
    }
}

std::optional<bool> jsonAsBool(const ofJson& value) {
    // Only a true boolean is accepted; neither 1 nor "true" converts.
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::string> jsonAsString(const ofJson& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

const ofJson* jsonMember(const ofJson& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    // find is used rather than operator[], so a missing key is never inserted and a const object
    // is never indexed out of range.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const ofJson* jsonElement(const ofJson& array, std::size_t i) {
    // The bounds are checked first because operator[] on a const array performs no check of its
    // own.
    if (!array.is_array() || i >= array.size()) return nullptr;
    return &array[i];
}

}  // namespace kit
