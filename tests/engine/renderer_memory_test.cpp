// The room the renderer has for new textures: which memory bounds it, what
// released textures give back, and the margin kept free.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/gl/RendererMemory.h"

namespace {

constexpr std::uint64_t MB = std::uint64_t{1} << 20;
constexpr std::uint64_t GB = std::uint64_t{1} << 30;

TEST(TextureRoom, TheMemoryThatHoldsTheTexturesBoundsIt) {
    struct Case {
        const char* what;
        kit::gl::RendererMemory memory;
        std::uint64_t released;
        std::uint64_t room;
        std::string where;
    };
    const Case cases[] = {
        // Mesa's software renderer reports the machine's whole memory.
        {"software renderer", {24 * GB, true, 2 * GB}, 1 * GB, 3 * GB, "system memory"},
        {"shared memory smaller than the system's", {1 * GB, true, 8 * GB}, 0, 1 * GB, "video memory"},
        {"graphics card", {4 * GB, false, 1 * GB}, 1 * GB, 4 * GB, "video memory"},
        {"driver says nothing", {0, false, 2 * GB}, 512 * MB, 2 * GB + 512 * MB, "system memory"},
        {"nothing known", {0, false, 0}, 1 * GB, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kit::gl::TextureRoom room = kit::gl::textureRoom(c.memory, c.released);
        EXPECT_EQ(room.availableBytes, c.room);
        EXPECT_EQ(room.where, c.where);
    }
}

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
    kit::gl::setRendererMemoryForTesting(std::nullopt);
    // Without a GL context only the system answers, and on Linux it does.
    EXPECT_GT(kit::gl::rendererMemory().systemAvailableBytes, 0u);
    EXPECT_EQ(kit::gl::rendererMemory().driverBytes, 0u);
}

}  // namespace
