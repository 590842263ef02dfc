/*
 * Records, in order, the GL driver steps traced by kit::gl and the window's own GL and poll
 * phases, then replays them to find overlaps. A DriverLog publishes itself through a global
 * pointer and installs record as the trace callback. Every entry goes through add under one mutex,
 * so threads can log together. draws and faults read that list under the same lock.
 */
#include "support/DriverLog.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace testsupport {
namespace {

// Lets the static record callback reach the live log. While it is null, record drops the step.
std::atomic<DriverLog*> g_log{nullptr};

}  // namespace

DriverLog::DriverLog(std::chrono::milliseconds drawnOut) : drawnOut_(drawnOut) {
    g_log.store(this);
    kit::gl::traceDriverForTests(&DriverLog::record);
}

DriverLog::~DriverLog() {
    // The trace is unhooked before the pointer is cleared; a callback that still runs meanwhile
    // sees null and returns.
    kit::gl::traceDriverForTests(nullptr);
    g_log.store(nullptr);
}

void DriverLog::record(kit::gl::DriverStep step, const kit::gl::ProgramWorker* worker) {
    DriverLog* log = g_log.load();
    if (log == nullptr) return;
    log->add(static_cast<int>(step), worker);
    // Holding the worker inside its draw for drawnOut_ widens the span in which an overlapping
    // step from another thread gets logged.
    if (step == kit::gl::DriverStep::DrawBegins) std::this_thread::sleep_for(log->drawnOut_);
}

// Window phases share the list with driver steps, shifted by kWindow; faults matches them with the
// same shift.
void DriverLog::note(Window what) { add(kWindow + static_cast<int>(what), nullptr); }

void DriverLog::add(int step, const kit::gl::ProgramWorker* worker) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({step, worker});
}

int DriverLog::draws() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return e.step == static_cast<int>(kit::gl::DriverStep::DrawBegins);
    }));
}

std::string DriverLog::faults(bool pollsLend) const {
    using kit::gl::DriverStep;
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<const kit::gl::ProgramWorker*, int> names;
    const auto name = [&](const kit::gl::ProgramWorker* w) {
        // Workers are numbered by first appearance: the first seen is "worker 1", the next "worker
        // 2", and a repeat keeps its number.
        const int n = names.emplace(w, static_cast<int>(names.size()) + 1).first->second;
        return "worker " + std::to_string(n);
    };
    std::set<const kit::gl::ProgramWorker*> lent;
    const kit::gl::ProgramWorker* drawing = nullptr;
    bool windowWorks = false, inPoll = false;
    std::string found;
    int count = 0;
    const auto fault = [&](std::size_t at, const std::string& what) {
        // Only the first five faults are written out; with seven, the text ends "and 2 more".
        if (++count <= 5) found += "step " + std::to_string(at) + ": " + what + "\n";
    };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        switch (e.step) {
        case static_cast<int>(DriverStep::Lent):
            // Any worker already lent, even the same one, is a fault; the one named is the set's
            // lowest pointer.
            if (!lent.empty()) fault(i, name(e.worker) + " lent while " + name(*lent.begin()) + " is");
            lent.insert(e.worker);
            break;
        case static_cast<int>(DriverStep::TakenBack):
            if (drawing == e.worker) fault(i, "the driver taken back during " + name(e.worker) + "'s draw");
            lent.erase(e.worker);
            break;
        case static_cast<int>(DriverStep::DrawBegins):
            if (drawing != nullptr) fault(i, name(e.worker) + " draws during " + name(drawing) + "'s draw");
            if (!lent.count(e.worker)) fault(i, name(e.worker) + " draws while it is not lent the driver");
            if (windowWorks) fault(i, name(e.worker) + " draws while the window works in GL");
            // When pollsLend is true, a draw inside a poll is allowed.
            if (inPoll && !pollsLend) fault(i, name(e.worker) + " draws during a poll");
            drawing = e.worker;
            break;
        case static_cast<int>(DriverStep::DrawEnds):
            // A DrawEnds from a worker that is not drawing leaves the current draw open.
            if (drawing == e.worker) drawing = nullptr;
            break;
        case kWindow + static_cast<int>(Window::WorkBegins):
            if (drawing != nullptr) fault(i, "the window works in GL during " + name(drawing) + "'s draw");
            if (!lent.empty()) fault(i, "the window works in GL while " + name(*lent.begin()) + " is lent the driver");
            windowWorks = true;
            break;
        case kWindow + static_cast<int>(Window::WorkEnds):
            windowWorks = false;
            break;
        case kWindow + static_cast<int>(Window::PollBegins):
            inPoll = true;
            break;
        case kWindow + static_cast<int>(Window::PollEnds):
            inPoll = false;
            break;
        }
    }
    if (count > 5) found += "and " + std::to_string(count - 5) + " more\n";
    return found;
}

}  // namespace testsupport
