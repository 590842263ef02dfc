#pragma once
// Whether the user may change a file, and whether two names are one file:
// asked before a caller removes one.
#include <string>

namespace kit {

// Is there a regular file at `path` (relative to the data folder unless
// `relativeToData` is false; links followed) that this process may not write,
// by its own mode for the effective user? The JSON writer never replaces such
// a file; a caller that removes an old file after writing its replacement
// under another name keeps it too, although the folder's permission alone
// would let it go.
bool isWriteProtectedFile(const std::string& path, bool relativeToData = true);

// For a save that writes a new file and then removes `oldPath` (a rename):
// true, after one console line, when `oldPath` is such a file. The save is
// then refused before anything is written, as a save in place would be.
bool refusesToReplaceProtected(const std::string& oldPath);

// Do `a` and `b` (relative to the data folder) name one file once their links
// are followed: the same device and inode? False when either cannot be
// inspected. A save under a new name writes through links, so the new name
// can lead to the very file the old name names (or the other way round); the
// old name is removed only when this says they are two files, which text
// cannot tell.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace kit
