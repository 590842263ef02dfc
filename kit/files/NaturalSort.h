#pragma once
// The listing order of directory entries. Two entries whose base names are
// both the decimal text of an integer compare by value; any other pair
// compares by full path, byte by byte as unsigned values.
//
// The rule is not a strict weak order over a mixed set ("10" < "9" by value,
// "10" > "1a" > ... by text), so it is only ever used with naturalSort, whose
// merge never reads out of range whatever the comparator answers.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The name up to its last '.', or the whole name when it holds none.
std::string_view baseNameOf(std::string_view fileName);
// The text after the last '.', or empty when the name holds none.
std::string_view extensionOf(std::string_view fileName);

// An optional '-', then digits without a leading zero ("0" itself is one;
// "-0" is not). Any length: compared without converting.
bool isIntegerName(std::string_view text);

struct NaturalEntry {
    std::string path;      // as listed, e.g. "presets/basics/slot_2_b.json"
    std::string baseName;  // file name without its extension
    std::size_t index = 0; // caller's own tag, carried along
};

// True when a lists before b.
bool naturalLess(const NaturalEntry& a, const NaturalEntry& b);

// Stable merge sort under naturalLess; safe for any answer of the comparator.
void naturalSort(std::vector<NaturalEntry>& entries);

}  // namespace kit
