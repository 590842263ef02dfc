#include "kit/files/FileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// ---------------------------------------------------------------------------
// The file system's own answer. One entry can have two spellings that differ
// as text: a case-insensitive volume (FAT, exFAT, SMB, case-folded ext4)
// folds "Old" and "old" into one entry, and a second mount reaches one folder
// by two paths. What follows asks the system, after a save, whether two names
// are one entry. It only ever adds a reason to keep a name or a mark, never a
// reason to remove one.
// ---------------------------------------------------------------------------

enum class Listed { Exactly, NotExactly, Unknown };

// Whether the folder of `name` lists its last part with exactly this
// spelling. A name that exists but is not listed so is another spelling of
// an entry the folder lists under its own: the system folded the two.
Listed listedWithItsSpelling(const std::string& name) {
    const fs::path path(name);
    DIR* folder = ::opendir(path.parent_path().c_str());
    if (folder == nullptr) return Listed::Unknown;
    const std::string last = path.filename().string();
    Listed answer = Listed::NotExactly;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (last == entry->d_name) {
            answer = Listed::Exactly;
            break;
        }
    }
    if (answer == Listed::NotExactly && errno != 0) answer = Listed::Unknown;
    ::closedir(folder);
    return answer;
}

// The code point of the UTF-8 sequence at `at` and its length, or a length
// of 0 when the bytes there are no valid UTF-8.
std::size_t decodeUtf8(const unsigned char* at, std::size_t left, char32_t& c) {
    const unsigned char lead = at[0];
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
        length = 2, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, c = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, c = lead & 0x07, least = 0x10000;
    else
        return 0;
    if (length > left) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no code points.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// One code point folded as a volume that upcases reads it: upper case first,
// which joins "ς" and "σ" (both "Σ") though their lower cases differ, then
// lower case, which also joins what only lower case joins (the Kelvin sign
// and "k"). Simple Unicode mappings, one code point for one.
char32_t foldedCodePoint(char32_t c, locale_t utf8) {
    const wint_t upper = ::towupper_l(static_cast<wint_t>(c), utf8);
    return static_cast<char32_t>(::towlower_l(upper, utf8));
}

// Each code point folded, so that "Old", "OLD" and "old", "café" and "CAFÉ",
// or "φως" and "ΦΩΣ" read alike. Bytes that are no valid UTF-8 are kept as
// they are. Only used to tell which entry a folded spelling may be; whether
// the system folds at all is its own answer.
std::u32string caseFolded(const std::string& text) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::u32string folded;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        char32_t c = 0;
        std::size_t used = decodeUtf8(at, left, c);
        if (used == 0) {
            // Kept apart from every code point, so it folds to nothing else.
            c = 0x110000 + *at;
            used = 1;
        } else if (utf8 != locale_t{}) {
            c = foldedCodePoint(c, utf8);
        }
        folded.push_back(c);
        at += used;
        left -= used;
    }
    return folded;
}

// The inode of `name` itself (a link is not followed), if it can be looked up.
bool entryOf(const std::string& name, struct stat& st) {
    return ::lstat(name.c_str(), &st) == 0;
}

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Does the system say that the two names, both existing, are one entry? The
// same device and inode (one entry reached by two mounts; a hard link counts
// too), or two spellings that fold alike where the folder lists one of them
// under another spelling.
bool systemSaysOneEntry(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (!entryOf(a, first) || !entryOf(b, second)) return false;
    if (sameInode(first, second)) return true;
    if (!spellingsFoldAlike(a, b)) return false;
    return listedWithItsSpelling(a) == Listed::NotExactly || listedWithItsSpelling(b) == Listed::NotExactly;
}

// After a save along `way`, may the system hold `oldName` to be the file just
// written, or cannot it tell? Its device and inode match a name on the way,
// or the old name or a name on the way is not listed with its exact spelling
// (a folded spelling may be any entry, so none of them is removed by it).
bool systemMayHoldItIsTheSavedFile(const std::string& oldName, const std::vector<std::string>& way) {
    struct stat old {};
    if (!entryOf(oldName, old)) {
        // Nothing there: removing it can cut nothing, and the caller reports it.
        return errno != ENOENT;
    }
    for (const std::string& name : way) {
        struct stat st {};
        if (entryOf(name, st) && sameInode(st, old)) return true;
    }
    if (listedWithItsSpelling(oldName) != Listed::Exactly) return true;
    return std::any_of(way.begin(), way.end(),
                       [](const std::string& name) { return listedWithItsSpelling(name) != Listed::Exactly; });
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
    if (std::any_of(second.begin(), second.end(), [&](const std::string& name) { return onTheWay(name, first); }))
        return true;
    // Names apart, the system may still hold two of them to be one entry.
    return std::any_of(second.begin(), second.end(), [&](const std::string& y) {
        return std::any_of(first.begin(), first.end(), [&](const std::string& x) { return systemSaysOneEntry(x, y); });
    });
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
    // By names: whatever another program puts at the old name meanwhile,
    // an old name on the way stays, and one off it is no part of the way.
    if (onTheWay(oldName, way)) return false;
    // Off the way by name, it may still be the saved file under another
    // spelling: the system's answer can only keep it.
    return !systemMayHoldItIsTheSavedFile(oldName, way);
}

bool spellingsFoldAlike(const std::string& a, const std::string& b) {
    return caseFolded(a) == caseFolded(b);
}

void setBetweenLookupsHookForTesting(std::function<void()> hook) {
    betweenLookupsHook() = std::move(hook);
}

}  // namespace kit
