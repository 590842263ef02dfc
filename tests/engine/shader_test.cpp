// The three shader programs of the data folder, run directly on small
// framebuffers: they compile and link, pass a picture through untouched in
// the neutral state, each control does what its label says, and no uniform
// value makes them write NaN or infinity.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ShaderHarness.h"

namespace {

using namespace shadertest;

TEST_F(ShaderPasses, AllThreeCompileAndLink) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(programs().pass[i].isLoaded()) << "shader" << i + 1;
        EXPECT_GE(programs().pass[i].getUniformLocation("processingDim"), 0);
    }
    EXPECT_GE(programs().pass[0].getUniformLocation("fb1KeyOutlineColor"), 0);
    EXPECT_GE(programs().pass[1].getUniformLocation("fb2TemporalFilter2Resonance"), 0);
    EXPECT_GE(programs().pass[2].getUniformLocation("bgRGBIntoFgBlue"), 0);
    EXPECT_GE(programs().pass[2].getUniformLocation("center"), 0);
}

// Every uniform a pass is given must exist in its program, or its setting
// would silently do nothing.
TEST_F(ShaderPasses, EveryEvaluatedUniformIsReadByItsProgram) {
    for (int pass = 0; pass < 3; ++pass)
        for (const UniformValue& u : evaluation.passTable(pass))
            EXPECT_GE(programs().pass[pass].getUniformLocation(u.name), 0) << "shader" << pass + 1 << " " << u.name;
}

// The uniforms the engine sets from the control state and its sources, by
// pass: each must be read by the program, or setting it would do nothing.
TEST_F(ShaderPasses, EveryEngineUniformIsReadByItsProgram) {
    auto with = [](std::vector<std::string> names, const std::string& prefix, std::initializer_list<const char*> fields) {
        for (const char* f : fields) names.push_back(prefix + f);
        return names;
    };
    const std::initializer_list<const char*> adjust = {"GeoOverflow", "HMirror",    "VMirror",          "HFlip",
                                                       "VFlip",       "HueInvert",  "SaturationInvert", "BrightInvert",
                                                       "RGBInvert",   "Solarize",   "Tex",              "Dim",
                                                       "Scaler",      "Crib"};
    const std::initializer_list<const char*> mix = {"KeyOrder", "MixType", "MixOverflow"};
    const std::initializer_list<const char*> geo = {"HMirror", "VMirror", "HFlip", "VFlip", "RotateMode", "GeoOverflow"};
    const std::initializer_list<const char*> colour = {"HueInvert", "SaturationInvert", "BrightInvert"};
    const std::initializer_list<const char*> colorize = {"ColorizeSwitch", "ColorizeHSB_RGB"};

    std::vector<std::string> pass1{"processingDim", "fb1TemporalFilter", "fb1KeyOutlineSwitch"};
    pass1 = with(with(with(with(with(with(pass1, "ch1", adjust), "ch2", adjust), "ch2", mix), "fb1", mix), "fb1", geo),
                 "fb1", colour);
    std::vector<std::string> pass2{"processingDim", "fb2TemporalFilter"};
    pass2 = with(with(with(with(pass2, "block2Input", adjust), "fb2", mix), "fb2", geo), "fb2", colour);
    std::vector<std::string> pass3{"processingDim", "center", "block1Output", "block2Output", "matrixMixType",
                                   "matrixMixOverflow"};
    pass3 = with(with(with(with(with(pass3, "block1", geo), "block1", colorize), "block2", geo), "block2", colorize),
                 "final", mix);
    const std::vector<std::string>* passes[] = {&pass1, &pass2, &pass3};
    for (int p = 0; p < 3; ++p)
        for (const std::string& name : *passes[p])
            EXPECT_GE(programs().pass[p].getUniformLocation(name), 0) << "shader" << p + 1 << " " << name;
}

