#pragma once
// Console output of the kit: one thread-safe path for every line the program
// prints, with levels. Tests can capture the lines instead of (or as well as)
// printing them.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

enum ofLogLevel { OF_LOG_VERBOSE = 0, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR, OF_LOG_FATAL_ERROR, OF_LOG_SILENT };

namespace kit {

// Prints one plain console line (stdout), the way the program reports progress.
void consoleLine(std::string_view line);

// A level-filtered report. Lines below the current level are dropped; verbose
// is off by default. Printed as "[level] module: message".
void log(ofLogLevel level, std::string_view module, std::string_view message);
void setLogLevel(ofLogLevel level);
ofLogLevel logLevel();
const char* logLevelName(ofLogLevel level);

// While one that is `quiet` lives, the reports its own thread makes are
// dropped (plain console lines still print): for trying again what has
// already said that it failed, which would otherwise say so at every try.
class QuietReports {
public:
    explicit QuietReports(bool quiet = true);
    ~QuietReports();
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;

private:
    bool quiet_;
};

// Captures every console line and log report for as long as it lives. Only one
// capture is active at a time (the newest); `echo` keeps printing as well.
class ConsoleCapture {
public:
    explicit ConsoleCapture(bool echo = false);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::string> lines() const;
    std::string text() const;  // all lines joined with '\n'
    bool contains(std::string_view fragment) const;
    int count(std::string_view fragment) const;  // the lines that contain it
    void clear();

    struct State;  // internal

private:
    State* state_;
};

}  // namespace kit

// Stream-style console line: ofLog() << "text " << value; prints on destruction.
class ofLog {
public:
    ofLog() = default;
    explicit ofLog(ofLogLevel level, std::string module = "") : level_(level), module_(std::move(module)), plain_(false) {}
    ~ofLog();
    template <typename T>
    ofLog& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

private:
    std::ostringstream stream_;
    ofLogLevel level_ = OF_LOG_NOTICE;
    std::string module_;
    bool plain_ = true;
};
