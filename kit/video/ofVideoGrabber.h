#pragma once
// Live video capture: a grabber opens one capture device and keeps the newest
// picture it delivered in a texture.
//
// Pictures arrive on the capture backend's own threads; only the newest one
// is kept, so latency never grows however slow the main loop is. Everything
// on the grabber itself is called from the main thread. `update` uploads the
// newest picture into the same texture (reallocated only when the picture
// size changes). A picture the texture cannot take (the driver refuses its
// storage) is said once, not at every picture: the texture stays
// unallocated, so the input shows black, and the same kind of picture is
// tried again about once a second (every so many updates, as many as the
// frame rate the application asks for) until it is taken.
//
// The backend is process-wide: GStreamer by default; tests install their own
// with kit::setCaptureBackend.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/video/FrameMailbox.h"

class ofTexture;

struct ofVideoDevice {
    int id = 0;
    std::string deviceName;
};

namespace kit {

struct CaptureRequest {
    int deviceId = 0;
    int width = 0;
    int height = 0;
    int frameRate = 0;  // 0 or less: whatever the device gives
    // The largest picture width or height the caller can show (0: any). A
    // device whose nearest mode is larger refuses the request.
    int maxSide = 0;
};

// One opened device. Destroying it stops the capture.
class CaptureSession {
public:
    virtual ~CaptureSession() = default;
    // The picture size the device actually delivers.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Main thread, once per update, before taking a picture: returns a
    // description of a failure since the last call (the session is then dead),
    // or an empty string.
    virtual std::string poll() = 0;
    // Where the capture threads leave their pictures.
    virtual FrameMailbox& mailbox() = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    // The devices in a stable order; a device's id is its position.
    virtual std::vector<ofVideoDevice> listDevices() = 0;
    // Opens a device; on failure returns nullptr and says why in `error`.
    virtual std::unique_ptr<CaptureSession> open(const CaptureRequest& request, std::string& error) = 0;
};

// The backend used by grabbers from now on (grabbers already open keep
// theirs). nullptr restores the GStreamer backend.
void setCaptureBackend(std::shared_ptr<CaptureBackend> backend);
std::shared_ptr<CaptureBackend> captureBackend();

}  // namespace kit

class ofVideoGrabber {
public:
    ofVideoGrabber();
    ~ofVideoGrabber();
    ofVideoGrabber(const ofVideoGrabber&) = delete;
    ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

    // The capture devices, in a stable order; prints nothing.
    std::vector<ofVideoDevice> listDevices() const;

    // With verbose on, opening and closing are reported on the console.
    void setVerbose(bool verbose);
    void setDeviceID(int id);
    void setDesiredFrameRate(int fps);
    int getDeviceID() const { return deviceId_; }
    int getDesiredFrameRate() const { return desiredFrameRate_; }

    // Opens the chosen device in place of whatever was open. A device that
    // cannot give w x h gives its nearest mode, and getWidth/getHeight report
    // that. On failure: false and one console line; a device that was running
    // is opened again as it was (a size of 0 or less closes nothing), and
    // the grabber is uninitialised only when nothing ran or it cannot come
    // back. A new mode that fails before its first picture (a driver that
    // refuses the format once streaming starts) falls back the same way at
    // the next update.
    bool setup(int w, int h);
    bool isInitialized() const { return session_ != nullptr; }

    // Main thread: takes the newest picture into the texture. A device that
    // has failed since the last update is reported and closed.
    void update();
    // True when the last update took a picture that had not been shown yet.
    bool isFrameNew() const { return frameNew_; }
    // True when the last update brought back the device that ran before a
    // setup whose mode failed before its first picture (its size may differ).
    bool wasReopened() const { return reopened_; }

    // Stops the capture and releases the texture; safe when nothing is open.
    void close();

    // The size actually obtained; 0 when nothing is open.
    float getWidth() const;
    float getHeight() const;

    // The newest picture taken by update; unallocated when nothing is open.
    ofTexture& getTexture();
    const ofTexture& getTexture() const;

    // The newest picture taken by update on the processor side (empty before
    // the first picture and after close). The reference holds until the next
    // update or close.
    const kit::VideoFrame& getFrame() const;
    // Pictures the device has delivered since setup; with getFrame().sequence
    // it tells how many pictures the shown one is behind.
    std::uint64_t getDeliveredFrameCount() const;

private:
    // An open request and the backend it was opened on.
    struct Opened {
        std::shared_ptr<kit::CaptureBackend> backend;
        kit::CaptureRequest request;
    };

    void uploadCurrentFrame();
    // Updates between two tries of a refused picture: about a second.
    static int updatesBetweenRetries();
    // Opens `previous` again in place of nothing; says how it went, for the
    // failure's console line.
    std::string reopen(const Opened& previous);

    std::shared_ptr<kit::CaptureBackend> backend_;  // the one the session came from
    std::unique_ptr<kit::CaptureSession> session_;
    kit::CaptureRequest request_;  // what session_ was opened with
    // What ran before session_, until session_ delivers its first picture.
    std::unique_ptr<Opened> fallback_;
    std::unique_ptr<ofTexture> texture_;
    int deviceId_ = 0;
    int desiredFrameRate_ = 0;
    bool verbose_ = false;
    bool frameNew_ = false;
    bool reopened_ = false;
    // The last kind of picture the texture could not take, and the updates
    // left until it is tried again; none once a picture is taken.
    struct RefusedPicture {
        int width = 0;
        int height = 0;
        int glFormat = 0;
        int updatesUntilRetry = 0;
    };
    std::optional<RefusedPicture> refused_;
};
