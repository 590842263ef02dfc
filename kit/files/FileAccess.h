#pragma once
// Whether the user may change a file, and whether two names are one file:
// asked before a caller removes one.
#include <functional>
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

// What comparing two names as files came to. Unknown when a lookup failed:
// a caller then does whatever keeps every file.
enum class FileMatch { Same, Different, Unknown };

// Do `a` and `b` (relative to the data folder) name one file once their links
// are followed: the same device and inode?
FileMatch compareFiles(const std::string& a, const std::string& b);

// Would a write to `a` and a write to `b` (relative to the data folder) land
// on one name, their links followed as the writer follows them? The name
// written need not exist yet. Hard links are different places: the writer
// replaces a name, so a hard link elsewhere keeps what it held.
FileMatch compareWritePlaces(const std::string& a, const std::string& b);

// After a save under a new name that wrote `savedPath`, may the save remove
// `oldPath` (both relative to the data folder)? The one rule of every rename
// save: never under the same name; never when a lookup fails; never when the
// old name is on the way to the saved file (the file itself, or a link the
// saved name passes through). An old name that is a link to the saved file
// may go: removing a name never follows its links, so only the link goes. A
// hard link of the old file is a stale copy once the new name was written by
// a rename, and goes too.
bool mayRemoveOldName(const std::string& oldPath, const std::string& savedPath);

// Tests only: called between the lookups of the two names of a comparison
// above, where another program may replace a file. Empty to clear.
void setBetweenLookupsHookForTesting(std::function<void()> hook);

}  // namespace kit