TEST_F(ShaderPasses, NeutralStatePassesThePictureThrough) {
    auto card = texture(testCard);
    const float step = 1.0f / 255.0f + 1e-4f;
    expectPicture(run(0, *card), testCard, step, "block 1 shows channel 1");
    expectPicture(run(1, *card), testCard, step, "block 2 shows its input");
    expectPicture(run(2, *card), testCard, step, "block 3 shows block 1");
    // The same with the geometry program's own first-frame values: nothing set.
    Picture p = run(0, *card);
    EXPECT_FLOAT_EQ(p.alpha(3, 3), 1.0f);
}

TEST_F(ShaderPasses, ChannelFitMapsProcessingPixelsToCapturePixels) {
    // A capture half the size: each capture pixel covers two processing pixels.
    auto small = texture([](int x, int) { return (x % 2) ? Colour{1, 1, 1} : Colour{0, 0, 0}; }, W / 2, H / 2);
    sourceScaler = 0.5f;
    Picture p = run(0, *small);
    // Processing pixel x samples the capture at (x + 0.5) / 2, blended
    // linearly between the capture's pixel centres.
    for (int x = 1; x < W - 1; ++x) {
        const double t = (x + 0.5) * 0.5 - 0.5;
        const int i0 = static_cast<int>(std::floor(t));
        const double f = t - i0;
        const double want = (1 - f) * (i0 % 2) + f * ((i0 + 1) % 2);
        EXPECT_NEAR(p.at(x, 10).r, want, 0.01) << x;
    }
    // No picture (an input that is not open): black, not garbage.
    ofTexture none;
    Picture dark = run(0, none);
    expectNear(dark.at(10, 10), {0, 0, 0}, 1e-6f, "unopened input");
}

struct EffectCase {
    const char* what;
    int pass;
    std::function<void(GuiApp&, std::vector<std::pair<std::string, int>>&)> set;
    Pattern first;   // channel 1 / block-2 input / block 1
    Pattern second;  // channel 2 / block 2 (or empty)
    Pattern feedback;
    Pattern expected;
    float tolerance;
};

Colour stripes4(int x, int) { return ((x / 4) % 2) ? Colour{1, 1, 1} : Colour{0, 0, 0}; }
Colour halves(int x, int) { return x < W / 2 ? Colour{1, 0, 0} : Colour{0, 0, 1}; }
Colour greyRamp(int x, int) { return Colour{x / 63.0f, x / 63.0f, x / 63.0f}; }

