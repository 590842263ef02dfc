#include "Volumes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// The exit status of a child that could not mount; it has written why.
constexpr int kCannotMount = 77;

std::string errnoText() {
    return std::strerror(errno);
}

fs::path freshFolder(const std::string& what) {
    static std::atomic<int> counter{0};
    const fs::path folder = fs::temp_directory_path() /
                            ("videosynth-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// What the machine lacks to mount the volume, before anything is tried.
std::string whatTheMachineLacks(Volume volume) {
    if (::geteuid() != 0) return "mounting needs root; this test runs as user " + std::to_string(::geteuid());
    if (volume != Volume::CaseInsensitive) return {};
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "no usable /dev/fuse (" + errnoText() + "): cannot mount through FUSE";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return "no usable /dev/loop-control (" + errnoText() + "): no loop devices";
    return {};
}

// The program's full path, looked up where Debian puts them (the sbin
// folders are not on every user's PATH), or empty.
std::string findProgram(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Starts a program (no shell) with its output thrown away.
pid_t startProgram(const std::vector<std::string>& argv) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A loop device over an image file. The kernel frees it when its last user
// closes it (autoclear): this handle, then the file system's driver once the
// volume is unmounted, so no device is left attached even after a crash.
class LoopDevice {
public:
    ~LoopDevice() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool attach(const fs::path& image, std::string& why) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        bool attached = control >= 0 && file >= 0 && attachFree(control, file, why);
        if (control < 0 || file < 0) why = "cannot open the loop control or the image: " + errnoText();
        if (control >= 0) ::close(control);
        if (file >= 0) ::close(file);
        return attached;
    }
    const std::string& path() const { return path_; }

private:
    bool attachFree(int control, int file, std::string& why) {
        // Another process may take the free device first: ask again.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                why = "no free loop device: " + errnoText();
                return false;
            }
            path_ = "/dev/loop" + std::to_string(number);
            fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
            if (fd_ < 0) {
                why = "cannot open " + path_ + ": " + errnoText();
                return false;
            }
            loop_config config{};
            config.fd = static_cast<__u32>(file);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(fd_, LOOP_CONFIGURE, &config) == 0) return true;
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            if (err != EBUSY) {
                why = "cannot attach " + path_ + ": " + std::strerror(err);
                return false;
            }
        }
        why = "every free loop device was taken by another process";
        return false;
    }

    std::string path_;
    int fd_ = -1;
};

