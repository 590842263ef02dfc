// The input fit: scale and overhang that let a capture picture of any size
// fill the processing frame with its aspect ratio kept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ofApp.h"

namespace {

struct FitCase {
    const char* name;
    float iw, ih, pw, ph;
    float startScaler, startCribX, startCribY;  // values before the call
    float scaler, cribX, cribY;                 // values after it
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const FitCase kCases[] = {
    // Narrower than the frame: the widths meet, top and bottom overhang.
    {"4:3 into 16:9", 640, 480, 1280, 720, 7, 8, 9, 0.5f, 0, 120},
    // Equal aspects: a plain scale, no overhang.
    {"1080p into 720p", 1920, 1080, 1280, 720, 7, 8, 9, 1.5f, 0, 0},
    {"equal aspects, smaller input", 320, 240, 640, 480, 7, 8, 9, 0.5f, 0, 0},
    // Wider than the frame: the heights meet, the sides overhang.
    {"720p into 640 x 720", 1280, 720, 640, 720, 7, 8, 9, 1.0f, 320, 0},
    // Wider, and the scaler is not 1: 16:9 = 1.778 > 4:3 = 1.333, so
    // scaler = 1080 / 768 = 1.40625 and cribX = (1920 / 1.40625 - 1024) x 0.5
    // = (1365.333 - 1024) x 0.5 = 170.667. Processing pixel 0 then reads
    // capture pixel (0 + 170.667) x 1.40625 = 240 = (1920 - 1024 x 1.40625) / 2:
    // the picture is centred.
    {"1080p into 1024 x 768", 1920, 1080, 1024, 768, 7, 8, 9, 1.40625f, 512.0f / 3.0f, 0},
    // Narrower, and the scaler is not a simple fraction: 4:3 < 16:9, so
    // scaler = 1024 / 1280 = 0.8 and cribY = (768 / 0.8 - 720) x 0.5 = 120.
    {"1024 x 768 into 720p", 1024, 768, 1280, 720, 7, 8, 9, 0.8f, 0, 120},
    // The same input refitted to a wider frame: the old side overhang goes.
    {"720p refitted into 1920 x 720", 1280, 720, 1920, 720, 1.0f, 320, 0, 1280.0f / 1920.0f, 0, 180},
    // Sizes that cannot be compared keep the last fit.
    {"input 0 x 0", 0, 0, 1280, 720, 7, 8, 9, 7, 8, 9},
    {"input width 0", 0, 480, 1280, 720, 7, 8, 9, 7, 8, 9},
    {"input height 0", 640, 0, 1280, 720, 7, 8, 9, 7, 8, 9},
    {"processing 0 x 0", 640, 480, 0, 0, 7, 8, 9, 7, 8, 9},
    {"negative input", -640, 480, 1280, 720, 7, 8, 9, 7, 8, 9},
    {"not a number", kNaN, 480, 1280, 720, 7, 8, 9, 7, 8, 9},
    {"infinite", kInf, 480, 1280, 720, 7, 8, 9, 7, 8, 9},
};

TEST(InputFit, Table) {
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        float scaler = c.startScaler, cribX = c.startCribX, cribY = c.startCribY;
        ofApp::computeInputFit(c.iw, c.ih, c.pw, c.ph, scaler, cribX, cribY);
        EXPECT_FLOAT_EQ(scaler, c.scaler);
        EXPECT_FLOAT_EQ(cribX, c.cribX);
        EXPECT_FLOAT_EQ(cribY, c.cribY);
        if (c.scaler == c.startScaler) continue;  // no fit made
        // capture = (p + crib) x scaler: processing pixels 0 and pw land as
        // far inside the capture's left and right edges (0 and ph, top and
        // bottom): the picture is centred.
        EXPECT_NEAR(cribX * scaler, c.iw - (c.pw + cribX) * scaler, 1e-3);
        EXPECT_NEAR(cribY * scaler, c.ih - (c.ph + cribY) * scaler, 1e-3);
    }
}

}  // namespace