const EffectCase kEffects[] = {
    {"zoom 2 doubles a stripe's width", 0, [](GuiApp& g, auto&) { g.ch1Adjust.values[2] = 1.0f; }, stripes4, nullptr,
     nullptr,
     // Sampling at the centre + (p - centre) / 2: 8-pixel stripes about x = 32.
     [](int x, int) {
         int src = static_cast<int>(std::floor(32.0 + (x + 0.5 - 32.0) / 2.0));
         return stripes4(src, 0);
     },
     0.51f},
    {"x displace moves the picture right", 0, [](GuiApp& g, auto&) { g.ch1Adjust.values[0] = 8.0f / W; }, testCard,
     nullptr, nullptr, [](int x, int y) { return testCard(std::max(x - 8, 0), y); }, kStep},
    {"h flip mirrors the whole frame", 0, [](GuiApp&, auto& i) { i.push_back({"ch1HFlip", 1}); }, testCard, nullptr,
     nullptr, [](int x, int y) { return testCard(W - 1 - x, y); }, kStep},
    {"rotate by pi turns the picture over", 0, [](GuiApp& g, auto&) { g.ch1Adjust.values[3] = 1.0f; }, testCard,
     nullptr, nullptr, [](int x, int y) { return testCard(W - 1 - x, H - 1 - y); }, 0.02f},
    {"hue invert moves red to cyan", 0, [](GuiApp&, auto& i) { i.push_back({"ch1HueInvert", 1}); },
     solid(1, 0, 0), nullptr, nullptr, solid(0, 1, 1), kStep},
    {"RGB invert", 0, [](GuiApp&, auto& i) { i.push_back({"ch1RGBInvert", 1}); }, solid(0.2f, 0.6f, 1.0f), nullptr,
     nullptr, solid(0.8f, 0.4f, 0.0f), kStep},
    {"solarize inverts what lies above one half", 0, [](GuiApp&, auto& i) { i.push_back({"ch1Solarize", 1}); },
     solid(0.8f, 0.3f, 0.5f), nullptr, nullptr, solid(0.2f, 0.3f, 0.5f), kStep},
    {"brightness invert on block 2's input", 1, [](GuiApp&, auto& i) { i.push_back({"block2InputBrightInvert", 1}); },
     solid(0.8f, 0.4f, 0.0f), nullptr, nullptr, solid(0.2f, 0.1f, 0.0f), kStep},
    {"HSB attenuate halves the brightness", 0, [](GuiApp& g, auto&) { g.ch1Adjust.values[6] = -0.5f; },
     solid(0.8f, 0.4f, 0.2f), nullptr, nullptr, solid(0.4f, 0.2f, 0.1f), kStep},
    {"posterize to 4 levels", 0,
     [](GuiApp& g, auto&) { g.ch1Adjust.values[7] = 0.8f; },  // L = 0.2 x 15 + 1 = 4
     greyRamp, nullptr, nullptr,
     [](int x, int) {
         // Evaluated as just under 4, meant as 4: bins of a quarter, levels
         // 0, 1/3, 2/3 and 1.
         const float v = std::min(std::floor(x / 63.0f * 4.0f), 3.0f) / 3.0f;
         return Colour{v, v, v};
     },
     kStep},
    {"key threshold removes the keyed colour", 0,
     [](GuiApp& g, auto&) {
         g.ch2MixAndKey.values[1] = 1.0f;  // key colour red
         g.ch2MixAndKey.values[4] = 0.3f;  // threshold 0.52
     },
     halves, solid(0, 1, 0), nullptr, [](int x, int) { return x < W / 2 ? Colour{0, 1, 0} : Colour{0, 0, 1}; }, kStep},
    {"key order 1 cuts channel 2's keyed colour out of the mix", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.5f;  // mix 1: all channel 2
         g.ch2MixAndKey.values[2] = 1.0f;  // key colour green
         g.ch2MixAndKey.values[4] = 0.3f;
         i.push_back({"ch2KeyOrder", 1});
     },
     solid(1, 0, 0), [](int x, int) { return x < W / 2 ? Colour{0, 1, 0} : Colour{0, 0, 1}; }, nullptr, halves, kStep},
    {"linear fade at one half", 0, [](GuiApp& g, auto&) { g.ch2MixAndKey.values[0] = 0.25f; }, solid(1, 0, 0),
     solid(0, 0, 1), nullptr, solid(0.5f, 0, 0.5f), kStep},
    {"additive mix clamps", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.5f;
         i.push_back({"ch2MixType", 1});
     },
     solid(0.6f, 0.6f, 0.2f), solid(0.6f, 0.2f, 0.2f), nullptr, solid(1.0f, 0.8f, 0.4f), kStep},
    {"additive mix wraps", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.5f;
         i.push_back({"ch2MixType", 1});
         i.push_back({"ch2MixOverflow", 1});
     },
     solid(0.6f, 0.6f, 0.2f), solid(0.6f, 0.2f, 0.2f), nullptr, solid(0.2f, 0.8f, 0.4f), kStep},
    {"additive mix folds over", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.5f;
         i.push_back({"ch2MixType", 1});
         i.push_back({"ch2MixOverflow", 2});
     },
     solid(0.6f, 0.6f, 0.2f), solid(0.6f, 0.2f, 0.2f), nullptr, solid(0.8f, 0.8f, 0.4f), kStep},
    {"difference mix", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.5f;
         i.push_back({"ch2MixType", 2});
     },
     solid(0.6f, 0.2f, 0.5f), solid(0.2f, 0.6f, 0.5f), nullptr, solid(0.4f, 0.4f, 0.0f), kStep},
    {"multiplicative mix", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.5f;
         i.push_back({"ch2MixType", 3});
     },
     solid(0.8f, 0.5f, 1.0f), solid(0.5f, 0.5f, 0.0f), nullptr, solid(0.4f, 0.25f, 0.0f), kStep},
    {"dodge mix", 0,
     [](GuiApp& g, auto& i) {
         g.ch2MixAndKey.values[0] = 0.25f;  // m = 0.5
         i.push_back({"ch2MixType", 4});
     },
     solid(0.3f, 0.5f, 0.8f), solid(1.0f, 0.0f, 1.0f), nullptr, solid(0.6f, 0.5f, 1.0f), kStep},
    {"feedback mix 1 shows the delayed frame", 0, [](GuiApp& g, auto&) { g.fb1MixAndKey.values[0] = 0.5f; },
     solid(1, 0, 0), nullptr, testCard, testCard, kStep},
    {"feedback zoom out shrinks the delayed frame", 0,
     [](GuiApp& g, auto&) {
         g.fb1MixAndKey.values[0] = 0.5f;
         g.fb1Geo1.values[2] = 1.0f;  // z = 1.5
     },
     solid(0, 0, 0), nullptr, stripes4,
     [](int x, int) {
         int src = static_cast<int>(std::floor(32.0 + (x + 0.5 - 32.0) / 1.5));
         return stripes4(src, 0);
     },
     0.51f},
    {"feedback hue offset", 1,
     [](GuiApp& g, auto&) {
         g.fb2MixAndKey.values[0] = 0.5f;
         g.fb2Color1.values[0] = 4.0f / 3.0f;  // + 1/3 of the hue circle
     },
     solid(0, 0, 0), nullptr, solid(1, 0, 0), solid(0, 1, 0), kStep},
    {"block 1 v flip", 2, [](GuiApp&, auto& i) { i.push_back({"block1VFlip", 1}); }, testCard, nullptr, nullptr,
     [](int x, int y) { return testCard(x, H - 1 - y); }, kStep},
    {"block 1 h mirror reflects the left half", 2, [](GuiApp&, auto& i) { i.push_back({"block1HMirror", 1}); },
     testCard, nullptr, nullptr, [](int x, int y) { return testCard(x < W / 2 ? x : W - 1 - x, y); }, kStep},
    {"block 1 toroid overflow wraps a displaced picture", 2,
     [](GuiApp& g, auto& i) {
         g.block1Geo.values[0] = 16.0f / W;
         i.push_back({"block1GeoOverflow", 1});
     },
     testCard, nullptr, nullptr, [](int x, int y) { return testCard((x - 16 + W) % W, y); }, kStep},
    {"block 1 mirror overflow reflects a displaced picture", 2,
     [](GuiApp& g, auto& i) {
         g.block1Geo.values[0] = 16.0f / W;
         i.push_back({"block1GeoOverflow", 2});
     },
     testCard, nullptr, nullptr, [](int x, int y) { return testCard(x >= 16 ? x - 16 : 15 - x, y); }, kStep},
    {"matrix mixer: background red into foreground green", 2,
     [](GuiApp& g, auto& i) {
         g.matrixMix.values[3] = 0.5f / 6.0f;  // gain 0.5
         i.push_back({"matrixMixType", 1});
     },
     solid(0.2f, 0.2f, 0.2f), solid(1, 0, 0), nullptr, solid(0.2f, 0.7f, 0.2f), kStep},
    {"colorize maps brightness bands to RGB colours", 2,
     [](GuiApp& g, auto& i) {
         for (int b = 0; b < 5; ++b) g.block1Colorize.values[3 * b + 1] = b / 4.0f;  // green = band / 4
         i.push_back({"block1ColorizeSwitch", 1});
         i.push_back({"block1ColorizeHSB_RGB", 1});
     },
     greyRamp, nullptr, nullptr, [](int x, int) { return Colour{0, x / 63.0f, 0}; }, kStep},
    {"final mix 1 shows block 2", 2, [](GuiApp& g, auto&) { g.finalMixAndKey.values[0] = 0.5f; }, solid(1, 0, 0),
     testCard, nullptr, testCard, kStep},
};

