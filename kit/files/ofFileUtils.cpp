#include "kit/files/ofFileUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "kit/core/datapath.h"
#include "kit/core/log.h"

namespace fs = std::filesystem;

namespace {

std::string resolve(const std::string& path, bool relativeToData) {
    return relativeToData ? ofToDataPath(path) : path;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string errnoText(int err) { return std::strerror(err); }

// What a directory entry that is no regular file is, for the console.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

}  // namespace

// ---------------------------------------------------------------------------
// Atomic writing
// ---------------------------------------------------------------------------

namespace kit {

namespace {

// The file a write lands in: a symbolic link is followed to its target, so
// the link stays a link and the file it names gets the new contents.
bool followLinks(fs::path& path, std::string& error) {
    std::vector<std::string> chain;
    if (!linkChain(path.string(), chain, error)) return false;
    path = chain.back();
    return true;
}

// Creates a temporary file in `folder` whose name has the same short length
// whatever the target's name, so every name the system can hold can be
// saved. It starts with a dot and carries no ".json" extension, so a listing
// never picks up a half-written file. Returns the open descriptor, or -1.
int createTemporary(const fs::path& folder, fs::path& temp, std::string& error) {
    static std::atomic<std::uint32_t> counter{0};
    const auto pid = static_cast<std::uint32_t>(::getpid());
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, ".tmp-%08x", (pid << 12) ^ counter++);
        temp = folder / name;
        // 0666 as for any new file: the process's umask applies.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = "cannot create " + temp.string() + ": " + errnoText(errno);
    return -1;
}

bool writeAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Whether `target` (already past its links) may be replaced: a regular file
// or nothing at all. Anything else, even a link that appeared since, is left
// alone: renaming over a device node or FIFO would turn it into a file.
bool replaceable(const fs::path& target, bool& exists, std::string& error) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        exists = false;
        // A missing folder on the way is created (or refused) later.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = "cannot inspect " + target.string() + ": " + errnoText(errno);
        return false;
    }
    exists = true;
    if (S_ISREG(st.st_mode)) return true;
    error = target.string() + " is " + kindOf(st.st_mode) + ", not a regular file: left as it is";
    return false;
}

// Moves the finished temporary file to `target`, checking the target once
// more right before: what sits there may have changed while the file was
// written. A name that was free is taken only while it is still free.
bool moveIntoPlace(const fs::path& temp, const fs::path& target, std::string& error) {
    bool exists = false;
    if (!replaceable(target, exists, error)) return false;
    if (!exists) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) {
            // Something took the name meanwhile: replace it only if it is a file.
            if (!replaceable(target, exists, error)) return false;
        } else if (errno != EINVAL && errno != ENOSYS) {
            error = "cannot replace " + target.string() + ": " + errnoText(errno);
            return false;
        }
        // EINVAL, ENOSYS: a file system without the flag takes a plain rename.
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + target.string() + ": " + errnoText(errno);
        return false;
    }
    return true;
}

}  // namespace

// More hops than this is a loop of links (the system's own limit is 40).
constexpr int kMaxLinkHops = 40;

bool linkChain(const std::string& absolutePath, std::vector<std::string>& chain, std::string& error) {
    chain.assign(1, absolutePath);
    fs::path path(absolutePath);
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) return true;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = "cannot follow the link " + path.string() + ": " + ec.message();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
        chain.push_back(path.string());
    }
    error = "cannot follow the link " + path.string() + ": too many levels of symbolic links";
    return false;
}

