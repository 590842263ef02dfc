// The room the renderer has for new textures: which memory bounds it, what
// released textures give back, and the margin kept free.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/gl/RendererMemory.h"

namespace {

// Byte units for the tables below, as 64-bit values so products such as 24 * GB stay exact.
constexpr std::uint64_t MB = std::uint64_t{1} << 20;
constexpr std::uint64_t GB = std::uint64_t{1} << 30;

// What textureRoom gives for a table of memories and released bytes.
struct RoomCase {
    const char* what;
    kit::gl::RendererMemory memory;
    // Bytes that released textures hand back. The rows show they add to system or shared memory,
    // but not to a graphics card's own memory: 4 GB with 1 GB released stays 4 GB.
    std::uint64_t released;
    std::uint64_t room;
    // Expected label for the bound that won; it is empty when nothing is known.
    std::string where;
};

// Takes a fixed-size table so each row is checked under its own trace.
template <std::size_t N>
void expectRooms(const RoomCase (&cases)[N]) {
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        const kit::gl::TextureRoom room = kit::gl::textureRoom(c.memory, c.released);
        EXPECT_EQ(room.availableBytes, c.room);
        EXPECT_EQ(room.where, c.where);
    }
}

// Traces: the software renderer takes the smaller of 24 GB and 2 GB, plus 1 GB released, giving 3
// GB. With a driver value of 0, the 2 GB system plus 512 MB released bounds it. When nothing is
// known, room is 0 and where is empty.
TEST(TextureRoom, TheMemoryThatHoldsTheTexturesBoundsIt) {
    const RoomCase cases[] = {
        // Mesa's software renderer reports the machine's whole memory.
        {"software renderer", {24 * GB, true, 2 * GB}, 1 * GB, 3 * GB, "system memory"},
        {"shared memory smaller than the system's", {1 * GB, true, 8 * GB}, 0, 1 * GB, "video memory"},
        {"graphics card", {4 * GB, false, 1 * GB}, 1 * GB, 4 * GB, "video memory"},
        {"driver says nothing", {0, false, 2 * GB}, 512 * MB, 2 * GB + 512 * MB, "system memory"},
        {"nothing known", {0, false, 0}, 1 * GB, 0, ""},
    };
    expectRooms(cases);
}

// At 4 GB a quarter (1 GB) stays free, so 3 GB fits and one byte more does not. At 512 MB the 256
// MB floor beats the quarter (128 MB). Below 256 MB nothing fits. A room of 0 means unknown and
// refuses nothing, even UINT64_MAX.
TEST(TextureRoom, AQuarterAndAtLeast256MegabytesStayFree) {
    struct Case {
        std::uint64_t room, needed;
        bool fits;
    };
    const Case cases[] = {
        {4 * GB, 3 * GB, true},       {4 * GB, 3 * GB + 1, false},   {512 * MB, 256 * MB, true},
        {512 * MB, 256 * MB + 1, false}, {200 * MB, 1, false},      {0, UINT64_MAX, true},  // unknown: nothing refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.needed));
        EXPECT_EQ(kit::gl::fitsWithMargin(c.needed, {c.room, "system memory"}), c.fits);
    }
}

TEST(TextureRoom, TheSeamStandsInForTheDriverAndTheSystem) {
    kit::gl::setRendererMemoryForTesting(kit::gl::RendererMemory{0, false, 300 * MB});
    EXPECT_EQ(kit::gl::rendererMemory().systemAvailableBytes, 300 * MB);
    // Clearing the seam must come before the real reads, or they would still see the 300 MB set
    // above.
    kit::gl::setRendererMemoryForTesting(std::nullopt);
    // Without a GL context only the system answers, and on Linux it does.
    EXPECT_GT(kit::gl::rendererMemory().systemAvailableBytes, 0u);
    EXPECT_EQ(kit::gl::rendererMemory().driverBytes, 0u);
}

// In system memory the room is the tightest of three bounds, each with the released bytes added:
// system available, address-space limit minus used, and cgroup limit minus used. Worked examples:
// 6 - 2 + 1 = 5 GB; 3 - 1 = 2 GB; min(16, 6 - 3, 4 - 0) = 3 GB.
TEST(TextureRoom, TheProcessesOwnLimitsBoundTexturesInSystemMemory) {
    const RoomCase cases[] = {
        {"address space", {24 * GB, true, 16 * GB, 6 * GB, 2 * GB}, 1 * GB, 5 * GB, "the process's address-space limit"},
        {"cgroup", {24 * GB, true, 16 * GB, 0, 0, 3 * GB, 1 * GB}, 0, 2 * GB, "the process's cgroup memory limit"},
        {"the tighter of both", {0, false, 16 * GB, 6 * GB, 3 * GB, 4 * GB, 0}, 0, 3 * GB, "the process's address-space limit"},
        {"limits wider than the system's memory", {0, false, 2 * GB, 64 * GB, 1 * GB, 32 * GB, 1 * GB}, 0, 2 * GB, "system memory"},
        // Already past it: one byte of room, which refuses everything (0 would read as unknown).
        {"used beyond the limit", {0, false, 16 * GB, 4 * GB, 5 * GB}, 0, 1, "the process's address-space limit"},
        {"a limit and nothing else known", {0, false, 0, 0, 0, 2 * GB, 1 * GB}, 0, 1 * GB, "the process's cgroup memory limit"},
        // Memory of its own: the process's limits do not hold textures there.
        {"graphics card", {4 * GB, false, 16 * GB, 2 * GB, 1 * GB}, 0, 4 * GB, "video memory"},
    };
    expectRooms(cases);
    // Use of 5 GB against a 4 GB limit leaves one byte of room, and the margin refuses even one
    // byte.
    EXPECT_FALSE(kit::gl::fitsWithMargin(1, kit::gl::textureRoom({0, false, 16 * GB, 4 * GB, 5 * GB}, 0)));
}