TEST_F(ShaderPasses, EachControlDoesWhatItsLabelSays) {
    for (const EffectCase& c : kEffects) {
        SCOPED_TRACE(c.what);
        gui.resetAllParameterGroups();
        ints.clear();
        c.set(gui, ints);
        auto first = texture(c.first);
        std::unique_ptr<ofTexture> second = c.second ? texture(c.second) : nullptr;
        std::unique_ptr<ofTexture> feedback = c.feedback ? texture(c.feedback) : nullptr;
        Picture p = run(c.pass, *first, second.get(), feedback.get());
        expectPicture(p, c.expected, c.tolerance, c.what);
    }
}

TEST_F(ShaderPasses, TemporalFilterShowsThePreviousFrame) {
    auto current = texture(solid(1, 0, 0));
    auto previous = texture(solid(0, 0, 1));
    gui.fb1MixAndKey.values[0] = 0.5f;  // all feedback
    gui.fb1Filters.values[4] = 0.5f;    // temporal filter 1 amount 1: all of the previous frame
    Picture p = run(0, *current, nullptr, current.get(), previous.get());
    expectNear(p.at(20, 20), {0, 0, 1}, kStep, "amount 1");
    gui.fb1Filters.values[4] = 0.25f;  // amount 0.5
    p = run(0, *current, nullptr, current.get(), previous.get());
    expectNear(p.at(20, 20), {0.5f, 0, 0.5f}, kStep, "amount 0.5");
    // Resonance alone pushes the change since the previous frame back in.
    gui.fb1Filters.values[4] = 0.0f;
    gui.fb1Filters.values[5] = 1.0f;
    auto dim = texture(solid(0.5f, 0.5f, 0.5f));
    auto dimmer = texture(solid(0.25f, 0.25f, 0.25f));
    p = run(0, *current, nullptr, dim.get(), dimmer.get());
    expectNear(p.at(20, 20), {0.75f, 0.75f, 0.75f}, kStep, "resonance 1");
}

