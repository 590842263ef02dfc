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

}  // namespace kit
