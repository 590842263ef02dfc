/*
 * Rotates three VideoFrame slots by index: beginWrite lays out the producer's slot, publish swaps
 * it with the offered one under the mutex, and takeNewest swaps the offered one with the main
 * thread's. Only indices move, so each slot keeps its capacity.
 */
#include "kit/video/FrameMailbox.h"

#include <utility>

namespace kit {

VideoFrame& FrameMailbox::beginWrite(int width, int height, int strideBytes, int channels) {
    VideoFrame& frame = slots_[back_];
    frame.width = width;
    frame.height = height;
    frame.strideBytes = strideBytes;
    frame.channels = channels;
    const std::size_t needed = (width > 0 && height > 0 && strideBytes > 0)
                                   ? static_cast<std::size_t>(strideBytes) * static_cast<std::size_t>(height)
                                   : 0;
    // resize within capacity does not allocate; it only grows past it.
    frame.bytes.resize(needed);
    return frame;
}

void FrameMailbox::publish() {
    const std::uint64_t sequence = published_.load(std::memory_order_relaxed) + 1;
    slots_[back_].sequence = sequence;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An offer still fresh was never taken, so it counts as dropped before being replaced.
        if (readyFresh_) dropped_.fetch_add(1, std::memory_order_relaxed);
        std::swap(back_, ready_);
        readyFresh_ = true;
    }
    published_.store(sequence, std::memory_order_release);
}

bool FrameMailbox::takeNewest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!readyFresh_) return false;
    std::swap(front_, ready_);
    readyFresh_ = false;
    return true;
}

}  // namespace kit