bool isMountPoint(const fs::path& folder) {
    struct stat self {
    }, parent{};
    return ::stat(folder.c_str(), &self) == 0 && ::stat((folder / "..").c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

// Unmounts `folder`, waiting a moment while it is busy.
void unmountOnceFree(const fs::path& folder) {
    for (int attempt = 0; attempt < 50 && ::umount2(folder.c_str(), 0) != 0 && errno == EBUSY; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void unmount(const fs::path& folder) {
    unmountOnceFree(folder);
    if (isMountPoint(folder)) ::umount2(folder.c_str(), MNT_DETACH);
}

// Ends a FUSE volume's connection, so that its driver, whatever it waits
// for, fails its requests and ends. A driver killed while its volume is still
// mounted in a namespace it alone holds would wait on itself for ever.
void abortFuseConnection(dev_t device) {
    const char* connections = "/sys/fs/fuse/connections";
    std::error_code ec;
    if (fs::is_empty(connections, ec) || ec) ::mount("fusectl", connections, "fusectl", 0, nullptr);
    const std::string abort = std::string(connections) + "/" + std::to_string(minor(device)) + "/abort";
    if (std::FILE* f = std::fopen(abort.c_str(), "w")) {
        std::fputs("1", f);
        std::fclose(f);
    }
}

bool endedWithin(pid_t pid, std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Unmounts the volume and waits for its driver to end. When the driver does
// not answer, its connection is ended first, and only then is it killed.
void unmountFuse(const fs::path& mountPoint, pid_t driver) {
    struct stat st {};
    const bool known = ::stat(mountPoint.c_str(), &st) == 0 && isMountPoint(mountPoint);
    if (known) unmountOnceFree(mountPoint);
    if (endedWithin(driver, std::chrono::seconds(5))) return;
    if (known) abortFuseConnection(st.st_dev);
    if (isMountPoint(mountPoint)) ::umount2(mountPoint.c_str(), MNT_DETACH);
    if (endedWithin(driver, std::chrono::seconds(5))) return;
    ::kill(driver, SIGKILL);
    waitFor(driver);
}

// Runs `body` in a child process of its own and returns its exit status, so
// that whatever the body does, even a crash, the caller still unmounts.
int runInAChild(const std::function<void(const Place&)>& body, const Place& place) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot start a child process: " << errnoText();
        return 1;
    }
    if (child == 0) {
        body(place);
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return waitFor(child);
}

// An exFAT image on a loop device, mounted through FUSE: a case-insensitive
// volume as a performer's USB stick is. The driver runs in the foreground as
// this process's child, so it ends with it.
std::string runOnExfat(const std::function<void(const Place&)>& body) {
    const std::string mkfs = findProgram("mkfs.exfat");
    const std::string driver = findProgram("mount.exfat-fuse");
    if (mkfs.empty() || driver.empty()) {
        // The project's test install provides both: a machine without them
        // is set up wrongly, which must not pass as a skip.
        ADD_FAILURE() << "mkfs.exfat or mount.exfat-fuse is missing: `make test` installs exfatprogs and exfat-fuse";
        return {};
    }
    const fs::path folder = freshFolder("exfat");
    const fs::path image = folder / "volume.img";
    const fs::path mountPoint = folder / "mnt";
    fs::create_directory(mountPoint);
    std::string why;
    {
        std::FILE* f = std::fopen(image.c_str(), "wb");
        const bool sized = f != nullptr && ::ftruncate(::fileno(f), 16 << 20) == 0;
        if (f != nullptr) std::fclose(f);
        if (!sized || waitFor(startProgram({mkfs, image.string()})) != 0) {
            ADD_FAILURE() << "cannot make an exFAT image at " << image;
            fs::remove_all(folder);
            return {};
        }
    }
    LoopDevice loop;
    if (!loop.attach(image, why)) {
        fs::remove_all(folder);
        return why;
    }
    // In the foreground, so that this process can wait for it to end.
    const pid_t driverPid =
        startProgram({driver, "-d", "-o", "direct_io,entry_timeout=0,attr_timeout=0,negative_timeout=0", loop.path(),
                      mountPoint.string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (!isMountPoint(mountPoint) && std::chrono::steady_clock::now() < deadline &&
           ::waitpid(driverPid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!isMountPoint(mountPoint)) {
        unmountFuse(mountPoint, driverPid);
        fs::remove_all(folder);
        return "mount.exfat-fuse could not mount " + loop.path() + " (FUSE refused here?)";
    }
    const int result = runInAChild(body, Place{mountPoint, {}});
    unmountFuse(mountPoint, driverPid);
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (result != 0) ADD_FAILURE() << "the body failed (status " << result << ")";
    return {};
}

// A folder and a second path to it by a bind mount.
std::string runOnSecondMount(const std::function<void(const Place&)>& body) {
    const fs::path folder = freshFolder("mounts");
    const fs::path base = folder / "first";
    const fs::path second = folder / "second";
    fs::create_directory(base);
    fs::create_directory(second);
    if (::mount(base.c_str(), second.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        const std::string why = "cannot bind-mount a folder: " + errnoText();
        fs::remove_all(folder);
        return why;
    }
    const int result = runInAChild(body, Place{base, second});
    unmount(second);
    if (result != 0) ADD_FAILURE() << "the body failed (status " << result << ")";
    std::error_code ec;
    fs::remove_all(folder, ec);
    return {};
}

// In the child: a mount namespace of its own, whose mounts no other process
// sees, then the volume.
std::string runInPrivateMountNamespace(Volume volume, const std::function<void(const Place&)>& body) {
    if (::unshare(CLONE_NEWNS) != 0) return "cannot make a private mount namespace: " + errnoText();
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "cannot make the mounts private: " + errnoText();
    return volume == Volume::CaseInsensitive ? runOnExfat(body) : runOnSecondMount(body);
}

}  // namespace

const char* volumeName(Volume v) {
    switch (v) {
        case Volume::Ordinary:
            return "ordinary";
        case Volume::CaseInsensitive:
            return "case_insensitive";
        case Volume::SecondMount:
            return "second_mount";
    }
    return "?";
}

std::string runOnVolume(Volume volume, const std::function<void(const Place&)>& body) {
    if (volume == Volume::Ordinary) {
        const fs::path base = freshFolder("volume");
        body(Place{base, {}});
        std::error_code ec;
        fs::remove_all(base, ec);
        return {};
    }
    if (std::string lack = whatTheMachineLacks(volume); !lack.empty()) return lack;

    int whyPipe[2];
    if (::pipe2(whyPipe, O_CLOEXEC) != 0) return "cannot make a pipe: " + errnoText();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return "cannot start a child process: " + errnoText();
    if (child == 0) {
        ::close(whyPipe[0]);
        const std::string why = runInPrivateMountNamespace(volume, body);
        if (!why.empty() && ::write(whyPipe[1], why.data(), why.size()) >= 0) {
            std::fflush(nullptr);
            ::_exit(kCannotMount);
        }
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(whyPipe[1]);
    std::string why;
    char buffer[256];
    for (ssize_t n; (n = ::read(whyPipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        why.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(whyPipe[0]);
    const int status = waitFor(child);
    if (status == kCannotMount && !why.empty()) return why;
    EXPECT_EQ(status, 0) << "the test on the " << volumeName(volume)
                         << " volume failed in its child process (its lines are above)";
    return {};
}

}  // namespace testsupport
