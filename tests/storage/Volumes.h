#pragma once
// Real file systems on which one file has two spellings, for the tests of
// rename saves: a case-insensitive volume (an exFAT image on a loop device,
// mounted through FUSE) and a folder reached through a second mount (a bind
// mount). Each is made in a child process with a private mount namespace, so
// nothing is ever mounted where the rest of the machine sees it, and always
// unmounted and freed when the child is done, whatever the test did.
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

enum class Volume {
    Ordinary,         // the temporary folder, in this process
    CaseInsensitive,  // an exFAT volume: "Old.json" and "old.json" are one entry
    SecondMount,      // a folder with a second path to it, by a bind mount
};

const char* volumeName(Volume v);

struct Place {
    std::filesystem::path base;         // a fresh empty folder on the volume
    std::filesystem::path secondMount;  // SecondMount only: `base` reached through another mount
};

// Runs `body` on a fresh place of the volume. For Ordinary it runs here; for
// the others in a child process that mounts the volume first, whose
// GoogleTest failures (printed by the child) fail the calling test. Returns
// why the machine cannot mount the volume (not root, no /dev/fuse, no loop
// device, a mount refused), for the caller to skip with: then `body` never
// ran. Empty when it ran.
std::string runOnVolume(Volume volume, const std::function<void(const Place&)>& body);

}  // namespace testsupport
