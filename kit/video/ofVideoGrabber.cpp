#include "kit/video/ofVideoGrabber.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/ofTexture.h"
#include "kit/video/GstCapture.h"

namespace kit {
namespace {
std::mutex g_backendMutex;
std::shared_ptr<CaptureBackend> g_backend;  // guarded by g_backendMutex; null until first use
}  // namespace

void setCaptureBackend(std::shared_ptr<CaptureBackend> backend) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

std::shared_ptr<CaptureBackend> captureBackend() {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    if (!g_backend) g_backend = std::make_shared<GstCaptureBackend>();
    return g_backend;
}
}  // namespace kit

namespace {
constexpr const char* kModule = "ofVideoGrabber";
const kit::VideoFrame kNoFrame{};
}  // namespace

ofVideoGrabber::ofVideoGrabber() : texture_(std::make_unique<ofTexture>()) {}

ofVideoGrabber::~ofVideoGrabber() { close(); }

std::vector<ofVideoDevice> ofVideoGrabber::listDevices() const { return kit::captureBackend()->listDevices(); }

void ofVideoGrabber::setVerbose(bool verbose) { verbose_ = verbose; }
void ofVideoGrabber::setDeviceID(int id) { deviceId_ = id; }
void ofVideoGrabber::setDesiredFrameRate(int fps) { desiredFrameRate_ = fps; }

namespace {

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

std::unique_ptr<kit::CaptureSession> openSession(kit::CaptureBackend& backend, const kit::CaptureRequest& request,
                                                 std::string& error) {
    std::unique_ptr<kit::CaptureSession> session;
    try {
        session = backend.open(request, error);
    } catch (const std::exception& e) {
        session.reset();
        error = e.what();
    }
    if (!session && error.empty()) error = "unknown failure";
    return session;
}

}  // namespace

bool ofVideoGrabber::setup(int w, int h) {
    const std::string what = "capture device " + std::to_string(deviceId_);
    // Refused before anything is closed: the input that runs keeps running.
    if (w <= 0 || h <= 0) {
        kit::log(OF_LOG_ERROR, kModule, "cannot open " + what + " at " + sizeText(w, h) + ": width and height must be above 0");
        return false;
    }
    kit::CaptureRequest request;
    request.deviceId = deviceId_;
    request.width = w;
    request.height = h;
    request.frameRate = desiredFrameRate_;
    // A picture larger than a texture can be would never be shown.
    request.maxSide = kit::gl::maxTextureSize();

    // A camera is held by one session at a time, so the running one is closed
    // before the new one is tried, and kept at hand to come back to. A
    // session that has shown no picture yet is no input to come back to:
    // what ran before it still is.
    std::unique_ptr<Opened> previous;
    if (session_ && fallback_ && session_->mailbox().publishedCount() == 0)
        previous = std::move(fallback_);
    else if (session_)
        previous = std::make_unique<Opened>(Opened{backend_, request_});
    close();

    auto backend = kit::captureBackend();
    if (verbose_)
        kit::log(OF_LOG_NOTICE, kModule, "opening " + what + " at " + sizeText(w, h) +
                                             (desiredFrameRate_ > 0 ? ", " + std::to_string(desiredFrameRate_) + " fps" : ""));
    std::string error;
    std::unique_ptr<kit::CaptureSession> session = openSession(*backend, request, error);
    if (!session) {
        std::string line = "could not open " + what + " at " + sizeText(w, h) + ": " + error;
        if (previous) line += "; " + reopen(*previous);
        kit::log(OF_LOG_ERROR, kModule, line);
        return false;
    }
    backend_ = std::move(backend);
    session_ = std::move(session);
    request_ = request;
    fallback_ = std::move(previous);
    if (verbose_) {
        std::string line = "opened " + what + " at " + sizeText(session_->width(), session_->height());
        if (session_->width() != w || session_->height() != h) line += " (nearest to the " + sizeText(w, h) + " asked for)";
        kit::log(OF_LOG_NOTICE, kModule, line);
    }
    return true;
}