// /proc and /sys written by the test under a root of its own.
class ProcessLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is named by process id; remove_all clears anything left under that name before
        // the files are written.
        root = std::filesystem::temp_directory_path() / ("videosynth-limits-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        // 8388608 kB is 8 GB, the systemAvailableBytes every case below expects.
        write("proc/meminfo", "MemAvailable:   8388608 kB\n");
        kit::gl::setSystemRootForTesting(root.string());
        // A limit of 0 means none, so the first loop sees only the cgroup files.
        kit::gl::setAddressSpaceLimitForTesting(0);
    }
    void TearDown() override {
        // Both seams go back to nullopt, so later tests read the real files and limit.
        kit::gl::setSystemRootForTesting(std::nullopt);
        kit::gl::setAddressSpaceLimitForTesting(std::nullopt);
        std::filesystem::remove_all(root);
    }
    void write(const std::string& relative, const std::string& contents) const {
        std::filesystem::create_directories((root / relative).parent_path());
        // The ofstream truncates, so a file written again holds only the new contents.
        std::ofstream(root / relative) << contents;
    }
    std::filesystem::path root;
};

TEST_F(ProcessLimits, AreReadFromProcAndTheProcessesCgroups) {
    // statm counts pages, so GB / page of them must read back as 1 GB used.
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Files files;
        std::uint64_t limit, used;
    };
    // In the nested v2 case, a/b leaves 3 GB but a leaves 2 GB - 1.5 GB = 0.5 GB, so a's limit and
    // usage are reported. "max" means no limit and gives 0 and 0. v1 follows the memory
    // controller's line. A group folder that cannot be found falls back to the files at the cgroup
    // root. Unparseable values give 0.
    const Case cases[] = {
        {"v2, its own group", {{"proc/self/cgroup", "0::/a\n"}, {"sys/fs/cgroup/a/memory.max", "4294967296\n"}, {"sys/fs/cgroup/a/memory.current", "1073741824\n"}},
         4 * GB, 1 * GB},
        {"v2, the group above leaves less room",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"sys/fs/cgroup/a/b/memory.max", "4294967296\n"},
          {"sys/fs/cgroup/a/b/memory.current", "1073741824\n"},
          {"sys/fs/cgroup/a/memory.max", "2147483648\n"},
          {"sys/fs/cgroup/a/memory.current", "1610612736\n"}},
         2 * GB, 1536 * MB},
        {"v2, no limit anywhere", {{"proc/self/cgroup", "0::/a\n"}, {"sys/fs/cgroup/a/memory.max", "max\n"}, {"sys/fs/cgroup/a/memory.current", "1073741824\n"}}, 0, 0},
        {"v1 memory controller, unlimited root",
         {{"proc/self/cgroup", "7:pids:/x\n4:memory:/x\n0::/\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "9000000000\n"},
          {"sys/fs/cgroup/memory/x/memory.limit_in_bytes", "3221225472\n"},
          {"sys/fs/cgroup/memory/x/memory.usage_in_bytes", "1073741824\n"}},
         3 * GB, 1 * GB},
        {"its group folder not visible here", {{"proc/self/cgroup", "0::/elsewhere/a\n"}, {"sys/fs/cgroup/memory.max", "1073741824\n"}, {"sys/fs/cgroup/memory.current", "0\n"}},
         1 * GB, 0},
        {"unreadable files", {{"proc/self/cgroup", "garbage\n0::/a\n"}, {"sys/fs/cgroup/a/memory.max", "lots\n"}, {"sys/fs/cgroup/a/memory.current", "-5\n"}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only sys is cleared between cases: proc/meminfo stays, and each case rewrites
        // proc/self/cgroup.
        std::filesystem::remove_all(root / "sys");
        for (const auto& [file, contents] : c.files) write(file, contents);
        const kit::gl::RendererMemory memory = kit::gl::rendererMemory();
        EXPECT_EQ(memory.systemAvailableBytes, 8 * GB);
        EXPECT_EQ(memory.groupLimitBytes, c.limit);
        EXPECT_EQ(memory.groupUsedBytes, c.used);
    }

    // The address-space limit against the pages in use.
    write("proc/self/statm", std::to_string(GB / page) + " 2000 300 10 0 900 0\n");
    // With a 6 GB limit set, usage is statm's first field times the page size.
    kit::gl::setAddressSpaceLimitForTesting(6 * GB);
    kit::gl::RendererMemory memory = kit::gl::rendererMemory();
    EXPECT_EQ(memory.addressSpaceLimitBytes, 6 * GB);
    EXPECT_EQ(memory.addressSpaceUsedBytes, GB);
    // Zero turns the limit off, and the reported limit reads as 0.
    kit::gl::setAddressSpaceLimitForTesting(0);  // none
    memory = kit::gl::rendererMemory();
    EXPECT_EQ(memory.addressSpaceLimitBytes, 0u);
}

}  // namespace
