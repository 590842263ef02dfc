#pragma once
// A fast checking scanner for the one job of the preset index: take a few
// top-level members from a document and make sure the whole first value is
// well-formed, without building the rest. It accepts exactly what the JSON
// library's parser accepts for the first value of a text (same grammar, same
// UTF-8 and escape rules, same depth cap, the same refusal of numbers beyond
// double range), and its members read back as the library would read them.
// The fuzz target checks the two against each other.
#include <initializer_list>
#include <string_view>

#include "kit/files/ofJson.h"

namespace kit {

JsonReadResult scanJsonTopMembers(std::string_view text, std::initializer_list<std::string_view> keys);

}  // namespace kit