TEST_F(ShaderPasses, BlurAndSharpenSpreadAndSteepenAnEdge) {
    auto edge = texture([](int x, int) { return x < W / 2 ? Colour{0, 0, 0} : Colour{1, 1, 1}; });
    gui.ch1Adjust.values[10] = 1.0f;   // blur amount 1
    gui.ch1Adjust.values[11] = 0.2f;   // radius 2.8
    Picture blurred = run(0, *edge);
    EXPECT_GT(blurred.at(W / 2 - 2, 10).r, 0.2f);
    EXPECT_LT(blurred.at(W / 2 + 1, 10).r, 0.8f);
    EXPECT_NEAR(blurred.at(4, 10).r, 0.0f, kStep);
    gui.resetAllParameterGroups();
    auto grey = texture([](int x, int) { return x < W / 2 ? Colour{0.3f, 0.3f, 0.3f} : Colour{0.6f, 0.6f, 0.6f}; });
    gui.ch1Adjust.values[12] = 1.0f;  // sharpen amount 1
    Picture sharp = run(0, *grey);
    EXPECT_LT(sharp.at(W / 2 - 1, 10).r, 0.3f - 0.05f);
    EXPECT_GT(sharp.at(W / 2, 10).r, 0.6f + 0.05f);
    EXPECT_NEAR(sharp.at(4, 10).r, 0.3f, kStep);
}

TEST_F(ShaderPasses, KaleidoscopeMirrorsAboutTheCentre) {
    gui.ch1Adjust.values[8] = 0.2f;  // floor(4.2) = 4 slices
    auto card = texture(testCard);
    Picture p = run(0, *card);
    // Four mirrored slices with no slice offset: symmetric left-right and up-down.
    for (int y = 2; y < H / 2; y += 5)
        for (int x = 2; x < W / 2; x += 5) {
            expectNear(p.at(x, y), p.at(W - 1 - x, y), 0.02f, "left-right");
            expectNear(p.at(x, y), p.at(x, H - 1 - y), 0.02f, "up-down");
        }
    // And it changed the picture.
    float most = 0.0f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) most = std::max(most, std::fabs(p.at(x, y).g - testCard(x, y).g));
    EXPECT_GT(most, 0.25f);
}

// ---- looks that must hold inside a feedback loop and at every setting --------

