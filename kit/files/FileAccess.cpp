#include "kit/files/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/core/datapath.h"
#include "kit/core/log.h"

namespace kit {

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

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(ofToDataPath(a).c_str(), &first) == 0 && ::stat(ofToDataPath(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace kit