bool writeFileAtomically(const std::string& absolutePath, const std::string& contents, std::string& error) {
    fs::path target(absolutePath);
    if (!followLinks(target, error)) return false;
    bool exists = false;
    if (!replaceable(target, exists, error)) return false;
    fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create folder " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    // A file that is replaced keeps its mode, and one the user may not write
    // is not replaced, although the folder would let a rename do it.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        error = "cannot write " + target.string() + ": " + errnoText(errno);
        return false;
    }

    // No fsync: it costs milliseconds under disk load, in the middle of a
    // frame. The rename still replaces the old file only with a complete new
    // one, and ext4 (auto_da_alloc) writes the data out before such a rename.
    fs::path temp;
    int fd = createTemporary(folder.empty() ? fs::path(".") : folder, temp, error);
    if (fd < 0) return false;
    auto fail = [&](const std::string& what) {
        error = what + " " + temp.string() + ": " + errnoText(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) return fail("cannot set the mode of");
    if (!writeAll(fd, contents)) return fail("cannot write");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("cannot close");
    if (!moveIntoPlace(temp, target, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace {

std::string tooLargeText(std::uintmax_t size, std::size_t maxBytes) {
    return "it is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
           " bytes a file read whole may hold";
}

}  // namespace

std::string sizeBeyondReadLimit(const std::string& absolutePath) {
    struct stat st {};
    if (::stat(absolutePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    return size > kMaxReadFileBytes ? tooLargeText(size, kMaxReadFileBytes) : std::string();
}

FileReadStatus readFileBounded(const std::string& absolutePath, std::string& contents, std::string& error,
                               std::size_t maxBytes) {
    contents.clear();
    auto tooLarge = [&](std::uintmax_t size) {
        error = tooLargeText(size, maxBytes);
        return FileReadStatus::TooLarge;
    };
    // Decided from the entry alone: a device or FIFO is never opened (opening
    // one can block, or act on the device), a large file never read.
    struct stat st {};
    if (::stat(absolutePath.c_str(), &st) != 0) {
        // Only nothing at the path is missing: a loop of links, a file where
        // a folder should be or a folder the user may not search says so.
        const int err = errno;
        error = err == ENOENT ? "does not exist" : errnoText(err);
        return err == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string("it is ") + kindOf(st.st_mode) + ", not a regular file";
        return FileReadStatus::NotAFile;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge(static_cast<std::uintmax_t>(st.st_size));

    // Non-blocking, in case the entry was swapped for a FIFO since the check;
    // the descriptor is checked again for what it really opened.
    const int fd = ::open(absolutePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be opened: " + errnoText(errno);
        return FileReadStatus::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) {
        error = "cannot be inspected: " + errnoText(errno);
        return FileReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string("it is ") + kindOf(st.st_mode) + ", not a regular file";
        return FileReadStatus::NotAFile;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge(static_cast<std::uintmax_t>(st.st_size));

    // The size may still change under the read: never take in more than the
    // limit and one buffer, whatever the file does.
    contents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot be read: " + errnoText(errno);
            contents.clear();
            return FileReadStatus::Failed;
        }
        if (contents.size() + static_cast<std::size_t>(n) > maxBytes) {
            const std::uintmax_t seen = contents.size() + static_cast<std::size_t>(n);
            contents.clear();
            contents.shrink_to_fit();
            return tooLarge(seen);
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return FileReadStatus::Ok;
}

}  // namespace kit

// ---------------------------------------------------------------------------
// ofFile
// ---------------------------------------------------------------------------

ofFile::ofFile(const std::string& path, bool relativeToData) { open(path, relativeToData); }

bool ofFile::open(const std::string& path, bool relativeToData) {
    path_ = path;
    absolute_ = resolve(path, relativeToData);
    return exists();
}

bool ofFile::exists() const {
    std::error_code ec;
    return !absolute_.empty() && fs::exists(absolute_, ec);
}

bool ofFile::isFile() const {
    std::error_code ec;
    return !absolute_.empty() && fs::is_regular_file(absolute_, ec);
}

bool ofFile::isDirectory() const {
    std::error_code ec;
    return !absolute_.empty() && fs::is_directory(absolute_, ec);
}

std::string ofFile::getFileName() const { return fs::path(path_).filename().string(); }
std::string ofFile::getBaseName() const { return std::string(kit::baseNameOf(getFileName())); }
std::string ofFile::getExtension() const { return std::string(kit::extensionOf(getFileName())); }

bool ofFile::copyTo(const std::string& destination, bool relativeToData, bool overwrite) const {
    std::string contents;
    std::string error;
    const kit::FileReadStatus read = kit::readFileBounded(absolute_, contents, error);
    if (read != kit::FileReadStatus::Ok) {
        kit::log(OF_LOG_ERROR, "ofFile",
                 "copyTo(): source file \"" + path_ + "\" " +
                     (read == kit::FileReadStatus::Missing ? error : "cannot be read: " + error));
        return false;
    }
    std::string target = resolve(destination, relativeToData);
    std::error_code ec;
    if (fs::exists(target, ec) && !overwrite) {
        kit::log(OF_LOG_ERROR, "ofFile", "copyTo(): destination \"" + destination + "\" exists");
        return false;
    }
    if (!kit::writeFileAtomically(target, contents, error)) {
        kit::log(OF_LOG_ERROR, "ofFile", "copyTo(): " + error);
        return false;
    }
    return true;
}

bool ofFile::doesFileExist(const std::string& path, bool relativeToData) {
    std::error_code ec;
    return fs::exists(resolve(path, relativeToData), ec);
}

bool ofFile::removeFile(const std::string& path, bool relativeToData) {
    std::string target = resolve(path, relativeToData);
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) {
        kit::log(OF_LOG_ERROR, "ofFile", "removeFile(): \"" + path + "\" is not a file that exists");
        return false;
    }
    if (!fs::remove(target, ec) || ec) {
        kit::log(OF_LOG_ERROR, "ofFile", "removeFile(): cannot remove \"" + path + "\": " + ec.message());
        return false;
    }
    return true;
}

bool ofFile::copyFromTo(const std::string& source, const std::string& destination, bool relativeToData,
                        bool overwrite) {
    return ofFile(source, relativeToData).copyTo(destination, relativeToData, overwrite);
}

bool ofFile::readAll(const std::string& path, std::string& contents, bool relativeToData) {
    std::string error;
    if (kit::readFileBounded(resolve(path, relativeToData), contents, error) != kit::FileReadStatus::Ok) {
        kit::log(OF_LOG_ERROR, "ofFile", "\"" + path + "\" cannot be read: " + error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// ofDirectory
// ---------------------------------------------------------------------------

void ofDirectory::open(const std::string& path) {
    path_ = path;
    entries_.clear();
}

bool ofDirectory::exists() const { return doesDirectoryExist(path_); }

void ofDirectory::allowExt(const std::string& extension) { extensions_.push_back(lower(extension)); }

std::size_t ofDirectory::listDir(const std::string& path) {
    open(path);
    return listDir();
}

std::size_t ofDirectory::listDir() {
    entries_.clear();
    std::string absolute = ofToDataPath(path_);
    std::error_code ec;
    if (!fs::is_directory(absolute, ec)) {
        kit::log(OF_LOG_WARNING, "ofDirectory", "listDir(): directory \"" + path_ + "\" does not exist");
        return 0;
    }
    fs::directory_iterator it(absolute, ec), end;
    if (ec) {
        kit::log(OF_LOG_ERROR, "ofDirectory", "listDir(): cannot list \"" + path_ + "\": " + ec.message());
        return 0;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        Entry e;
        e.name = it->path().filename().string();
        std::error_code typeError;
        e.directory = it->is_directory(typeError);
        if (!extensions_.empty()) {
            if (e.directory) continue;
            // Only files are data: a device node, FIFO or socket under a
            // data file's name is neither read nor offered for writing. A
            // link that leads nowhere yet stays, as a name still to be written.
            std::error_code statusError;
            const fs::file_type type = it->status(statusError).type();
            if (!statusError && type != fs::file_type::regular && type != fs::file_type::not_found) continue;
            std::string ext = lower(std::string(kit::extensionOf(e.name)));
            bool allowed = false;
            // A name without a dot has no extension, whatever its text.
            if (e.name.find('.') != std::string::npos)
                for (const auto& x : extensions_) allowed = allowed || x == ext;
            if (!allowed) continue;
        }
        entries_.push_back(std::move(e));
    }
    if (ec) kit::log(OF_LOG_ERROR, "ofDirectory", "listDir(): listing \"" + path_ + "\" stopped: " + ec.message());
    return entries_.size();
}

void ofDirectory::sort() {
    std::vector<kit::NaturalEntry> keyed;
    keyed.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        keyed.push_back({getPath(i), std::string(kit::baseNameOf(entries_[i].name)), i});
    kit::naturalSort(keyed);
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    for (const auto& k : keyed) sorted.push_back(std::move(entries_[k.index]));
    entries_ = std::move(sorted);
}

std::string ofDirectory::getName(std::size_t i) const { return i < entries_.size() ? entries_[i].name : std::string(); }

std::string ofDirectory::getPath(std::size_t i) const {
    if (i >= entries_.size()) return std::string();
    return path_ + "/" + entries_[i].name;
}

bool ofDirectory::isDirectory(std::size_t i) const { return i < entries_.size() && entries_[i].directory; }

bool ofDirectory::doesDirectoryExist(const std::string& path, bool relativeToData) {
    std::error_code ec;
    return fs::is_directory(resolve(path, relativeToData), ec);
}

bool ofDirectory::createDirectory(const std::string& path, bool relativeToData, bool recursive) {
    std::string absolute = resolve(path, relativeToData);
    std::error_code ec;
    if (fs::is_directory(absolute, ec)) return true;
    bool made = recursive ? fs::create_directories(absolute, ec) : fs::create_directory(absolute, ec);
    if (!made || ec) {
        kit::log(OF_LOG_ERROR, "ofDirectory", "createDirectory(): cannot create \"" + path + "\": " + ec.message());
        return false;
    }
    return true;
}