// A picture every posterize level can be seen in: a grey ramp from black to
// white on top, the hue circle at full saturation below.
Colour greysAndHues(int x, int y) {
    if (y < H / 2) return greyRamp(x, y);
    const float h = 6.0f * static_cast<float>(x) / W;
    auto channel = [h](float offset) { return std::clamp(std::fabs(std::fmod(h + offset, 6.0f) - 3.0f) - 1.0f, 0.0f, 1.0f); };
    return Colour{channel(0.0f), channel(4.0f), channel(2.0f)};
}

Pattern pictureOf(const Picture& p) {
    return [p](int x, int y) { return p.at(x, y); };
}

float largestDifference(const Picture& a, const Picture& b) {
    float most = 0.0f;
    for (std::size_t i = 0; i < a.px.size(); ++i) most = std::max(most, std::fabs(a.px[i] - b.px[i]));
    return most;
}

float meanDifference(const Picture& a, const Picture& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.px.size(); ++i) sum += std::fabs(a.px[i] - b.px[i]);
    return static_cast<float>(sum / static_cast<double>(a.px.size()));
}

class ShaderLoops : public ShaderPasses {
protected:
    // Pass 1 as the engine runs it at a delay of 1: each frame's output,
    // stored in 8 bits as the ring stores it, is the next frame's delayed
    // frame and previous frame. Channel 1 shows `channel`.
    Picture loop(int frames, const Pattern& channel, const Pattern& start) {
        auto input = texture(channel);
        auto previous = texture(start);
        Picture p;
        for (int i = 0; i < frames; ++i) {
            p = run(0, *input, nullptr, previous.get(), previous.get());
            previous = texture(pictureOf(p));
        }
        return p;
    }
};

// Posterizing a posterized picture changes nothing and white stays white, at
// every knob value (the level counts the panel gives are not whole numbers).
TEST_F(ShaderLoops, PosterizeIsIdempotentAndKeepsBlackAndWhite) {
    for (float knob : {0.3f, 0.55f, 0.8f, 0.95f, 1.0f}) {
        SCOPED_TRACE("knob " + std::to_string(knob));
        gui.resetAllParameterGroups();
        gui.ch1Adjust.values[7] = knob;
        auto card = texture(greysAndHues);
        const Picture once = run(0, *card);
        auto stored = texture(pictureOf(once));
        const Picture twice = run(0, *stored);
        EXPECT_LE(largestDifference(once, twice), kStep);
        expectNear(once.at(W - 1, 2), {1, 1, 1}, kStep, "white");
        expectNear(once.at(0, 2), {0, 0, 0}, kStep, "black");
        expectNear(once.at(0, H - 2), {1, 0, 0}, kStep, "full red");
    }
}

// Posterize on the feedback of a loop that shows only its own past: the
// levels of the first trip are held for 60 frames, white included.
TEST_F(ShaderLoops, PosterizedFeedbackHoldsItsLevels) {
    gui.fb1MixAndKey.values[0] = 0.5f;  // all feedback
    gui.fb1Color1.values[10] = 0.8f;    // posterize on, 4 levels
    const Picture first = loop(1, solid(0, 0, 0), greysAndHues);
    const Picture later = loop(60, solid(0, 0, 0), greysAndHues);
    EXPECT_LE(largestDifference(first, later), kStep);
    expectNear(later.at(W - 1, 2), {1, 1, 1}, kStep, "white after 60 frames");
}

