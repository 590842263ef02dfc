#pragma once
// The GStreamer capture backend: devices from the device monitor's
// "Video/Source" class, each opened as
//   source ! <chosen mode> [! jpegdec] ! videoconvert ! RGB(A) ! appsink
// The mode is the device's own one nearest to the requested size (then
// frame rate); the appsink keeps a single picture and drops older ones, and
// its streaming thread copies each picture into the grabber's mailbox.
#include <string>

#include "kit/video/ofVideoGrabber.h"

namespace kit {

// The mode a device that offers `modes` (GStreamer caps text) is opened in:
// the size nearest to the request first, then the frame rate nearest to it,
// then raw pictures before MJPEG. `caps` is empty when no mode fits.
struct CaptureMode {
    std::string caps;
    bool jpeg = false;
    int width = 0;
    int height = 0;
};
CaptureMode chooseCaptureMode(const std::string& modes, const CaptureRequest& request, bool rgba = true);

class GstCaptureBackend : public CaptureBackend {
public:
    struct Options {
        // A gst-launch description of a source to use instead of the devices
        // (e.g. "videotestsrc is-live=true"); it then lists as one device.
        // Only tests and benchmarks set it.
        std::string sourceDescription;
        // Pictures as 4-byte RGBA (the default: rows need no padding and
        // upload fastest) or as 3-byte RGB rows padded to 4 bytes.
        bool rgba = true;
    };

    GstCaptureBackend();
    explicit GstCaptureBackend(Options options);

    std::vector<ofVideoDevice> listDevices() override;
    std::unique_ptr<CaptureSession> open(const CaptureRequest& request, std::string& error) override;

    // Starts GStreamer once per process; false (with the reason) when it cannot.
    static bool ensureInitialized(std::string& error);

private:
    Options options_;
};

}  // namespace kit
