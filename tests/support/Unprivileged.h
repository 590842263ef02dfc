#pragma once
// Permission tests as an ordinary user.
//
// The superuser may write and remove any file whatever its mode, so a check
// of "a file the user may not write" proves nothing when the suite runs as
// root (as CI does). runUnprivileged runs the body of such a test as a user
// the permissions apply to.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace testsupport {

// "nobody" on Debian and most other systems.
inline constexpr uid_t kUnprivilegedId = 65534;

// Not root: runs `body` in place. Root: forks; the child gives every path of
// `handOver` (with all it holds) to the unprivileged user, so the test's own
// temporary folders stay usable, drops its supplementary groups, group and
// user to kUnprivilegedId, runs `body` and ends with its result as the exit
// status. GoogleTest failures inside the child are printed where they happen
// and fail the calling test through that status; so does a child that cannot
// drop its rights or dies. Nothing after the call runs in the child.
//
// The body runs single-threaded in the child: it may use what the test built
// before the call (a copy of it), but no thread started earlier.
void runUnprivileged(const std::function<void()>& body, const std::vector<std::filesystem::path>& handOver = {});

}  // namespace testsupport
