/*
 * Implements the in-memory test backend. open checks a request against the chosen Device and
 * either sets an error or returns a FakeSession, whose poll draws the moving pattern into its
 * FrameMailbox and publishes it. Each session raises a shared counter when built and lowers it
 * when destroyed, so openSessions reports live sessions. Because the counter is shared, it stays
 * valid even if the backend goes first.
 */
#include "kit/video/FakeCapture.h"

#include <cstddef>
#include <string>
#include <utility>

namespace kit {
namespace {

class FakeSession : public CaptureSession {
public:
    FakeSession(int w, int h, int failAfterPolls, std::string failure, std::shared_ptr<int> openCount)
        : width_(w), height_(h), failAfterPolls_(failAfterPolls), failure_(std::move(failure)), openCount_(std::move(openCount)) {
        ++*openCount_;
    }
    ~FakeSession() override { --*openCount_; }
    FakeSession(const FakeSession&) = delete;
    FakeSession& operator=(const FakeSession&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    FrameMailbox& mailbox() override { return mailbox_; }

    std::string poll() override {
        ++polls_;
        // polls_ keeps rising, so once it reaches failAfterPolls_ every later poll fails too. With
        // failAfterPolls_ 1 the very first poll fails, which is how a late refusal shows up.
        if (failAfterPolls_ > 0 && polls_ >= failAfterPolls_) return failure_;
        // Rows round up to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16.
        const int stride = (width_ * 3 + 3) & ~3;
        // One past the count already published, so the first picture is number 1, the same
        // sequence publish will stamp on it.
        const std::uint64_t number = mailbox_.publishedCount() + 1;
        VideoFrame& frame = mailbox_.beginWrite(width_, height_, stride, 3);
        for (int y = 0; y < height_; ++y) {
            unsigned char* row = frame.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
            for (int x = 0; x < width_; ++x) FakeCaptureBackend::patternPixel(x, y, number, row + 3 * x);
            // Padding bytes hold a colour no picture has, so leaking them shows.
            for (int p = width_ * 3; p < stride; ++p) row[p] = 0xEE;
        }
        mailbox_.publish();
        return {};
    }

private:
    int width_;
    int height_;
    int failAfterPolls_;
    std::string failure_;
    int polls_ = 0;
    std::shared_ptr<int> openCount_;
    FrameMailbox mailbox_;
};

}  // namespace

void FakeCaptureBackend::patternPixel(int x, int y, std::uint64_t frame, unsigned char rgb[3]) {
    // Diagonal bands that move one pixel per picture, with the picture number in blue.
    rgb[0] = static_cast<unsigned char>((x + frame) & 0xFF);
    rgb[1] = static_cast<unsigned char>((y * 2 + frame) & 0xFF);
    rgb[2] = static_cast<unsigned char>((frame * 16) & 0xFF);
}

std::vector<ofVideoDevice> FakeCaptureBackend::listDevices() {
    ++listCalls_;
    std::vector<ofVideoDevice> result;
    for (std::size_t i = 0; i < devices.size(); ++i) result.push_back({static_cast<int>(i), devices[i].name});
    return result;
}

std::unique_ptr<CaptureSession> FakeCaptureBackend::open(const CaptureRequest& request, std::string& error) {
    requests_->push_back(request);
    if (request.deviceId < 0 || request.deviceId >= static_cast<int>(devices.size())) {
        // Ids are indexes into devices, e.g. id 3 with two devices gives "no capture device has id
        // 3 (2 found)".
        error = "no capture device has id " + std::to_string(request.deviceId) + " (" + std::to_string(devices.size()) + " found)";
        return nullptr;
    }
    const Device& device = devices[static_cast<std::size_t>(request.deviceId)];
    if (device.failOpen) {
        error = "\"" + device.name + "\" is busy";
        return nullptr;
    }
    // The device's own size is used only when both sides are set; otherwise the requested size
    // passes through.
    const bool ownSize = device.width > 0 && device.height > 0;
    const int width = ownSize ? device.width : request.width;
    const int height = ownSize ? device.height : request.height;
    const bool tooLarge = (device.maxWidth > 0 && request.width > device.maxWidth) ||
                          (device.maxHeight > 0 && request.height > device.maxHeight);
    const std::string refusal = "\"" + device.name + "\" cannot capture at " + std::to_string(request.width) + " x " +
                                std::to_string(request.height);
    if (tooLarge && !device.refuseLate) {
        error = refusal;
        return nullptr;
    }
    // maxSide is checked against the size the session would give, so a device with its own large
    // size fails here even for a small request.
    if (request.maxSide > 0 && (width > request.maxSide || height > request.maxSide)) {
        error = "its picture is larger than " + std::to_string(request.maxSide);
        return nullptr;
    }
    // A late refusal still opens, but with failAfterPolls 1 and the refusal text, so its first
    // poll returns that text instead of a picture.
    if (tooLarge) return std::make_unique<FakeSession>(width, height, 1, refusal, openCount_);
    return std::make_unique<FakeSession>(width, height, device.failAfterPolls, "the device was unplugged", openCount_);
}

ScopedFakeCapture::ScopedFakeCapture() : backend_(std::make_shared<FakeCaptureBackend>()) { setCaptureBackend(backend_); }
ScopedFakeCapture::~ScopedFakeCapture() { setCaptureBackend(nullptr); }

}  // namespace kit
