// Main-thread cost of a live capture input: a 1280x720, 30 fps GStreamer
// test source is updated once per 30 fps frame, as the engine does, and for
// each update this prints what it cost on the main thread (with and without
// waiting for GL), how many heap allocations the main thread made in it, and
// how many delivered pictures the shown one was behind.
//
// Needs a display (xvfb-run -a ./bench_capture). Goals: update under 1 ms,
// no allocation per frame, the shown picture at most 1 behind. The GL driver
// may allocate inside the texture upload (Mesa's llvmpipe does); the last run
// skips the upload to show the grabber's own path alone.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/app.h"
#include "kit/gl/ofTexture.h"
#include "kit/video/GstCapture.h"

// ---- counting the main thread's heap allocations ---------------------------
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace
extern "C" void* malloc(size_t n) {
    if (t_counting) ++t_allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t s) {
    if (t_counting) ++t_allocations;
    return __libc_calloc(n, s);
}
extern "C" void* realloc(void* p, size_t n) {
    if (t_counting) ++t_allocations;
    return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }

namespace {

struct Stats {
    std::vector<double> updateMs, withGlMs;
    std::vector<long> allocations;
    std::vector<long> age;
    int newFrames = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

Stats run(bool rgba, int frames) {
    kit::GstCaptureBackend::Options options;
    options.sourceDescription = "videotestsrc is-live=true pattern=ball";
    options.rgba = rgba;
    kit::setCaptureBackend(std::make_shared<kit::GstCaptureBackend>(options));
    ofVideoGrabber grabber;
    grabber.setDesiredFrameRate(30);
    Stats stats;
    if (!grabber.setup(1280, 720)) return stats;

    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(33333);
    auto next = clock::now();
    for (int i = -30; i < frames; ++i) {  // the first second warms up
        next += period;
        std::this_thread::sleep_until(next);
        t_allocations = 0;
        t_counting = true;
        const auto t0 = clock::now();
        grabber.update();
        const auto t1 = clock::now();
        t_counting = false;
        glFinish();
        const auto t2 = clock::now();
        if (i < 0) continue;
        stats.updateMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        stats.withGlMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        stats.allocations.push_back(t_allocations);
        stats.age.push_back(static_cast<long>(grabber.getDeliveredFrameCount() - grabber.getFrame().sequence));
        if (grabber.isFrameNew()) ++stats.newFrames;
    }
    grabber.close();
    kit::setCaptureBackend(nullptr);
    return stats;
}

void print(const char* name, const Stats& s, int frames) {
    if (s.updateMs.empty()) {
        std::printf("%s: the source did not open\n", name);
        return;
    }
    const long maxAlloc = *std::max_element(s.allocations.begin(), s.allocations.end());
    long totalAlloc = 0;
    for (long a : s.allocations) totalAlloc += a;
    const long maxAge = *std::max_element(s.age.begin(), s.age.end());
    long ageOver1 = 0;
    for (long a : s.age) ageOver1 += a > 1 ? 1 : 0;
    std::printf("%s, 1280x720 at 30 fps, %d updates (%d with a new picture):\n", name, frames, s.newFrames);
    std::printf("  update on the main thread: median %.3f ms, p95 %.3f ms, max %.3f ms\n", percentile(s.updateMs, 0.5),
                percentile(s.updateMs, 0.95), percentile(s.updateMs, 1.0));
    std::printf("  update + glFinish:         median %.3f ms, p95 %.3f ms, max %.3f ms\n", percentile(s.withGlMs, 0.5),
                percentile(s.withGlMs, 0.95), percentile(s.withGlMs, 1.0));
    std::printf("  heap allocations in update: %.2f per update on average, at most %ld\n",
                static_cast<double>(totalAlloc) / static_cast<double>(s.allocations.size()), maxAlloc);
    std::printf("  age of the shown picture: at most %ld delivered pictures behind, over 1 in %ld updates\n", maxAge, ageOver1);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("bench_capture needs a display: run it under xvfb-run -a\n");
        return 0;
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 150;
    ofGLFWWindowSettings settings;
    settings.setSize(64, 36);
    settings.visible = false;
    auto window = ofCreateWindow(settings);
    kit::setCurrentWindow(window.get());
    window->makeCurrent();

    print("RGBA pictures", run(true, frames), frames);
    print("RGB pictures (rows padded)", run(false, frames), frames);
    // With no GL context the upload is skipped: what is left is the grabber's
    // own main-thread path, so its allocation count excludes the GL driver's.
    kit::setCurrentWindow(nullptr);
    print("RGBA pictures, no upload", run(true, frames), frames);
    return 0;
}
