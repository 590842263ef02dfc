#pragma once
// A capture backend for tests: named devices that exist only in memory. A
// device gives a chosen size (or the one asked for), or fails to open (always,
// or for sizes above its largest, or for pictures above the request's
// largest side); an open
// device delivers a moving test pattern, one new picture each time the grabber
// is updated, as 3-byte RGB rows padded to 4 bytes like real capture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/video/ofVideoGrabber.h"

namespace kit {

class FakeCaptureBackend : public CaptureBackend {
public:
    struct Device {
        std::string name;
        int width = 0;  // the size the device gives; 0 x 0: the size asked for
        int height = 0;
        bool failOpen = false;
        // Fails at the n-th poll after opening (0: never), as an unplugged camera would.
        int failAfterPolls = 0;
        // The largest size asked of it that it opens (0: any); a larger
        // request is refused, as a driver refuses a format it cannot give.
        int maxWidth = 0;
        int maxHeight = 0;
        // A larger request opens, then fails at its first poll, as a driver
        // that refuses the format only once streaming starts.
        bool refuseLate = false;
    };

    std::vector<Device> devices;

    std::vector<ofVideoDevice> listDevices() override;
    std::unique_ptr<CaptureSession> open(const CaptureRequest& request, std::string& error) override;

    // Every open asked of this backend, in order, successful or not.
    const std::vector<CaptureRequest>& openRequests() const { return *requests_; }
    // Sessions open right now.
    int openSessions() const { return *openCount_; }
    int listCalls() const { return listCalls_; }

    // The colour of pixel (x, y) in picture number `frame` (1 for the first).
    static void patternPixel(int x, int y, std::uint64_t frame, unsigned char rgb[3]);

private:
    std::shared_ptr<std::vector<CaptureRequest>> requests_ = std::make_shared<std::vector<CaptureRequest>>();
    std::shared_ptr<int> openCount_ = std::make_shared<int>(0);
    int listCalls_ = 0;
};

// Installs a fake backend for as long as it lives, then restores GStreamer.
class ScopedFakeCapture {
public:
    ScopedFakeCapture();
    ~ScopedFakeCapture();
    ScopedFakeCapture(const ScopedFakeCapture&) = delete;
    ScopedFakeCapture& operator=(const ScopedFakeCapture&) = delete;
    FakeCaptureBackend& backend() { return *backend_; }
    FakeCaptureBackend* operator->() { return backend_.get(); }

private:
    std::shared_ptr<FakeCaptureBackend> backend_;
};

}  // namespace kit
