#pragma once
// What the window's thread and the program workers did with the driver, in
// the order they did it, and what is wrong with that order: the renderer
// cannot draw in two contexts of the process at once.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "kit/gl/ProgramWorker.h"

namespace testsupport {

class DriverLog {
public:
    // What the window's thread does besides lending, as the test says.
    enum class Window { WorkBegins, WorkEnds, PollBegins, PollEnds };

    // Records the workers' steps for as long as it lives (one log at a
    // time). Each worker draw is drawn out by `drawnOut`, so that a step
    // the window takes too early falls inside it.
    explicit DriverLog(std::chrono::milliseconds drawnOut = std::chrono::milliseconds(0));
    ~DriverLog();
    DriverLog(const DriverLog&) = delete;
    DriverLog& operator=(const DriverLog&) = delete;

    void note(Window what);
    // The workers' draws so far.
    int draws() const;
    // One line per fault, empty when there is none: two workers lent or
    // drawing at once, a draw begun while its worker is not lent, or while
    // the window works in GL, the window working while the driver is lent,
    // the driver taken back during a draw and, unless `pollsLend`, a draw
    // begun during a poll.
    std::string faults(bool pollsLend) const;

private:
    struct Entry {
        int step;  // a kit::gl::DriverStep, or kWindow + a Window
        const kit::gl::ProgramWorker* worker;
    };
    static constexpr int kWindow = 16;
    static void record(kit::gl::DriverStep step, const kit::gl::ProgramWorker* worker);
    void add(int step, const kit::gl::ProgramWorker* worker);

    std::chrono::milliseconds drawnOut_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace testsupport
