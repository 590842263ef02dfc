#pragma once
// Whether the user may change a file, and whether two names lead to one:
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

// Do writes to `a` and to `b` (relative to the data folder) land on one
// name? Each name's way (the name, then every link on it read as a name, to
// the name written; every folder resolved) is read, and the two ways meet
// when they share a name. Another program replacing a file at a name never
// changes that answer. Where the names differ, the file system may still hold
// two of them to be one entry, and then they meet too: the same device and
// inode (one folder reached through a second mount; a hard link counts), or
// two spellings that differ only by case where the folder lists one of them
// under another spelling (a case-insensitive volume). False when a lookup
// fails.
bool leadToOneName(const std::string& a, const std::string& b);

// After a save under a new name that wrote `savedPath`, may the save remove
// `oldPath` (both relative to the data folder)? The one rule of every rename
// save. By names: never under the same name; never when a lookup fails (the
// saved file missing is one); never when the old name, its folder resolved,
// is on the saved name's way. Whatever another program puts at the old name
// meanwhile, it stays when the saved name leads through it, and removing it
// otherwise never cuts that way. The file system's answer is then asked as a
// reason to keep, never to remove: the old name also stays when its device
// and inode match a name on the way (a second mount), or when it or a name
// on the way is not listed in its folder with its exact spelling (a
// case-insensitive volume folded it into another entry). So an old name that
// is only a link to the saved file goes (removing a name never follows its
// links, so only the link goes), and so does a hard link the save left
// holding the old content.
bool mayRemoveOldName(const std::string& oldPath, const std::string& savedPath);

// Do the two texts read alike once case is folded, as a case-insensitive
// volume may read them? Each code point is mapped to upper then to lower
// case (simple Unicode mappings), as volumes that upcase do: "Old" and "OLD",
// "café" and "CAFÉ", and "ς", "σ" and "Σ" read alike. Bytes that are no
// valid UTF-8 are kept as they are. Reading alike only tells which entry a
// spelling may be; whether the volume folds at all is its own answer.
bool spellingsFoldAlike(const std::string& a, const std::string& b);

// Tests only: called between the lookups of the two names of a comparison
// above, where another program may replace a file. Empty to clear.
void setBetweenLookupsHookForTesting(std::function<void()> hook);

}  // namespace kit
