/*
 * Checks that the first JSON value in a text is well-formed and copies out only the requested
 * top-level object members, or the whole value when it is a scalar, without building anything
 * else. Scanner::run skips a byte order mark and calls value(), which dispatches on the first byte
 * to object, array, string, number or literal. Each of these moves the shared cursor p_ forward
 * and returns false through fail(), which keeps only the first error. A token that must be kept is
 * re-read by ofJson::parse over its exact bytes, and scanJsonTopMembers packs the outcome into a
 * JsonReadResult.
 */
#include "kit/files/JsonScan.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kit {

namespace {

class Scanner {
public:
    Scanner(std::string_view text, std::initializer_list<std::string_view> keys, ofJson& out)
        : p_(text.data()), end_(text.data() + text.size()), begin_(text.data()), keys_(keys), out_(out) {}

    bool run() {
        // The library skips a byte order mark at the very start, and only a whole one.
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            // Only a complete three-byte mark is skipped; a lone 0xEF, or 0xEF 0xBB followed by
            // another byte, fails at byte 0.
            if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF)
                p_ += 3;
            else
                return fail("invalid byte order mark");
        }
        return value(0, nullptr);
    }

    const std::string& error() const { return error_; }

private:
    bool fail(const char* what) {
        // Only the first message is kept, so later calls cannot overwrite the real cause. The
        // offset counts from the start of the text, including any byte order mark: for "[1,]" the
        // result is "invalid literal at byte 3".
        if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(p_ - begin_);
        return false;
    }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    // Parses one value. `capture` is the slot for a wanted top-level member.
    bool value(int depth, ofJson* capture) {
        skipSpace();
        // Depth 0 is the top-level value; value() adds one before entering a container, so the
        // top-level object or array runs at depth 1 and its members are scanned at depth 1.
        if (p_ >= end_) return fail("unexpected end of input");
        const char c = *p_;
        if (c == '{') return object(depth + 1, capture);
        if (c == '[') return array(depth + 1, capture);
        if (c == '"') {
            const char* start = p_;
            if (!string(nullptr)) return false;
            // Only a captured member or a top-level string is decoded. Other strings are checked
            // and skipped, since decoding them would only build values that are thrown away.
            if (capture) *capture = decode(start);
            else if (depth == 0) out_ = decode(start);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const char* start = p_;
            if (!number()) return false;
            if (capture || depth == 0) {
                // The number's exact bytes go back through the library's parser, so the kept value
                // gets the same integer or floating type and conversion the library would give it.
                ofJson v = ofJson::parse(start, p_);
                (capture ? *capture : out_) = std::move(v);
            }
            return true;
        }
        if (literal("true") || literal("false") || literal("null")) {
            if (capture || depth == 0) {
                // Only one word can have matched, so its first byte c is enough to tell which one.
                ofJson v = c == 't' ? ofJson(true) : c == 'f' ? ofJson(false) : ofJson(nullptr);
                (capture ? *capture : out_) = std::move(v);
            }
            return true;
        }
        return fail("invalid literal");
    }

    bool literal(std::string_view word) {
        // A word cut off by the end of the text, such as "tru", fails the length test before any
        // bytes are compared. A failed match leaves p_ unchanged, so the next word can be tried
        // from the same place.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool enter(int depth) {
        // This rejects the container that would go past kJsonMaxDepth, not its contents; with
        // value(0) calling object(1), the top-level container counts as depth 1.
        if (depth > kJsonMaxDepth) return fail("nested deeper than the limit");
        return true;
    }

    bool object(int depth, ofJson* capture) {
        if (!enter(depth)) return false;
        if (capture) *capture = ofJson::object();
        // A top-level object always leaves out_ as an object, so a document without any wanted
        // member still comes back as an empty object.
        if (depth == 1) out_ = ofJson::object();
        ++p_;  // '{'
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ >= end_ || *p_ != '"') return fail("expected a member name");
            const char* keyStart = p_;
            bool hasEscape = false;
            if (!string(&hasEscape)) return false;
            ofJson* slot = nullptr;
            if (depth == 1) {
                // The view drops both quotes: for the token "name" (six bytes) it holds the four
                // letters. This relies on p_ sitting just past the closing quote, which is why it
                // comes before skipSpace.
                std::string_view raw(keyStart + 1, static_cast<std::size_t>(p_ - keyStart - 2));
                std::string decoded;
                if (hasEscape) {
                    decoded = decode(keyStart).get<std::string>();
                    raw = decoded;
                }
                for (auto k : keys_)
                    if (k == raw) slot = &out_[std::string(raw)];
            }
            skipSpace();
            if (p_ >= end_ || *p_ != ':') return fail("expected ':'");
            ++p_;
            // The depth is passed unchanged; value() raises it only when the member's value opens
            // a container.
            if (!value(depth, slot)) return false;
            skipSpace();
            if (p_ >= end_) return fail("unexpected end of input");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(int depth, ofJson* capture) {
        if (!enter(depth)) return false;
        if (capture) *capture = ofJson::array();
        if (depth == 1) out_ = ofJson::array();
        ++p_;  // '['
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // Array elements are never captured, so a top-level array comes back as an empty array
            // once it passes the checks.
            if (!value(depth, nullptr)) return false;
            skipSpace();
            if (p_ >= end_) return fail("unexpected end of input");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u" at p_, or -1.
    int codeUnit() {
        if (end_ - p_ < 4) return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            // For example, "00e9" gives 0*4096 + 0*256 + 14*16 + 9 = 233.
            int h = hex(p_[i]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        p_ += 4;
        return v;
    }

    // Checks a string at p_ (on its opening quote) and moves past it.
    bool string(bool* hasEscape) {
        ++p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return fail("control character in a string");
            if (c == '\\') {
                if (hasEscape) *hasEscape = true;
                ++p_;
                if (p_ >= end_) return fail("unexpected end of input");
                const char e = *p_++;
                if (e == 'u') {
                    int u = codeUnit();
                    if (u < 0) return fail("invalid \\u escape");
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("lone surrogate");
                        p_ += 2;
                        int low = codeUnit();
                        if (low < 0xDC00 || low > 0xDFFF) return fail("invalid surrogate pair");
                    } else if (u >= 0xDC00 && u <= 0xDFFF) {
                        return fail("lone surrogate");
                    }
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
                           e != 't') {
                    return fail("invalid escape");
                }
                continue;
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            // On success utf8() has already moved p_ past the whole sequence, so the loop
            // continues from the next character.
            if (!utf8()) return fail("invalid UTF-8 in a string");
        }
        return fail("unterminated string");
    }

    bool utf8() {
        const auto b0 = static_cast<unsigned char>(*p_);
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // The narrowed second-byte ranges reject overlong forms (E0, F0), UTF-16 surrogates (ED)
        // and code points above U+10FFFF (F4). Lead bytes C0, C1, F5 to FF and bare continuation
        // bytes fall through to false.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            more = 1;
        } else if (b0 == 0xE0) {
            more = 2;
            lo = 0xA0;
        } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
            more = 2;
        } else if (b0 == 0xED) {
            more = 2;
            hi = 0x9F;
        } else if (b0 == 0xF0) {
            more = 3;
            lo = 0x90;
        } else if (b0 >= 0xF1 && b0 <= 0xF3) {
            more = 3;
        } else if (b0 == 0xF4) {
            more = 3;
            hi = 0x8F;
        } else {
            return false;
        }
        // The lead byte and its continuation bytes make more+1 bytes in all. For example, E2 with
        // only two bytes left gives 2 <= 2, so it is rejected before any read past end_.
        if (end_ - p_ <= more) return false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        p_ += more + 1;
        return true;
    }

    // The library's number grammar; values beyond double range are refused as it refuses them.
    bool number() {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ >= end_) return fail("invalid number");
        long long intDigits = 0;
        bool fractionOrExponent = false;
        if (*p_ == '0') {
            ++p_;
            intDigits = 1;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                ++p_;
                ++intDigits;
            }
        } else {
            return fail("invalid number");
        }
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            fractionOrExponent = true;
            // A '.' must be followed by a digit, so "1." and "-.5" fail here.
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        long long exponent = 0;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            fractionOrExponent = true;
            bool negative = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                // Capping the running exponent stops the long long from overflowing on a very long
                // run of digits; any value near the cap already decides the range test below.
                if (exponent < 1000000) exponent = exponent * 10 + (*p_ - '0');
                ++p_;
            }
            if (negative) exponent = -exponent;
        }
        // Only a value that may reach 10^308 needs the real conversion.
        if (intDigits + exponent > 300 && (fractionOrExponent || intDigits > 19)) {
            std::string token(start, p_);
            errno = 0;
            double v = std::strtod(token.c_str(), nullptr);
            if (std::isinf(v)) return fail("number out of range");
        }
        return true;
    }

    // The decoded text of the (already checked) string starting at `start`.
    ofJson decode(const char* start) const { return ofJson::parse(start, p_); }

    const char* p_;
    const char* end_;
    const char* begin_;
    // The list points into storage that belongs to the caller's call expression, so a Scanner must
    // not outlive the call that created it.
    std::initializer_list<std::string_view> keys_;
    ofJson& out_;
    std::string error_;
};

}  // namespace

JsonReadResult scanJsonTopMembers(std::string_view text, std::initializer_list<std::string_view> keys) {
    JsonReadResult result;
    // Starting from Malformed means every early return, and the catch below, reports a failure
    // without any further step.
    result.status = JsonReadStatus::Malformed;
    try {
        ofJson out;
        Scanner scanner(text, keys, out);
        if (!scanner.run()) {
            result.error = scanner.error();
            return result;
        }
        result.document = std::move(out);
        result.status = JsonReadStatus::Ok;
    } catch (const std::exception& e) {
        result.document = nullptr;
        result.error = e.what();
    }
    return result;
}

}  // namespace kit
