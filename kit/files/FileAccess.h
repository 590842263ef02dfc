#pragma once
// Whether the user may change a file, asked before a caller removes one.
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

}  // namespace kit
