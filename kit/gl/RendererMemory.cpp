#include "kit/gl/RendererMemory.h"

// GLX only here: the rest of the kit reaches GL through GLEW.
#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace kit::gl {
namespace {

std::mutex g_testMutex;
std::optional<RendererMemory> g_testMemory;  // guarded by g_testMutex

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

std::uint64_t systemAvailableBytes() {
    std::ifstream meminfo("/proc/meminfo");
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

}  // namespace

RendererMemory rendererMemory() {
    {
        std::lock_guard<std::mutex> lock(g_testMutex);
        if (g_testMemory) return *g_testMemory;
    }
    RendererMemory memory;
    queryDriver(memory);
    memory.systemAvailableBytes = systemAvailableBytes();
    return memory;
}

void setRendererMemoryForTesting(std::optional<RendererMemory> memory) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_testMemory = memory;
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
    return room;
}

bool fitsWithMargin(std::uint64_t neededBytes, const TextureRoom& room) {
    if (room.availableBytes == 0) return true;
    const std::uint64_t margin = std::max(room.availableBytes / 4, 256 * kMegabyte);
    return room.availableBytes > margin && neededBytes <= room.availableBytes - margin;
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + kMegabyte / 2) / kMegabyte); }

}  // namespace kit::gl
