#pragma once
// The data folder: every relative path the program reads or writes is taken
// from here. Next to the executable by default ("<exe dir>/data"); tests set
// their own temporary root.
#include <filesystem>
#include <string>

namespace kit {
std::filesystem::path dataRoot();
void setDataRoot(const std::filesystem::path& root);
// Back to the default root next to the executable.
void resetDataRoot();
}  // namespace kit

// Absolute path of a path relative to the data folder (absolute paths pass through).
std::string ofToDataPath(const std::string& relative);
