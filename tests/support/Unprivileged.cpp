/*
 * Runs a test body as the unprivileged user when the suite is root: a forked child hands the given
 * trees over to that user, drops its rights, runs the body and exits with a status, and the parent
 * turns that status into GoogleTest failures. The steps must stay in this order, since changing
 * owners and dropping groups need root and are impossible after setuid. Besides statuses 0 and 1,
 * the kCannot constants are the only contract between the two processes.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Exit statuses of the child beyond a plain pass (0) or a failed assertion (1).
constexpr int kCannotHandOver = 2;
constexpr int kCannotDrop = 3;

void report(const std::string& what) {
    std::fprintf(stderr, "runUnprivileged: %s\n", what.c_str());
    std::fflush(stderr);
}

bool handOverTree(const fs::path& top) {
    auto give = [](const fs::path& p) {
        // lchown changes a symlink itself, not what it points to, so links cannot carry the
        // hand-over out of the tree.
        if (::lchown(p.c_str(), kUnprivilegedId, kUnprivilegedId) == 0) return true;
        report("cannot give " + p.string() + " to the unprivileged user: " + std::strerror(errno));
        return false;
    };
    if (!give(top)) return false;
    std::error_code ec;
    // symlink_status keeps a link to a directory from being walked; a plain file needs only
    // itself.
    if (!fs::is_directory(fs::symlink_status(top, ec))) return true;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
        if (!give(it->path())) return false;
    if (ec) report("cannot walk " + top.string() + ": " + ec.message());
    return !ec;
}

bool dropRights() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0) {
        report(std::string("cannot drop to the unprivileged user: ") + std::strerror(errno));
        return false;
    }
    // A user that could win its rights back would make the test prove nothing.
    if (::setuid(0) == 0 || ::geteuid() == 0) {
        report("the rights came back after dropping them");
        return false;
    }
    return true;
}

// _exit neither flushes stdio nor runs atexit handlers and destructors, so the buffers are flushed
// by hand first.
[[noreturn]] void endChild(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

}  // namespace

void runUnprivileged(const std::function<void()>& body, const std::vector<fs::path>& handOver) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Whatever is buffered now would otherwise be printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    // On a failed fork, ASSERT returns at once.
    ASSERT_GE(child, 0) << "fork: " << std::strerror(errno);
    if (child == 0) {
        for (const fs::path& p : handOver)
            if (!handOverTree(p)) endChild(kCannotHandOver);
        if (!dropRights()) endChild(kCannotDrop);
        // The child inherits the parent's failure record; if the test had already failed, the
        // child exits 0 and the parent still fails on its own earlier failure, so only new
        // failures set status 1.
        const bool failedBefore = ::testing::Test::HasFailure();
        // An exception must not reach GoogleTest here: the child would go on
        // to run the rest of the suite.
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception as the unprivileged user: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception as the unprivileged user";
        }
        endChild(!failedBefore && ::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    pid_t waited;
    // Retries when a signal interrupts the wait.
    do waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    ASSERT_EQ(waited, child) << "waitpid: " << std::strerror(errno);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    switch (WEXITSTATUS(status)) {
        case 0:
            break;
        case 1:
            ADD_FAILURE() << "the checks above failed as the unprivileged user";
            break;
        case kCannotHandOver:
            ADD_FAILURE() << "the unprivileged child could not take over the test's folders";
            break;
        case kCannotDrop:
            ADD_FAILURE() << "the child could not drop to the unprivileged user";
            break;
        default:
            ADD_FAILURE() << "the unprivileged child exited with status " << WEXITSTATUS(status);
    }
}

}  // namespace testsupport