// A loop that blurs its feedback every frame keeps the light of what feeds
// it: 0.9 feedback blurred, 0.1 of a noisy channel, for 60 frames, settles
// on the channel's mean brightness, at a narrow and a wide radius. (A blur
// that brightened by a fraction of a step would gain it again on every trip
// round the loop, ten times over at this mix.)
TEST_F(ShaderLoops, ABlurredLoopKeepsTheLightThatFeedsIt) {
    const Pattern noise = [](int x, int y) {
        unsigned v = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
        v = (v ^ (v >> 13)) * 0x5bd1e995u;
        const float g = 0.2f + 0.6f * static_cast<float>((v ^ (v >> 15)) % 1000u) / 999.0f;
        return Colour{g, g, g};
    };
    double channelMean = 0.0;
    const std::vector<unsigned char> px = bytes(noise, W, H);
    for (std::size_t i = 0; i < px.size(); i += 4) channelMean += px[i] / (W * H / 1.0);
    for (float radiusKnob : {0.0f, 1.0f}) {
        SCOPED_TRACE("radius knob " + std::to_string(radiusKnob));
        gui.resetAllParameterGroups();
        gui.fb1MixAndKey.values[0] = 0.45f;  // 0.9 feedback, 0.1 channels
        gui.fb1Filters.values[0] = 1.0f;     // blur amount 1
        gui.fb1Filters.values[1] = radiusKnob;
        const Picture p = loop(60, noise, noise);
        double mean = 0.0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) mean += 255.0 * p.at(x, y).r / (W * H);
        EXPECT_NEAR(mean, channelMean, 1.0);
    }
}

// Boost with a small mix-in: the loop still builds up to the channel's
// brightness, and its colour is more saturated than the channel's.
TEST_F(ShaderLoops, BoostedFeedbackStillBuildsUp) {
    const Colour dim{0.3f, 0.15f, 0.1f};
    gui.fb1MixAndKey.values[0] = 0.45f;  // 0.9 feedback, 0.1 channels
    gui.fb1Filters.values[8] = 0.5f;     // boost
    const Picture p = loop(60, solid(dim.r, dim.g, dim.b), solid(0, 0, 0));
    const Colour c = p.at(W / 2, H / 2);
    EXPECT_GT(c.r, 0.8f * dim.r) << "the loop builds to the channel's brightness";
    EXPECT_LT(c.r, dim.r + kStep);
    EXPECT_GT((c.r - c.b) / c.r, (dim.r - dim.b) / dim.r + 0.05f) << "boost raises the saturation";
}

// At a delay of 1 the previous frame is the delayed frame the geometry
// reads. Temporal filter 2 must still show, and differ from filter 1.
TEST_F(ShaderLoops, SecondTemporalFilterShowsAtDelayOne) {
    auto card = texture(testCard);
    auto black = texture(solid(0, 0, 0));
    gui.fb1MixAndKey.values[0] = 0.5f;  // all feedback
    gui.fb1Geo1.values[2] = 0.5f;       // zoom 1.25
    const Picture none = run(0, *black, nullptr, card.get(), card.get());
    gui.fb1Filters.values[6] = 0.25f;   // temporal filter 2, amount 0.5
    const Picture second = run(0, *black, nullptr, card.get(), card.get());
    gui.fb1Filters.values[6] = 0.0f;
    gui.fb1Filters.values[4] = 0.25f;   // temporal filter 1, amount 0.5
    const Picture first = run(0, *black, nullptr, card.get(), card.get());
    EXPECT_GT(meanDifference(second, none), 0.02f) << "filter 2 changes the picture";
    EXPECT_GT(meanDifference(second, first), 0.02f) << "filter 2 differs from filter 1";
    EXPECT_GT(meanDifference(first, none), 0.02f) << "filter 1 changes the picture";
}

// An edge blurred at the widest radius: a smooth ramp, the same on every row
// (no pattern that changes from pixel to pixel), rising without a step that
// would be the edge of an offset copy.
TEST_F(ShaderPasses, BlurAtTheWidestRadiusIsOneSmoothRamp) {
    for (bool across : {true, false}) {
        SCOPED_TRACE(across ? "vertical edge" : "horizontal edge");
        auto edge = texture([across](int x, int y) {
            const bool lit = across ? x >= W / 2 : y >= H / 2;
            return lit ? Colour{1, 1, 1} : Colour{0, 0, 0};
        });
        gui.resetAllParameterGroups();
        gui.ch1Adjust.values[10] = 1.0f;  // blur amount 1
        gui.ch1Adjust.values[11] = 1.0f;  // the widest radius
        const Picture p = run(0, *edge);
        const std::vector<float> first = profile(p, across, across ? 2 : 2);
        int ramp = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (i > 0) {
                EXPECT_GE(first[i], first[i - 1] - kStep) << "monotone at " << i;
                EXPECT_LE(first[i] - first[i - 1], 0.2f) << "a step at " << i;
            }
            if (first[i] > 0.05f && first[i] < 0.95f) ++ramp;
        }
        EXPECT_GE(ramp, 10) << "the edge spreads over the radius";
        for (int line = 3; line < (across ? H : W) - 3; ++line) {
            const std::vector<float> other = profile(p, across, line);
            for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(other[i], first[i], kStep) << line << " " << i;
        }
    }
}

