#include "kit/files/FileAccess.h"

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

std::function<void()>& betweenLookupsHook() {
    static std::function<void()> hook;
    return hook;
}

void betweenLookups() {
    if (betweenLookupsHook()) betweenLookupsHook()();
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a write to `path` lands, as a text that any other name of that place
// shares: its links followed to the last name, then every folder on the way
// resolved. Empty when that cannot be found out.
std::string writePlace(const std::string& path) {
    std::vector<std::string> chain;
    std::string error;
    if (!linkChain(ofToDataPath(path), chain, error)) return {};
    std::error_code ec;
    const std::filesystem::path place = std::filesystem::weakly_canonical(chain.back(), ec);
    return ec ? std::string() : place.string();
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

FileMatch compareFiles(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (::stat(ofToDataPath(a).c_str(), &first) != 0) return FileMatch::Unknown;
    betweenLookups();
    if (::stat(ofToDataPath(b).c_str(), &second) != 0) return FileMatch::Unknown;
    return sameEntry(first, second) ? FileMatch::Same : FileMatch::Different;
}

FileMatch compareWritePlaces(const std::string& a, const std::string& b) {
    const std::string first = writePlace(a);
    if (first.empty()) return FileMatch::Unknown;
    betweenLookups();
    const std::string second = writePlace(b);
    if (second.empty()) return FileMatch::Unknown;
    return first == second ? FileMatch::Same : FileMatch::Different;
}

bool mayRemoveOldName(const std::string& oldPath, const std::string& savedPath) {
    // No lookup at all: two lookups of one name can see two files when
    // another program replaces it in between (sync tools and editors do).
    if (oldPath == savedPath) return false;
    // The old name's own entry: a link is itself, not what it leads to.
    struct stat oldEntry {};
    if (::lstat(ofToDataPath(oldPath).c_str(), &oldEntry) != 0) return false;
    betweenLookups();
    std::vector<std::string> way;
    std::string error;
    if (!linkChain(ofToDataPath(savedPath), way, error)) return false;
    for (const std::string& name : way) {
        struct stat hop {};
        // The saved file itself missing is a failed lookup too.
        if (::lstat(name.c_str(), &hop) != 0 || sameEntry(hop, oldEntry)) return false;
    }
    return true;
}

void setBetweenLookupsHookForTesting(std::function<void()> hook) { betweenLookupsHook() = std::move(hook); }

}  // namespace kit
