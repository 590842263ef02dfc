#pragma once
// Files and directory listings relative to the data folder (kit/core/datapath.h).
// Every path given here is relative to the data folder unless it is absolute
// (or `relativeToData` is false). Failures are logged, never thrown.
#include <cstddef>
#include <string>
#include <vector>

#include "kit/files/NaturalSort.h"

class ofFile {
public:
    ofFile() = default;
    explicit ofFile(const std::string& path, bool relativeToData = true);

    // Remembers the path; there is nothing to keep open between calls.
    bool open(const std::string& path, bool relativeToData = true);
    void close() {}

    bool exists() const;        // a file or a directory
    bool isFile() const;        // a regular file
    bool isDirectory() const;
    std::string path() const { return path_; }          // as given
    std::string getAbsolutePath() const { return absolute_; }
    std::string getFileName() const;                     // last component
    std::string getBaseName() const;                     // without the extension
    std::string getExtension() const;                    // without the dot

    // Copies this file to `destination`, creating missing parent folders and
    // writing through a temporary file, so a failed copy leaves an existing
    // destination untouched. Without `overwrite` an existing destination is a failure.
    // The source is read through kit::readFileBounded, like every other read.
    bool copyTo(const std::string& destination, bool relativeToData = true, bool overwrite = false) const;

    static bool doesFileExist(const std::string& path, bool relativeToData = true);
    static bool removeFile(const std::string& path, bool relativeToData = true);
    static bool copyFromTo(const std::string& source, const std::string& destination, bool relativeToData = true,
                           bool overwrite = false);
    // Reads the whole file through kit::readFileBounded (a regular file of at
    // most kit::kMaxReadFileBytes); false (and logged) when it cannot be read.
    static bool readAll(const std::string& path, std::string& contents, bool relativeToData = true);

private:
    std::string path_;
    std::string absolute_;
};

class ofDirectory {
public:
    ofDirectory() = default;
    explicit ofDirectory(const std::string& path) { open(path); }

    void open(const std::string& path);
    bool exists() const;
    std::string path() const { return path_; }

    // Keeps only files with this extension (compared ignoring case) at the
    // next listing; folders, devices, FIFOs and sockets (at the entry or at
    // the end of its links) are then left out. May be called several times.
    void allowExt(const std::string& extension);
    // Lists the directory: files and directories, no recursion. A missing
    // directory lists nothing and is reported. Returns the count.
    std::size_t listDir(const std::string& path);
    std::size_t listDir();
    // The natural sort (kit/files/NaturalSort.h).
    void sort();

    std::size_t size() const { return entries_.size(); }
    std::string getName(std::size_t i) const;   // file name with extension
    std::string getPath(std::size_t i) const;   // directory path + '/' + name
    bool isDirectory(std::size_t i) const;

    static bool doesDirectoryExist(const std::string& path, bool relativeToData = true);
    static bool createDirectory(const std::string& path, bool relativeToData = true, bool recursive = true);

private:
    struct Entry {
        std::string name;
        bool directory = false;
    };
    std::string path_;
    std::vector<std::string> extensions_;  // lower case
    std::vector<Entry> entries_;
};

namespace kit {

// The most the kit reads of one file: the data files are small (the default
// preset is 28 KB), and a larger file, or a sparse one of many gigabytes, is
// none of them and must never be taken into memory.
inline constexpr std::size_t kMaxReadFileBytes = std::size_t{16} << 20;  // 16 MB

enum class FileReadStatus { Ok, Missing, NotAFile, TooLarge, Failed };

// Reads the regular file at `absolutePath` whole into `contents`. Anything
// else (a folder, device, FIFO or socket) is never opened; a file larger than
// `maxBytes` is refused from its size alone, and one that grows past it while
// being read is refused at that point, so no more than `maxBytes` + one
// buffer is ever held. Missing: nothing at the path (or a dangling link),
// with `error` "does not exist"; a path that cannot be inspected for another
// cause (a loop of links, a file where a folder should be, a folder the user
// may not search) fails with that cause. Logs nothing: `error` says what was
// wrong when the status is not Ok.
FileReadStatus readFileBounded(const std::string& absolutePath, std::string& contents, std::string& error,
                               std::size_t maxBytes = kMaxReadFileBytes);

// Why the regular file at `absolutePath` will never be read (it is larger
// than kMaxReadFileBytes), or empty: for a listing that names files without
// reading them.
std::string sizeBeyondReadLimit(const std::string& absolutePath);

// The names a write to `absolutePath` passes through: the path itself, then
// each symbolic link's target in turn (a relative target taken from the
// link's folder), ending at the first name that is no link, which need not
// exist yet. The last entry is where writeFileAtomically lands. False, with
// `error`, for a loop of links or a link that cannot be read.
bool linkChain(const std::string& absolutePath, std::vector<std::string>& chain, std::string& error);

// Writes `contents` to `absolutePath` through a temporary file in the same
// folder that is renamed over the target (creating missing parent folders).
// A symbolic link is written at its target and stays a link; a file that is
// replaced keeps its mode; a file the user may not write is not replaced.
// Only a regular file is ever replaced: a folder, device node, FIFO or socket
// at the path, or at the end of its links, is refused and left as it is.
// On failure the old file is untouched and `error` says why.
bool writeFileAtomically(const std::string& absolutePath, const std::string& contents, std::string& error);
}  // namespace kit
