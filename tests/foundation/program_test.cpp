// The program itself under Xvfb: first console line, and a SIGTERM ends it
// with status 0 after running its exit hooks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace {

TEST(Program, StartsPrintsTheGlVersionAndEndsCleanlyOnSigterm) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(SYNTH_PROGRAM_PATH, SYNTH_PROGRAM_PATH, "--ignored-argument", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // Read until the program has been running a few seconds.
    std::string console;
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    for (int i = 0; i < 80; ++i) {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) console.append(buf, static_cast<std::size_t>(n));
        usleep(100000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << console;
    EXPECT_EQ(WEXITSTATUS(status), 0) << console;
    EXPECT_EQ(console.substr(0, console.find('\n')), "using gl version 3.2");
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
