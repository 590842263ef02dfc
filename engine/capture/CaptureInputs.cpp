// The two capture inputs of the engine: opening a grabber at a resolution,
// and the fit that lets a capture picture of any size fill the processing
// frame with its aspect ratio kept.
//
// ofApp::update calls, in its order:
//   updateInputChangeRequests()     after the window reshape, before the processing-size change;
//   refitInputsToProcessingSize()   inside the processing-size change, right after
//                                   allocateFramebuffers and before its "F I N I S H E D" line;
//   updateGrabbers()                as its last step.
// ofApp::setup calls fillResolutionPresets() after building the star paths.
#include <cmath>
#include <string>

#include "engine/ofApp.h"
#include "kit/core/log.h"

void ofApp::fillResolutionPresets() {
    resolutionPresets.fill(glm::vec2(0, 0));
    resolutionPresets[0] = {320, 240};
    resolutionPresets[1] = {640, 480};
    resolutionPresets[2] = {800, 600};
    resolutionPresets[3] = {1280, 720};
    resolutionPresets[4] = {1920, 1080};
    resolutionPresets[5] = {2304, 1296};
    resolutionPresets[6] = {3840, 2160};
}

namespace {

// Float to int as a cast would, but never undefined for values out of range.
int truncateSize(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    return static_cast<int>(value);
}

}  // namespace

void ofApp::setupCaptureInput(int deviceId, int resolutionIndex, ofVideoGrabber& grabber) {
    const bool secondInput = &grabber == &input2Grabber;
    const int inputNumber = secondInput ? 2 : 1;

    // An index or a device id from an edited settings file, or an id from a
    // list taken before a device went away, may address nothing: the input is
    // left running as it is.
    int width = 0;
    int height = 0;
    if (resolutionIndex == 7) {
        width = secondInput ? gui->input2CustomXRes : gui->input1CustomXRes;
        height = secondInput ? gui->input2CustomYRes : gui->input1CustomYRes;
    } else if (resolutionIndex >= 0 && resolutionIndex < static_cast<int>(resolutionPresets.size())) {
        const glm::vec2 size = resolutionPresets[static_cast<std::size_t>(resolutionIndex)];
        width = truncateSize(size.x);
        height = truncateSize(size.y);
    }
    const std::string input = "input " + std::to_string(inputNumber) + ": ";
    const std::string leftAsItIs = "; the input is left as it is";
    if (width <= 0 || height <= 0) {
        kit::consoleLine(input + "resolution index " + std::to_string(resolutionIndex) + " selects no capture size (" +
                         std::to_string(width) + " x " + std::to_string(height) + ")" + leftAsItIs);
        return;
    }
    const std::size_t deviceCount = grabber.listDevices().size();
    if (deviceId < 0 || static_cast<std::size_t>(deviceId) >= deviceCount) {
        kit::consoleLine(input + "device id " + std::to_string(deviceId) + " names no capture device (" +
                         std::to_string(deviceCount) + " found)" + leftAsItIs);
        return;
    }

    // No close first: setup closes what runs only when it tries the new
    // request, and opens it again as it was when that cannot be opened.
    grabber.setVerbose(true);
    grabber.setDeviceID(deviceId);
    grabber.setDesiredFrameRate(30);
    kit::consoleLine("index = " + std::to_string(resolutionIndex));
    kit::consoleLine("selected resolution = " + std::to_string(width) + " x " + std::to_string(height));
    grabber.setup(width, height);
}

void ofApp::computeInputFit(float inputWidth, float inputHeight, float processingW, float processingH, float& scaler,
                            float& cribX, float& cribY) {
    // A zero, negative or unbounded size cannot be fitted (it would give an
    // infinite crib or a zero scaler): the last fit stays.
    const auto usable = [](float v) { return v > 0.0f && std::isfinite(v); };
    if (!usable(inputWidth) || !usable(inputHeight) || !usable(processingW) || !usable(processingH)) return;

    const float a = inputWidth / inputHeight;
    const float b = processingW / processingH;
    if (a == b) {
        scaler = inputHeight / processingH;
        cribX = 0.0f;
        cribY = 0.0f;
    } else if (a > b) {
        // Wider than the frame: the heights meet, the sides overhang.
        scaler = inputHeight / processingH;
        cribX = (inputWidth / scaler - processingW) * 0.5f;
        cribY = 0.0f;
    } else if (a < b) {
        // Narrower: the widths meet, top and bottom overhang.
        scaler = inputWidth / processingW;
        cribY = (inputHeight / scaler - processingH) * 0.5f;
        cribX = 0.0f;
    }
}

void ofApp::updateInputChangeRequests() {
    if (gui->input1ChangeRequest == 1) {
        kit::consoleLine("B E G I N changing input 1");
        setupCaptureInput(gui->input1DeviceId, gui->input1ResSelect, input1Grabber);
        if (input1Grabber.isInitialized())
            computeInputFit(input1Grabber.getWidth(), input1Grabber.getHeight(), processingWidth, processingHeight,
                            input1Scaler, input1Crib.x, input1Crib.y);
        kit::consoleLine("F I N I S H E D changing & resizing input1");
    }
    if (gui->input2ChangeRequest == 1) {
        kit::consoleLine("B E G I N changing input 2");
        setupCaptureInput(gui->input2DeviceId, gui->input2ResSelect, input2Grabber);
        if (input2Grabber.isInitialized())
            computeInputFit(input2Grabber.getWidth(), input2Grabber.getHeight(), processingWidth, processingHeight,
                            input2Scaler, input2Crib.x, input2Crib.y);
    }
}

void ofApp::refitInputsToProcessingSize() {
    kit::consoleLine("resizing input1 w/in changeProcRes");
    if (input1Grabber.isInitialized())
        computeInputFit(input1Grabber.getWidth(), input1Grabber.getHeight(), processingWidth, processingHeight, input1Scaler,
                        input1Crib.x, input1Crib.y);
    kit::consoleLine("resizing input2 w/in changeProcRes");
    if (input2Grabber.isInitialized())
        computeInputFit(input2Grabber.getWidth(), input2Grabber.getHeight(), processingWidth, processingHeight, input2Scaler,
                        input2Crib.x, input2Crib.y);
}

void ofApp::updateGrabbers() {
    // A new size that failed before its first picture brings back the input
    // that ran before, whose picture the fit must match again.
    if (input1Grabber.isInitialized()) {
        input1Grabber.update();
        if (input1Grabber.wasReopened())
            computeInputFit(input1Grabber.getWidth(), input1Grabber.getHeight(), processingWidth, processingHeight,
                            input1Scaler, input1Crib.x, input1Crib.y);
    }
    if (input2Grabber.isInitialized()) {
        input2Grabber.update();
        if (input2Grabber.wasReopened())
            computeInputFit(input2Grabber.getWidth(), input2Grabber.getHeight(), processingWidth, processingHeight,
                            input2Scaler, input2Crib.x, input2Crib.y);
    }
}