std::string ofVideoGrabber::reopen(const Opened& previous) {
    const kit::CaptureRequest& request = previous.request;
    const std::string was = "capture device " + std::to_string(request.deviceId);
    std::string error;
    std::unique_ptr<kit::CaptureSession> session = openSession(*previous.backend, request, error);
    if (!session) return "could not reopen " + was + " either: " + error;
    backend_ = previous.backend;
    session_ = std::move(session);
    request_ = request;
    deviceId_ = request.deviceId;  // the device that runs, whatever was chosen since
    return "reopened " + was + " at " + sizeText(session_->width(), session_->height()) + " as it was";
}

void ofVideoGrabber::update() {
    frameNew_ = false;
    reopened_ = false;
    if (!session_) return;
    std::string failure = session_->poll();
    if (!failure.empty()) {
        const bool neverShown = session_->mailbox().publishedCount() == 0;
        std::unique_ptr<Opened> previous = std::move(fallback_);
        const kit::CaptureRequest failed = request_;
        std::string line = "capture device " + std::to_string(failed.deviceId) + " stopped: " + failure;
        close();
        if (previous && neverShown) {
            line = "capture device " + std::to_string(failed.deviceId) + " at " + sizeText(failed.width, failed.height) +
                   " stopped before its first picture: " + failure + "; " + reopen(*previous);
            reopened_ = session_ != nullptr;
        }
        kit::log(OF_LOG_ERROR, kModule, line);
        return;
    }
    if (fallback_ && session_->mailbox().publishedCount() > 0) fallback_.reset();
    // A refused picture is tried again when its time comes, new picture or
    // not: a device that sends pictures rarely shows its last one then.
    if (refused_ && refused_->updatesUntilRetry > 0) --refused_->updatesUntilRetry;
    const bool retryDue = refused_ && refused_->updatesUntilRetry == 0;
    frameNew_ = session_->mailbox().takeNewest();
    if (frameNew_ || retryDue) uploadCurrentFrame();
}

int ofVideoGrabber::updatesBetweenRetries() {
    // An unpaced loop (no rate asked for) runs at least as fast as 60.
    const float rate = ofGetTargetFrameRate();
    return rate >= 1.0f ? static_cast<int>(std::min(rate, 1000.0f)) : 60;
}

void ofVideoGrabber::uploadCurrentFrame() {
    // Without a GL context (headless tests) the picture stays on the processor side.
    if (!kit::gl::haveContext()) return;
    const kit::VideoFrame& frame = session_->mailbox().current();
    if (frame.data() == nullptr) return;
    const int glFormat = frame.channels == 4 ? GL_RGBA : GL_RGB;
    // Refused once, a picture of the same kind waits for its retry, and a
    // retry that fails again says nothing more: a refusal that lasts would
    // otherwise print a line at every picture. Another kind of picture is
    // tried at once, and a refusal of it said.
    const bool sameKind = refused_ && refused_->width == frame.width && refused_->height == frame.height &&
                          refused_->glFormat == glFormat;
    if (sameKind && refused_->updatesUntilRetry > 0) return;
    bool taken = false;
    {
        const kit::QuietReports quiet(sameKind);
        taken = texture_->loadData(frame.data(), frame.width, frame.height, glFormat, frame.strideBytes);
    }
    if (taken)
        refused_.reset();
    else
        refused_ = RefusedPicture{frame.width, frame.height, glFormat, updatesBetweenRetries()};
}

void ofVideoGrabber::close() {
    frameNew_ = false;
    reopened_ = false;
    fallback_.reset();
    refused_.reset();
    if (session_) {
        session_.reset();  // stops the capture threads before the backend can go
        if (verbose_) kit::log(OF_LOG_NOTICE, kModule, "closed capture device " + std::to_string(request_.deviceId));
    }
    backend_.reset();
    if (texture_) texture_->clear();
}

float ofVideoGrabber::getWidth() const { return session_ ? static_cast<float>(session_->width()) : 0.0f; }
float ofVideoGrabber::getHeight() const { return session_ ? static_cast<float>(session_->height()) : 0.0f; }

ofTexture& ofVideoGrabber::getTexture() { return *texture_; }
const ofTexture& ofVideoGrabber::getTexture() const { return *texture_; }

const kit::VideoFrame& ofVideoGrabber::getFrame() const { return session_ ? session_->mailbox().current() : kNoFrame; }

std::uint64_t ofVideoGrabber::getDeliveredFrameCount() const { return session_ ? session_->mailbox().publishedCount() : 0; }
