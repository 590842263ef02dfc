#pragma once
// What the start-up settings dialogs read of a file beyond GuiApp's own
// operations (storage/InitSettings.cpp).
#include <string>

namespace storage {

// Does "initFiles/" + name + ".json" carry the default mark (its "load on
// default" is the boolean true)? A missing or unreadable file does not; it is
// read quietly, the loader reports such files where they are loaded.
bool initSettingsMarked(const std::string& name);

}  // namespace storage