// Sharpen at the widest radius reads the same neighbourhood: the same on
// every row, and away from the edge's own pixels no sudden step.
TEST_F(ShaderPasses, SharpenAtTheWidestRadiusIsTheSameOnEveryRow) {
    auto edge = texture([](int x, int) { return x < W / 2 ? Colour{0.3f, 0.3f, 0.3f} : Colour{0.6f, 0.6f, 0.6f}; });
    gui.ch1Adjust.values[12] = 0.5f;  // sharpen amount 0.5
    gui.ch1Adjust.values[13] = 1.0f;  // the widest radius
    const Picture p = run(0, *edge);
    const std::vector<float> first = profile(p, true, 2);
    EXPECT_LT(first[W / 2 - 1], 0.3f - 0.03f);
    EXPECT_GT(first[W / 2], 0.6f + 0.03f);
    for (int x = 1; x < W; ++x) {
        if (x != W / 2) {
            EXPECT_LE(std::fabs(first[x] - first[x - 1]), 0.05f) << x;
        }
    }
    for (int y = 3; y < H - 3; ++y) {
        const std::vector<float> other = profile(p, true, y);
        for (int x = 0; x < W; ++x) EXPECT_NEAR(other[x], first[x], kStep) << y << " " << x;
    }
}

// Extreme uniforms: every float of every pass at infinities, NaN, huge and
// tiny values, every int at odd values. Nothing but finite colours in 0..1
// with alpha 1 may come out.
TEST_F(ShaderPasses, ExtremeUniformsNeverWriteNaNOrInfinity) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {inf, -inf, nan, 3.0e38f, -3.0e38f, 1.0e-38f, 0.0f, 1.0e6f, -7.5f};
    const int oddInts[] = {1, -1, 7, 2147483647};
    auto card = texture(testCard);
    auto other = texture(solid(0.9f, 0.1f, 0.4f));
    int runs = 0;
    for (float v : values) {
        for (int odd : oddInts) {
            for (int pass = 0; pass < 3; ++pass) {
                tweak = [&, pass](const ofShader& s) {
                    for (const UniformValue& u : evaluation.passTable(pass)) {
                        switch (u.type) {
                            case UniformType::F1: s.setUniform1f(u.name, v); break;
                            case UniformType::F2: s.setUniform2f(u.name, v, v); break;
                            case UniformType::F3: s.setUniform3f(u.name, v, v, v); break;
                            case UniformType::F4: s.setUniform4f(u.name, v, v, v, v); break;
                            case UniformType::I1: s.setUniform1i(u.name, odd); break;
                        }
                    }
                    for (const std::string& n : switchNames()) s.setUniform1i(n, odd);
                    s.setUniform2f("processingDim", v, v);
                    s.setUniform2f("center", v, v);
                    for (const char* src : {"ch1", "ch2", "block2Input"}) {
                        s.setUniform1f(std::string(src) + "Scaler", v);
                        s.setUniform2f(std::string(src) + "Crib", v, v);
                    }
                };
                Picture p = run(pass, *card, other.get(), card.get(), other.get());
                for (std::size_t i = 0; i < p.px.size(); ++i) {
                    const float c = p.px[i];
                    ASSERT_TRUE(std::isfinite(c) && c >= 0.0f && c <= 1.0f)
                        << "shader" << pass + 1 << " value " << v << " int " << odd << " got " << c;
                    if (i % 4 == 3) {
                        ASSERT_EQ(c, 1.0f);
                    }
                }
                ++runs;
            }
        }
    }
    EXPECT_EQ(runs, 9 * 4 * 3);
}

}  // namespace
