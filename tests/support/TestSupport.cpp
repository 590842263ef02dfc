/*
 * Gives each test a private data folder: the constructor makes the folder and points the kit's
 * data root at it, and the destructor deletes it and resets the root.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "kit/core/datapath.h"

namespace testsupport {

TempDataRoot::TempDataRoot() : TempDataRoot(std::filesystem::temp_directory_path()) {}

TempDataRoot::TempDataRoot(const std::filesystem::path& folder) {
    static std::atomic<int> counter{0};
    // The pid and the counter keep apart the roots of parallel test processes and of successive
    // objects, e.g. videosynth-test-4121-2 for a process's third root.
    path_ = folder / ("videosynth-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    kit::setDataRoot(path_);
}

TempDataRoot::~TempDataRoot() {
    std::error_code ec;
    // The non-throwing overload, since a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
    kit::resetDataRoot();
}

void TempDataRoot::write(const std::string& relative, const std::string& contents) const {
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
}

std::string TempDataRoot::read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
