#include "kit/files/FileAccess.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "kit/files/ofFileUtils.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

std::function<void()>& betweenLookupsHook() {
    static std::function<void()> hook;
    return hook;
}

void betweenLookups() {
    if (betweenLookupsHook()) betweenLookupsHook()();
}

// `path` as a text that any other spelling of the same name shares: its
// folders resolved (links and ".." among them), its last name kept as it is,
// so a link there stays that link. Empty when a folder cannot be looked up.
std::string nameWithFolderResolved(const fs::path& path) {
    std::error_code ec;
    const fs::path last = path.filename();
    if (last.empty() || last == "." || last == "..") {
        // No name of its own: the path is a folder, resolved whole.
        const fs::path whole = fs::weakly_canonical(path, ec);
        return ec ? std::string() : whole.string();
    }
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    return ec ? std::string() : (folder / last).string();
}

// The names a write to `path` (relative to the data folder) passes through,
// each as nameWithFolderResolved gives it: the path itself, then every link
// on the way read as a name, to the name written. Empty when a lookup fails.
std::vector<std::string> wayOf(const std::string& path) {
    std::vector<std::string> chain;
    std::string error;
    if (!linkChain(ofToDataPath(path), chain, error)) return {};
    std::vector<std::string> way;
    for (const std::string& hop : chain) {
        way.push_back(nameWithFolderResolved(hop));
        if (way.back().empty()) return {};
    }
    return way;
}

bool onTheWay(const std::string& name, const std::vector<std::string>& way) {
    return std::find(way.begin(), way.end(), name) != way.end();
}

}  // namespace

bool isWriteProtectedFile(const std::string& path, bool relativeToData) {
    const std::string absolute = relativeToData ? ofToDataPath(path) : path;
    struct stat st {};
    if (::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::faccessat(AT_FDCWD, absolute.c_str(), W_OK, AT_EACCESS) != 0;
}

bool refusesToReplaceProtected(const std::string& oldPath) {
    if (!isWriteProtectedFile(oldPath)) return false;
    consoleLine("refused to save over " + oldPath + ": the user may not write it, so it is kept as it is");
    return true;
}

bool leadToOneName(const std::string& a, const std::string& b) {
    const std::vector<std::string> first = wayOf(a);
    if (first.empty()) return false;
    betweenLookups();
    const std::vector<std::string> second = wayOf(b);
    return std::any_of(second.begin(), second.end(), [&](const std::string& name) { return onTheWay(name, first); });
}

bool mayRemoveOldName(const std::string& oldPath, const std::string& savedPath) {
    // Under its own name the old name is the saved one: kept, nothing looked up.
    if (oldPath == savedPath) return false;
    const std::string oldName = nameWithFolderResolved(ofToDataPath(oldPath));
    if (oldName.empty()) return false;
    betweenLookups();
    const std::vector<std::string> way = wayOf(savedPath);
    // The saved file itself missing is a failed lookup too.
    struct stat saved {};
    if (way.empty() || ::lstat(way.back().c_str(), &saved) != 0) return false;
    // Names only: whatever another program puts at the old name meanwhile,
    // an old name on the way stays, and one off it is no part of the way.
    return !onTheWay(oldName, way);
}

void setBetweenLookupsHookForTesting(std::function<void()> hook) { betweenLookupsHook() = std::move(hook); }

}  // namespace kit
