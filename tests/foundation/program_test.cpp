// The program itself under Xvfb: first console line, a SIGTERM ends it with
// status 0 after running its exit hooks, and a start-up processing size far
// beyond the machine's memory is refused while the program runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/ofApp.h"
#include "kit/gl/RendererMemory.h"
#include "support/TestSupport.h"

namespace {

// The program started in a folder, its standard output read as it comes.
class RunningProgram {
public:
    RunningProgram(const std::string& executable, const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            if (chdir(folder.c_str()) != 0) _exit(126);
            execl(executable.c_str(), executable.c_str(), "--ignored-argument", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~RunningProgram() {
        if (pid_ > 0 && status_ < 0) stop();
        if (out_ >= 0) close(out_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0 && out_ >= 0; }
    pid_t pid() const { return pid_; }
    const std::string& console() const { return console_; }

    // Reads the output for `seconds`, or until it holds `text` (when given).
    bool readFor(double seconds, const std::string& text = "") {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            char buf[4096];
            ssize_t n;
            while ((n = read(out_, buf, sizeof buf)) > 0) console_.append(buf, static_cast<std::size_t>(n));
            if (!text.empty() && console_.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return text.empty();
    }

    bool stillRunning() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

    // SIGTERM, then the wait status.
    int stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
        readFor(0.0);
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string console_;
};

// A line of /proc/<pid>/status in megabytes ("VmHWM", "VmRSS"); -1 when absent.
long statusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1)) / 1024;
    return -1;
}

#define REQUIRE_DISPLAY() \
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)"

TEST(Program, StartsPrintsTheGlVersionAndEndsCleanlyOnSigterm) {
    REQUIRE_DISPLAY();
    RunningProgram program(SYNTH_PROGRAM_PATH, ".");
    ASSERT_TRUE(program.started());
    program.readFor(8.0);  // a few seconds of running
    const int status = program.stop();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << program.console();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.console();
    EXPECT_EQ(program.console().substr(0, program.console().find('\n')), "using gl version 3.2");
}

// 16000 x 16000 passes the renderer's texture limit, but its 244 pictures
// and the filters' averages would take 247 GB: the program must refuse it,
// not grow until the system ends it.
TEST(Program, AStartUpProcessingSizeBeyondMemoryIsRefusedAndTheProgramRunsOn) {
    REQUIRE_DISPLAY();
    // The program takes its data folder from beside its executable.
    testsupport::TempDataRoot root;
    const std::filesystem::path executable = root.path() / "videosynth";
    std::filesystem::copy_file(SYNTH_PROGRAM_PATH, executable);
    root.write("data/initFiles/huge.json",
               R"({"app height":240,"app width":320,"app x position":0,"app y position":0,"gui height":400,)"
               R"("gui width":400,"gui x position":330,"gui y position":0,"load on default":true,)"
               R"("processing x res":16000,"processing y res":16000})");
    RunningProgram program(executable.string(), root.path().string());
    ASSERT_TRUE(program.started());

    const std::string refusal = "processing resolution 16000 x 16000 refused: its framebuffers need " +
                                kit::gl::megabytes(ofApp::processingSizeBytes(16000, 16000)) + " MB";
    ASSERT_TRUE(program.readFor(60.0, refusal)) << program.console();
    program.readFor(2.0);  // frames go on
    ASSERT_TRUE(program.stillRunning()) << program.console();
    // The 1280 x 720 framebuffers of set-up (about 0.9 GB) and no more: the
    // three blocks alone would take 3 GB at the size asked for.
    const long peak = statusMegabytes(program.pid(), "VmHWM");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 1800) << "peak resident size in MB";
    EXPECT_EQ(program.console().find("B E G I N changing Processing Resolution"), std::string::npos);

    const int status = program.stop();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << program.console();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.console();
}

TEST(Program, WithoutADisplayItSaysSoAndExits) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        close(err[0]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(SYNTH_PROGRAM_PATH, SYNTH_PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "crashed: " << text;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
}

}  // namespace
