#pragma once
// The macro strip of the control panel ("midi macro" section).
#include <string>

namespace panel {

// A macro's value as the strip shows it: default stream formatting (six
// significant digits, no trailing zeros), cut to 5 characters for a value
// of at least 0 and to 6 otherwise, so the minus sign costs no digit.
std::string macroValueText(float value);

}  // namespace panel
