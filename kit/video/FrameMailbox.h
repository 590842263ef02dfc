#pragma once
// Hand-over of captured pictures from a capture thread to the main thread.
//
// Three buffers: the producer fills its own, then swaps it with the offered
// one; the main thread swaps the offered one with the one it shows. Only the
// newest picture is ever offered, so a slow main thread skips pictures instead
// of falling behind, and once the buffers have grown to the picture size no
// memory is allocated on either side.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kit {

// One picture: 8-bit RGB (3 channels) or RGBA (4) rows, row 0 at the top,
// `strideBytes` apart.
struct VideoFrame {
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
    int strideBytes = 0;
    int channels = 0;
    std::uint64_t sequence = 0;  // 1 for the first picture published, 0 for none

    const unsigned char* data() const { return bytes.empty() ? nullptr : bytes.data(); }
    // Pointer to pixel (x, y); the caller keeps x, y inside the picture.
    const unsigned char* pixel(int x, int y) const {
        return bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(strideBytes) +
               static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
    }
};

class FrameMailbox {
public:
    // Producer side (one thread at a time). Returns the producer's buffer, set
    // to the given layout with room for strideBytes x height bytes; the buffer
    // only grows, so a steady size never allocates.
    VideoFrame& beginWrite(int width, int height, int strideBytes, int channels);
    // Offers the buffer filled since beginWrite; an offered picture the main
    // thread has not taken yet is dropped in its favour.
    void publish();

    // Main thread. Takes the newest offered picture, if there is one newer
    // than the current; true when it did.
    bool takeNewest();
    // The picture taken last (empty before the first).
    const VideoFrame& current() const { return slots_[front_]; }

    // Pictures published so far, and those dropped unseen.
    std::uint64_t publishedCount() const { return published_.load(std::memory_order_acquire); }
    std::uint64_t droppedCount() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    VideoFrame slots_[3];
    int back_ = 0;    // producer's
    int ready_ = 1;   // offered; guarded by mutex_
    int front_ = 2;   // main thread's
    bool readyFresh_ = false;  // guarded by mutex_
    std::atomic<std::uint64_t> published_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace kit
