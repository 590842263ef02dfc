#pragma once
// How much texture memory the renderer can still give, so that a caller can
// refuse a batch of textures that would not fit before it allocates any: an
// allocation the memory cannot hold does not fail cleanly on every renderer
// (with textures in system memory the process grows until the system's
// out-of-memory killer ends it).
//
// The sources: what the driver reports about the current context's renderer
// (GLX_MESA_query_renderer: its memory, and whether that memory is the
// system's own), the system's available memory (MemAvailable of
// /proc/meminfo), which bounds every renderer whose textures live in system
// memory, as Mesa's software renderer's do, and the process's own limits,
// which bound it further: an address-space limit (RLIMIT_AS against the
// address space in use) and the memory limit of the process's cgroup (v2
// memory.max against memory.current, v1 memory.limit_in_bytes against
// memory.usage_in_bytes, for its group and every group above it). Past one
// of those, an allocation fails or the process is killed, whatever the
// system has free.
#include <cstdint>
#include <optional>
#include <string>

namespace kit::gl {

struct RendererMemory {
    std::uint64_t driverBytes = 0;  // the renderer's memory as its driver reports it; 0: not reported
    bool unified = false;           // the driver says its memory is the system's memory
    std::uint64_t systemAvailableBytes = 0;  // memory the system can still give; 0: unknown
    // The process's own limits; a limit of 0 is no limit.
    std::uint64_t addressSpaceLimitBytes = 0;  // RLIMIT_AS
    std::uint64_t addressSpaceUsedBytes = 0;   // the process's address space now
    std::uint64_t groupLimitBytes = 0;         // the cgroup memory limit leaving the least room
    std::uint64_t groupUsedBytes = 0;          // what that group uses now
};

// The current context's renderer and the system, as they are now (or as a
// test set them).
RendererMemory rendererMemory();

// Tests only: from now on rendererMemory() returns `memory`; std::nullopt
// goes back to asking the driver and the system.
void setRendererMemoryForTesting(std::optional<RendererMemory> memory);

// Tests only: /proc and /sys are read under `root` (so "/proc/meminfo" is
// root + "/proc/meminfo"), and the address-space limit is `addressSpaceLimit`
// bytes (0: none) instead of the process's RLIMIT_AS. std::nullopt goes back
// to the real ones.
void setSystemRootForTesting(std::optional<std::string> root);
void setAddressSpaceLimitForTesting(std::optional<std::uint64_t> addressSpaceLimit);

// What new textures can take: the renderer's memory, or the system's
// available memory where textures live there (also when the driver says
// nothing), whichever is smaller; textures in system memory are bounded by
// the process's own limits as well. `releasedFirstBytes` are textures of this
// program released before the new ones are allocated: in system memory they
// come back, so they count as available.
struct TextureRoom {
    std::uint64_t availableBytes = 0;  // 0: nothing is known, so nothing can be refused
    // "system memory", "video memory", "the process's address-space limit" or
    // "the process's cgroup memory limit"
    std::string where;
};
TextureRoom textureRoom(const RendererMemory& memory, std::uint64_t releasedFirstBytes);

// True when `neededBytes` fit in the room while a quarter of it (at least
// 256 MB) stays free for the rest of the program, the drivers and the system.
// An unknown room refuses nothing.
bool fitsWithMargin(std::uint64_t neededBytes, const TextureRoom& room);

// Whole megabytes (2^20 bytes), rounded to the nearest, for console lines.
std::string megabytes(std::uint64_t bytes);

}  // namespace kit::gl
