#pragma once
// What the start-up settings dialogs read of a file beyond GuiApp's own
// operations (storage/InitSettings.cpp).
#include <string>

class GuiApp;

namespace storage {

// Does "initFiles/" + name + ".json" carry the default mark (its "load on
// default" is the boolean true)? A missing or unreadable file does not; it is
// read quietly, the loader reports such files where they are loaded.
bool initSettingsMarked(const std::string& name);

// What the save dialog's confirmation came to.
enum class DialogSave {
    Saved,
    NotSaved,     // refused (a bad name, a rename over a file the user may not write) or failed
    NotBackedUp,  // the chosen file could not be backed up, or the save would lose its backup: nothing changed
};

// The save dialog's confirmation (GuiApp::saveInitSettingsFromDialog, which
// reports only whether it saved): the chosen file backed up, the settings
// saved, with a confirmed rename the chosen file removed once the new one is
// written (as kit::mayRemoveOldName allows: never when the new name leads
// through the chosen file's name, nor when it is that file under another
// spelling), then the list indexed again. A chosen file that is there
// but cannot be backed up (no regular file, beyond the read limit,
// unreadable), a backup that the save would write over or that leads to the
// chosen file itself (a planted link), or a chosen file that a rename would
// remove while the user may not write it, stops it before anything changes,
// with one console line.
DialogSave saveInitSettingsFromDialog(GuiApp& gui, const std::string& oldName, const std::string& targetName,
                                      bool loadOnDefault, bool renameConfirmed);

}  // namespace storage
