#pragma once
// Seams shared by the test suites.
#include <filesystem>
#include <string>

namespace testsupport {

// A fresh, empty data root for one test; removed with the object.
class TempDataRoot {
public:
    TempDataRoot();
    // The root inside `folder` (a mounted volume, say) instead of the temporary folder.
    explicit TempDataRoot(const std::filesystem::path& folder);
    ~TempDataRoot();
    const std::filesystem::path& path() const { return path_; }
    // Writes a file (creating folders) relative to the root.
    void write(const std::string& relative, const std::string& contents) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
