/*
 * Holds one process-wide data root behind a mutex and resolves it lazily to a data folder beside
 * the running executable, or beside the working directory when /proc/self/exe cannot be read.
 * setDataRoot overrides it; an empty root given there is resolved to the default again on the next
 * dataRoot call.
 */
#include "kit/core/datapath.h"

#include <mutex>
#include <system_error>

namespace {
std::mutex g_mutex;
std::filesystem::path g_root;  // empty: not yet resolved

std::filesystem::path defaultRoot() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec) / "data";
    return exe.parent_path() / "data";
}
}  // namespace

namespace kit {
std::filesystem::path dataRoot() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_root.empty()) g_root = defaultRoot();
    return g_root;
}
void setDataRoot(const std::filesystem::path& root) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_root = root;
}
void resetDataRoot() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_root = defaultRoot();
}
}  // namespace kit

std::string ofToDataPath(const std::string& relative) {
    std::filesystem::path p(relative);
    if (p.is_absolute()) return p.string();
    return (kit::dataRoot() / p).string();
}
