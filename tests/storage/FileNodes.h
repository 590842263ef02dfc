#pragma once
// Things that sit where a data file should: FIFOs, sockets, device nodes,
// links to them, and sparse files of any size; and a child process whose
// address space is capped, for reads that must not take a file into memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filenodes {

namespace fs = std::filesystem;

enum class Node { Fifo, LinkToFifo, Folder, Socket, Device, LinkToDevice };

inline const char* nodeName(Node n) {
    switch (n) {
        case Node::Fifo: return "FIFO";
        case Node::LinkToFifo: return "link to a FIFO";
        case Node::Folder: return "folder";
        case Node::Socket: return "socket";
        case Node::Device: return "device node";
        case Node::LinkToDevice: return "link to a device node";
    }
    return "?";
}

inline void PrintTo(Node n, std::ostream* os) { *os << nodeName(n); }

// A test name for each node: "link_to_a_FIFO".
inline std::string nodeTestName(const ::testing::TestParamInfo<Node>& info) {
    std::string name = nodeName(info.param);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// What the console names the thing at the end of the links.
inline const char* kindText(Node n) {
    switch (n) {
        case Node::Fifo:
        case Node::LinkToFifo: return "a FIFO";
        case Node::Folder: return "a folder";
        case Node::Socket: return "a socket";
        case Node::Device:
        case Node::LinkToDevice: return "a character device";
    }
    return "?";
}

inline bool needsRoot(Node n) { return n == Node::Device || n == Node::LinkToDevice; }

// The file type of `p` itself (links not followed), as st_mode & S_IFMT; 0 if absent.
inline mode_t typeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline void makeFifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p << ": " << std::strerror(errno); }

inline void makeSocket(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(p.string().size(), sizeof addr.sun_path) << p;
    std::strcpy(addr.sun_path, p.c_str());
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    ::close(fd);  // the socket's name stays in the folder
    ASSERT_EQ(bound, 0) << p << ": " << std::strerror(err);
}

// A character device with the null device's numbers, so a write that did
// reach it would do no harm.
inline void makeDevice(const fs::path& p) {
    ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << p << ": " << std::strerror(errno);
}

// Makes `n` at `at`; the links point at a node in `spare` (a folder that exists).
inline void makeNode(Node n, const fs::path& at, const fs::path& spare) {
    fs::create_directories(at.parent_path());
    switch (n) {
        case Node::Fifo: makeFifo(at); break;
        case Node::Folder: fs::create_directories(at); break;
        case Node::Socket: makeSocket(at); break;
        case Node::Device: makeDevice(at); break;
        case Node::LinkToFifo:
            makeFifo(spare / "fifo");
            fs::create_symlink(spare / "fifo", at);
            break;
        case Node::LinkToDevice:
            makeDevice(spare / "device");
            fs::create_symlink(spare / "device", at);
            break;
    }
}

// The node `n` made at `at` is still what it was: the same type at the path,
// and for a link, the same type at its end.
inline void expectNodeKept(Node n, const fs::path& at, const fs::path& spare) {
    switch (n) {
        case Node::Fifo: EXPECT_EQ(typeOf(at), S_IFIFO) << at; break;
        case Node::Folder: EXPECT_EQ(typeOf(at), S_IFDIR) << at; break;
        case Node::Socket: EXPECT_EQ(typeOf(at), S_IFSOCK) << at; break;
        case Node::Device: EXPECT_EQ(typeOf(at), S_IFCHR) << at; break;
        case Node::LinkToFifo:
            EXPECT_EQ(typeOf(at), S_IFLNK) << at;
            EXPECT_EQ(typeOf(spare / "fifo"), S_IFIFO);
            break;
        case Node::LinkToDevice:
            EXPECT_EQ(typeOf(at), S_IFLNK) << at;
            EXPECT_EQ(typeOf(spare / "device"), S_IFCHR);
            break;
    }
}

// Writes `head` and extends the file to `size` bytes without using the disk:
// the rest reads as NUL bytes, which a JSON reader ignores after the first value.
inline void makeSparse(const fs::path& p, const std::string& head, std::uintmax_t size) {
    fs::create_directories(p.parent_path());
    {
        std::ofstream out(p, std::ios::binary);
        out << head;
    }
    ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(size)), 0) << p << ": " << std::strerror(errno);
}

inline constexpr std::uintmax_t kLimit = std::uintmax_t{16} << 20;   // 16 MB
inline constexpr std::uintmax_t kHuge = std::uintmax_t{40} << 30;    // 40 GB, sparse

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline long peakKilobytes() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Runs `body` in a child process whose address space may grow by 1 GB at most
// (not under the sanitizers, which reserve their own), and whose peak
// resident memory may grow by 128 MB at most (a read up to the limit, with
// the copies of a growing buffer, stays well below). `body` returns an empty
// text when all went as it should, else what went wrong. Any other end of the child
// (an exception, a signal) is a failure too, with its reason in the result.
inline std::string inCappedChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string verdict;
        if (!kSanitized) {
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                               (rlim_t{1} << 30);
            rlimit limit{cap, cap};
            if (pages <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) verdict = "cannot cap the address space";
        }
        if (verdict.empty()) {
            const long before = peakKilobytes();
            try {
                verdict = body();
            } catch (const std::exception& e) {
                verdict = std::string("threw ") + e.what();
            }
            const long grown = peakKilobytes() - before;
            if (verdict.empty() && grown > 128 * 1024)
                verdict = "peak memory grew by " + std::to_string(grown / 1024) + " MB";
        }
        if (!verdict.empty()) {
            [[maybe_unused]] ssize_t n = ::write(pipeFds[1], verdict.data(), verdict.size());
        }
        ::close(pipeFds[1]);
        ::_exit(verdict.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
    if (WIFSIGNALED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status)) + " " + said;
    return said.empty() ? "the child failed" : said;
}

}  // namespace filenodes
