/*
 * Sends every console line through deliver, which holds one global mutex so that lines never
 * interleave. When a capture is active, deliver appends the line to the newest capture and prints
 * it only if that capture echoes. Captures form a stack linked through previous, and each
 * destructor unlinks its own state wherever it sits, so captures may end in any order. log filters
 * by the atomic level and by a per-thread quiet count before it formats anything. ofLog builds its
 * text in a stream and sends it when destroyed.
 */
#include "kit/core/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace kit {

struct ConsoleCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    bool echo = false;
    State* previous = nullptr;
};

namespace {
std::mutex g_consoleMutex;                 // serialises printing and capture
ConsoleCapture::State* g_capture = nullptr;  // guarded by g_consoleMutex
std::atomic<ofLogLevel> g_level{OF_LOG_NOTICE};
thread_local int t_quietReports = 0;  // QuietReports alive on this thread
}  // namespace

// Warnings and worse go to stderr, while lower levels and plain lines go to stdout. Each line is
// flushed at once, so it is out before the next one is written.
void deliver(const std::string& line, bool toStderr) {
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    bool print = true;
    if (g_capture != nullptr) {
        std::lock_guard<std::mutex> captureLock(g_capture->mutex);
        g_capture->lines.push_back(line);
        print = g_capture->echo;
    }
    if (print) {
        FILE* out = toStderr ? stderr : stdout;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
}

void consoleLine(std::string_view line) { deliver(std::string(line), false); }

const char* logLevelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "verbose";
        case OF_LOG_NOTICE: return "notice";
        case OF_LOG_WARNING: return "warning";
        case OF_LOG_ERROR: return "error";
        case OF_LOG_FATAL_ERROR: return "fatal";
        case OF_LOG_SILENT: return "silent";
    }
    return "notice";
}

void log(ofLogLevel level, std::string_view module, std::string_view message) {
    // OF_LOG_SILENT and above never print, even at verbose. With the level at warning, a notice is
    // dropped because 1 < 2.
    if (level < g_level.load() || level >= OF_LOG_SILENT || t_quietReports > 0) return;
    std::string line = "[";
    line += logLevelName(level);
    line += "] ";
    line += module;
    // The separator appears only between two non-empty parts. For example, module "net" with an
    // empty message prints "[notice] net".
    if (!module.empty() && !message.empty()) line += ": ";
    line += message;
    deliver(line, level >= OF_LOG_WARNING);
}

QuietReports::QuietReports(bool quiet) : quiet_(quiet) {
    if (quiet_) ++t_quietReports;
}

QuietReports::~QuietReports() {
    if (quiet_) --t_quietReports;
}

void setLogLevel(ofLogLevel level) { g_level.store(level); }
ofLogLevel logLevel() { return g_level.load(); }

ConsoleCapture::ConsoleCapture(bool echo) : state_(new State) {
    state_->echo = echo;
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    state_->previous = g_capture;
    g_capture = state_;
}

ConsoleCapture::~ConsoleCapture() {
    {
        std::lock_guard<std::mutex> lock(g_consoleMutex);
        // Unlink this capture wherever it sits in the chain.
        if (g_capture == state_) {
            g_capture = state_->previous;
        } else {
            // This capture is not the newest, so the code finds the newer capture whose previous
            // points here and links it past this one.
            for (State* s = g_capture; s != nullptr; s = s->previous) {
                if (s->previous == state_) {
                    s->previous = state_->previous;
                    break;
                }
            }
        }
    }
    delete state_;
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

std::string ConsoleCapture::text() const {
    std::string all;
    // lines() returns a copy taken under the capture's own lock, so text and count scan it without
    // holding a lock while new lines arrive.
    for (const auto& l : lines()) {
        all += l;
        all += '\n';
    }
    return all;
}

bool ConsoleCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int ConsoleCapture::count(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : lines())
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

void ConsoleCapture::clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace kit

ofLog::~ofLog() {
    if (plain_)
        kit::consoleLine(stream_.str());
    else
        kit::log(level_, module_, stream_.str());
}
