#include "kit/gl/RendererMemory.h"

// GLX only here: the rest of the kit reaches GL through GLEW.
#include <GL/glx.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <vector>

#include "kit/core/saturating.h"

namespace kit::gl {
namespace {

std::mutex g_testMutex;
std::optional<RendererMemory> g_testMemory;  // guarded by g_testMutex
std::optional<std::string> g_testRoot;        // guarded by g_testMutex
std::optional<std::uint64_t> g_testAddressSpaceLimit;  // guarded by g_testMutex

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;

bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + length, name)) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// The driver's report on the current GLX context's renderer; nothing when
// the context is not a GLX one or the driver does not answer.
void queryDriver(RendererMemory& memory) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || glXGetCurrentContext() == nullptr) return;
    if (!hasExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_query_renderer")) return;
    const auto query = reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    if (query == nullptr) return;
    unsigned int megabytes = 0;
    unsigned int unified = 0;
    if (query(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes) == True) memory.driverBytes = std::uint64_t{megabytes} * kMegabyte;
    if (query(GLX_RENDERER_UNIFIED_MEMORY_ARCHITECTURE_MESA, &unified) == True) memory.unified = unified != 0;
}

// /proc and /sys, or where a test put their stand-ins.
std::string systemPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    return g_testRoot ? *g_testRoot + path : path;
}

std::uint64_t systemAvailableBytes() {
    std::ifstream meminfo(systemPath("/proc/meminfo"));
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(std::strlen("MemAvailable:")));
        std::uint64_t kilobytes = 0;
        std::string unit;
        if (fields >> kilobytes >> unit && unit == "kB") return kilobytes * 1024;
        return 0;
    }
    return 0;
}

void readAddressSpace(RendererMemory& memory) {
    std::optional<std::uint64_t> limit;
    {
        std::lock_guard<std::mutex> lock(g_testMutex);
        limit = g_testAddressSpaceLimit;
    }
    if (!limit) {
        rlimit rl{};
        limit = getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? std::uint64_t{rl.rlim_cur} : 0;
    }
    if (*limit == 0) return;
    // The first figure of statm is the whole address space, in pages.
    std::ifstream statm(systemPath("/proc/self/statm"));
    std::uint64_t pages = 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!(statm >> pages) || pageSize <= 0) return;  // unknown use: the limit alone says nothing
    memory.addressSpaceLimitBytes = *limit;
    memory.addressSpaceUsedBytes = pages * static_cast<std::uint64_t>(pageSize);
}

// A limit or usage file of a cgroup: a number, or "max" for none (0). cgroup
// v1 writes "no limit" as a number near 2^63.
std::optional<std::uint64_t> readGroupFigure(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word)) return std::nullopt;
    if (word == "max") return 0;
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 19) return std::nullopt;
    const std::uint64_t value = std::stoull(word);
    return value >= (std::uint64_t{1} << 62) ? 0 : value;
}

// The group `path` under the hierarchy mounted at `mount`, and every group
// above it: each one's limit holds for everything below it. A group folder
// that is not there (a container may see only its own part of the
// hierarchy) is passed over.
void readGroupLimits(RendererMemory& memory, const std::filesystem::path& mount, std::string path,
                     const char* limitFile, const char* usageFile) {
    std::filesystem::path relative = std::filesystem::path(path).relative_path().lexically_normal();
    if (!relative.empty() && *relative.begin() == "..") return;
    for (;;) {
        const std::filesystem::path folder = mount / relative;
        const std::optional<std::uint64_t> limit = readGroupFigure(folder / limitFile);
        const std::optional<std::uint64_t> used = readGroupFigure(folder / usageFile);
        if (limit && used && *limit > 0) {
            const std::uint64_t room = *limit > *used ? *limit - *used : 0;
            const std::uint64_t known = memory.groupLimitBytes > memory.groupUsedBytes ? memory.groupLimitBytes - memory.groupUsedBytes : 0;
            if (memory.groupLimitBytes == 0 || room < known) {
                memory.groupLimitBytes = *limit;
                memory.groupUsedBytes = *used;
            }
        }
        if (relative.empty() || relative == ".") return;
        relative = relative.parent_path();
    }
}

// /proc/self/cgroup: "0::/path" for the unified (v2) hierarchy,
// "N:controllers:/path" for a v1 one; the memory controller's is the one
// that limits memory.
void readGroups(RendererMemory& memory) {
    std::ifstream groups(systemPath("/proc/self/cgroup"));
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            // Mounted at /sys/fs/cgroup on its own, at /sys/fs/cgroup/unified
            // beside v1 hierarchies.
            for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                readGroupLimits(memory, systemPath(mount), path, "memory.max", "memory.current");
            continue;
        }
        std::istringstream list(controllers);
        std::string controller;
        while (std::getline(list, controller, ','))
            if (controller == "memory")
                readGroupLimits(memory, systemPath("/sys/fs/cgroup/memory"), path, "memory.limit_in_bytes",
                                "memory.usage_in_bytes");
    }
}

}  // namespace

RendererMemory rendererMemory() {
    {
        std::lock_guard<std::mutex> lock(g_testMutex);
        if (g_testMemory) return *g_testMemory;
    }
    RendererMemory memory;
    queryDriver(memory);
    memory.systemAvailableBytes = systemAvailableBytes();
    readAddressSpace(memory);
    readGroups(memory);
    return memory;
}

void setRendererMemoryForTesting(std::optional<RendererMemory> memory) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_testMemory = memory;
}

void setSystemRootForTesting(std::optional<std::string> root) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_testRoot = std::move(root);
}

void setAddressSpaceLimitForTesting(std::optional<std::uint64_t> addressSpaceLimit) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_testAddressSpaceLimit = addressSpaceLimit;
}

TextureRoom textureRoom(const RendererMemory& memory, std::uint64_t releasedFirstBytes) {
    TextureRoom room;
    // Memory of its own (a graphics card): the driver's figure is the room,
    // and what is released comes back inside it.
    if (memory.driverBytes > 0 && !memory.unified) return {memory.driverBytes, "video memory"};
    // Textures in system memory, or nothing said: the system's available
    // memory bounds them.
    if (memory.systemAvailableBytes > 0) room = {memory.systemAvailableBytes + releasedFirstBytes, "system memory"};
    if (memory.driverBytes > 0 && (room.availableBytes == 0 || memory.driverBytes < room.availableBytes))
        room = {memory.driverBytes, "video memory"};
    // Memory the process may still take under its own limits; what it
    // releases first stays its own to reuse.
    const auto bound = [&](std::uint64_t limit, std::uint64_t used, const char* where) {
        if (limit == 0) return;
        const std::uint64_t left = kit::saturatingAdd(limit > used ? limit - used : 0, releasedFirstBytes);
        // A room of 0 would read as "nothing known": one byte refuses all.
        const std::uint64_t available = std::max<std::uint64_t>(left, 1);
        if (room.availableBytes == 0 || available < room.availableBytes) room = {available, where};
    };
    bound(memory.addressSpaceLimitBytes, memory.addressSpaceUsedBytes, "the process's address-space limit");
    bound(memory.groupLimitBytes, memory.groupUsedBytes, "the process's cgroup memory limit");
    return room;
}

bool fitsWithMargin(std::uint64_t neededBytes, const TextureRoom& room) {
    if (room.availableBytes == 0) return true;
    const std::uint64_t margin = std::max(room.availableBytes / 4, 256 * kMegabyte);
    return room.availableBytes > margin && neededBytes <= room.availableBytes - margin;
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + kMegabyte / 2) / kMegabyte); }

}  // namespace kit::gl
