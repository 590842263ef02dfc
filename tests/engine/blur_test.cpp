// Blur and sharpen at every radius and at every frame size, odd ones too:
// a line blurs into one hump, a dot into one soft spot, an edge into one
// ramp; the blurred picture keeps the source's light and its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <limits>
#include <set>
#include <iterator>
#include <string>
#include <vector>

#include "ShaderHarness.h"
#include "engine/ofApp.h"
#include "kit/gl/Program.h"
#include "kit/gl/TextureUnits.h"
#include "kit/gl/ofFbo.h"
#include "kit/core/log.h"
#include "support/GlWindow.h"

namespace {

using namespace shadertest;

// The radius knob of a channel: 1 + 9 v processing pixels.
struct Radius {
    float knob;
    const char* what;
};
constexpr Radius kRadii[] = {{0.0f, "radius 1"}, {0.2f, "radius 2.8"}, {0.5f, "radius 5.5"}, {1.0f, "radius 10"}};

// Where a profile's first largest value is, and whether it rises to it and
// falls from it, each step within `tol`: one hump, not several copies.
int peakOf(const std::vector<float>& v) {
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}
bool oneHump(const std::vector<float>& v, float tol) {
    const int peak = peakOf(v);
    for (int i = 1; i <= peak; ++i)
        if (v[static_cast<std::size_t>(i)] < v[static_cast<std::size_t>(i - 1)] - tol) return false;
    for (std::size_t i = static_cast<std::size_t>(peak) + 1; i < v.size(); ++i)
        if (v[i] > v[i - 1] + tol) return false;
    return true;
}

// The light of a profile, and where its centre of mass lies.
double lightOf(const std::vector<float>& v) {
    double sum = 0.0;
    for (float x : v) sum += x;
    return sum;
}
double centreOf(const std::vector<float>& v) {
    double first = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) first += v[i] * static_cast<double>(i);
    return first / std::max(lightOf(v), 1e-6);
}

std::string listed(const std::vector<float>& v) {
    std::string text;
    for (float x : v) text += std::to_string(x).substr(0, 5) + " ";
    return text;
}

using enginetest::FrameSize;

// Channel 1 blurred at amount 1, at each radius, at each frame size (the
// coarse levels halve an odd number of pixels at the odd ones).
class BlurEveryRadius : public ShaderPasses, public ::testing::WithParamInterface<FrameSize> {
protected:
    void SetUp() override {
        ShaderPasses::SetUp();
        setSize(GetParam().w, GetParam().h);
    }

    Picture blurred(const Pattern& picture, float radiusKnob) {
        gui.resetAllParameterGroups();
        gui.ch1Adjust.values[10] = 1.0f;  // blur amount 1
        gui.ch1Adjust.values[11] = radiusKnob;
        auto t = texture(picture);
        return run(0, *t);
    }
};

// A line one pixel wide, across and down the frame: one hump that falls off
// on each side and lies on the line (its centre within its own width of
// it), wider as the radius grows, with no light lost or made.
TEST_P(BlurEveryRadius, ALineBecomesOneHump) {
    for (bool across : {true, false}) {
        const int at = across ? w / 2 : h / 2;
        const Pattern line = [across, at](int x, int y) {
            return (across ? x : y) == at ? Colour{1, 1, 1} : Colour{0, 0, 0};
        };
        float previousWidth = 0.0f;
        for (const Radius& r : kRadii) {
            SCOPED_TRACE(std::string(across ? "vertical line, " : "horizontal line, ") + r.what);
            const Picture p = blurred(line, r.knob);
            const std::vector<float> v = profile(p, across, across ? h / 2 : w / 2);
            EXPECT_TRUE(oneHump(v, kStep)) << listed(v);
            EXPECT_LT(v[static_cast<std::size_t>(at)], 0.95f) << "blurred";
            float sum = 0.0f;
            float first = 0.0f;
            for (std::size_t i = 0; i < v.size(); ++i) {
                sum += v[i];
                first += v[i] * static_cast<float>(i);
            }
            EXPECT_NEAR(sum, 1.0f, 0.1f) << "the line's light is spread, not lost";
            const float centre = first / std::max(sum, 1e-6f);
            float second = 0.0f;
            for (std::size_t i = 0; i < v.size(); ++i)
                second += v[i] * (static_cast<float>(i) - centre) * (static_cast<float>(i) - centre);
            const float width = std::sqrt(second / std::max(sum, 1e-6f));
            EXPECT_LT(std::fabs(centre - static_cast<float>(at)), width) << "the hump lies on the line: " << listed(v);
            EXPECT_GT(width, previousWidth) << "a wider radius spreads further";
            previousWidth = width;
        }
        EXPECT_GT(previousWidth, 4.0f) << "radius 10 spreads the line over pixels";
    }
}

// A spot blurred wide keeps one shape wherever it falls on the coarse copy's
// texels: an 8 x 8 square moved a pixel at a time across a texel of the
// coarsest level blurs into a soft spot that moves with it, and its profile
// changes by no more than a small part of its peak (a coarse level read
// without smoothing shows its texel grid: a spot that swells, shrinks and
// squares off as it moves). The square is large enough that the copy's
// 8-bit steps stay small against its peak.
TEST_P(BlurEveryRadius, AWideSpotKeepsItsShapeWhereverItFalls) {
    for (const Radius& r : {kRadii[2], kRadii[3]}) {
        SCOPED_TRACE(r.what);
        std::vector<float> first;
        float worst = 0.0f;
        for (int shift = 0; shift < 16; ++shift) {
            const int cx = w / 2 - 8 + shift;
            const Pattern square = [this, cx](int x, int y) {
                return (x >= cx - 4 && x < cx + 4 && y >= h / 2 - 4 && y < h / 2 + 4) ? Colour{1, 1, 1}
                                                                                       : Colour{0, 0, 0};
            };
            const Picture p = blurred(square, r.knob);
            // The row and the column through the dot, from 12 pixels before
            // it to 12 after.
            std::vector<float> v;
            for (int d = -12; d <= 12; ++d) v.push_back(p.at(cx + d, h / 2).r);
            for (int d = -12; d <= 12; ++d) v.push_back(p.at(cx, std::clamp(h / 2 + d, 0, h - 1)).r);
            if (first.empty()) first = v;
            for (std::size_t i = 0; i < v.size(); ++i) worst = std::max(worst, std::fabs(v[i] - first[i]));
        }
        const float peak = *std::max_element(first.begin(), first.end());
        EXPECT_LT(worst, 0.12f * peak) << "peak " << peak;
    }
}

// A 3 x 3 dot: one soft spot at the dot, every row and every column of the
// picture one hump.
TEST_P(BlurEveryRadius, ADotBecomesOneSoftSpot) {
    const Pattern dot = [this](int x, int y) {
        return (std::abs(x - w / 2) <= 1 && std::abs(y - h / 2) <= 1) ? Colour{1, 1, 1} : Colour{0, 0, 0};
    };
    for (const Radius& r : kRadii) {
        SCOPED_TRACE(r.what);
        const Picture p = blurred(dot, r.knob);
        for (int y = 0; y < h; ++y) {
            const std::vector<float> row = profile(p, true, y);
            EXPECT_TRUE(oneHump(row, kStep)) << "row " << y << ": " << listed(row);
        }
        for (int x = 0; x < w; ++x) {
            const std::vector<float> column = profile(p, false, x);
            EXPECT_TRUE(oneHump(column, kStep)) << "column " << x << ": " << listed(column);
        }
        float most = 0.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) most = std::max(most, p.at(x, y).r);
        EXPECT_GT(p.at(w / 2, h / 2).r, 0.5f * most) << "the spot lies on the dot";
        EXPECT_LT(most, 0.99f) << "blurred";
        EXPECT_GT(p.at(w / 2 + 2, h / 2).r, 0.0f) << "the spot is wider than the dot";
    }
}

// An edge across and down the frame: one ramp that rises at every pixel
// inside it, without a flat step, at every radius.
TEST_P(BlurEveryRadius, AnEdgeBecomesOneRampWithoutAFlatStep) {
    for (bool across : {true, false}) {
        const Pattern edge = [this, across](int x, int y) {
            return (across ? x >= w / 2 : y >= h / 2) ? Colour{1, 1, 1} : Colour{0, 0, 0};
        };
        for (const Radius& r : kRadii) {
            SCOPED_TRACE(std::string(across ? "vertical edge, " : "horizontal edge, ") + r.what);
            const std::vector<float> v = profile(blurred(edge, r.knob), across, across ? h / 2 : w / 2);
            // Next to the frame's border a wide blur reads the clamped edge
            // row over and over and flattens there, whatever the filter; a
            // step is looked for inside.
            constexpr std::size_t border = 5;
            for (std::size_t i = 1; i < v.size(); ++i) {
                EXPECT_GE(v[i], v[i - 1] - kStep) << "falls at " << i << ": " << listed(v);
                if (v[i] > 0.05f && v[i - 1] < 0.95f && i > border && i + border < v.size()) {
                    EXPECT_GT(v[i] - v[i - 1], 0.005f) << "a flat step at " << i << ": " << listed(v);
                }
            }
        }
    }
}

// Sharpen pushes away from the same average: a line on grey keeps its peak
// and gets one dip on each side, from which the picture climbs back to the
// grey without another peak or dip, at every radius.
TEST_P(BlurEveryRadius, SharpenGivesALineOneUndershootEachSide) {
    const Pattern line = [this](int x, int) { return x == w / 2 ? Colour{0.6f, 0.6f, 0.6f} : Colour{0.3f, 0.3f, 0.3f}; };
    auto t = texture(line);
    for (const Radius& r : kRadii) {
        SCOPED_TRACE(r.what);
        gui.resetAllParameterGroups();
        gui.ch1Adjust.values[12] = 1.0f;  // sharpen amount 1
        gui.ch1Adjust.values[13] = r.knob;
        const std::vector<float> v = profile(run(0, *t), true, h / 2);
        EXPECT_GT(v[w / 2], 0.6f + 0.01f) << listed(v);
        for (int side : {-1, 1}) {
            std::size_t dip = static_cast<std::size_t>(w / 2 + side);
            for (int i = w / 2 + side; i >= 0 && i < w; i += side)
                if (v[static_cast<std::size_t>(i)] < v[dip]) dip = static_cast<std::size_t>(i);
            EXPECT_LT(v[dip], 0.3f - 0.005f) << "an undershoot: " << listed(v);
            // Down to the dip, then back up to the grey, never above it.
            auto at = [&v](int i) { return v[static_cast<std::size_t>(i)]; };
            for (int i = w / 2 + side; i != static_cast<int>(dip); i += side)
                EXPECT_GE(at(i), at(i + side) - kStep) << i << ": " << listed(v);
            for (int i = static_cast<int>(dip) + side; i >= 0 && i < w; i += side) {
                EXPECT_GE(at(i), at(i - side) - kStep) << i << ": " << listed(v);
                EXPECT_LE(at(i), 0.3f + kStep) << i << ": " << listed(v);
            }
        }
    }
}
// The spread of the blur at each radius, in pixels (the standard deviation
// of a blurred line), rounded up: where a line lies nearer than three of
// them to the frame's edge, part of its light is spread past the edge.
constexpr float kSpread[] = {1.7f, 2.9f, 5.6f, 9.5f};

// A one-pixel checker of 100 and 150 (a mean of 125) blurred: flat and no
// brighter, its columns and rows alike within 3 steps, the whole no more
// than half a step off, at every radius. (A level of the coarse copy whose
// texels were not exactly two pixels wide weighed the pixels unevenly, in
// bands that drifted across the frame; 8-bit reads rounded ties upwards and
// brightened every blur.)
TEST_P(BlurEveryRadius, ACheckerStaysFlatAndNoBrighter) {
    const Pattern checker = [](int x, int y) {
        const float v = ((x + y) % 2 ? 100.0f : 150.0f) / 255.0f;
        return Colour{v, v, v};
    };
    for (const Radius& r : kRadii) {
        SCOPED_TRACE(r.what);
        const Picture p = blurred(checker, r.knob);
        std::vector<double> columns(static_cast<std::size_t>(w), 0.0);
        std::vector<double> rows(static_cast<std::size_t>(h), 0.0);
        double all = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double v = 255.0 * p.at(x, y).r;
                columns[static_cast<std::size_t>(x)] += v / h;
                rows[static_cast<std::size_t>(y)] += v / w;
                all += v / (w * h);
            }
        for (int x = 0; x < w; ++x) EXPECT_NEAR(columns[static_cast<std::size_t>(x)], 125.0, 3.0) << "column " << x;
        for (int y = 0; y < h; ++y) EXPECT_NEAR(rows[static_cast<std::size_t>(y)], 125.0, 3.0) << "row " << y;
        EXPECT_NEAR(all, 125.0, 0.5) << "the whole picture";
    }
}

// A line one pixel wide at a quarter, half and three quarters of the frame,
// across and down: blurred, it keeps its light within 2 % and its centre
// within 0.6 px of the line, wherever the blur stays inside the frame.
TEST_P(BlurEveryRadius, ALineKeepsItsLightAndItsPlace) {
    int checked = 0;
    for (bool across : {true, false}) {
        const int size = across ? w : h;
        for (int quarter = 1; quarter <= 3; ++quarter) {
            const int at = size * quarter / 4;
            const Pattern line = [across, at](int x, int y) {
                return (across ? x : y) == at ? Colour{1, 1, 1} : Colour{0, 0, 0};
            };
            for (std::size_t k = 0; k < std::size(kRadii); ++k) {
                if (3.0f * kSpread[k] > static_cast<float>(std::min(at, size - 1 - at))) continue;
                SCOPED_TRACE(std::string(across ? "vertical line at x " : "horizontal line at y ") + std::to_string(at) +
                             ", " + kRadii[k].what);
                const std::vector<float> v = profile(blurred(line, kRadii[k].knob), across, across ? h / 2 : w / 2);
                EXPECT_NEAR(lightOf(v), 1.0, 0.02) << "its light: " << listed(v);
                EXPECT_NEAR(centreOf(v), at, 0.6) << "its centre: " << listed(v);
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 12) << "lines far enough from the edges to judge";
}

// A line that moves a pixel a frame, blurred: its hump steps about a pixel
// each frame, neither standing still nor jumping a block of the coarse copy.
// A bar four pixels wide at the wide radii (which keeps the hump well above
// the framebuffer's 8-bit steps, which would blur its centre); a line one
// pixel wide, across and down, at the narrowest radii, held to a tighter
// step: the first level weighs each pixel by the tent, so a detail's weight
// slides from one texel to the next, where a plain 2 x 2 mean would hold the
// hump still one frame and jump two pixels the next, which a wider bar hides.
struct MovingLine {
    Radius radius;
    int thickness;
    bool across;  // a vertical line, moving across
    int from, to;  // where it is drawn, from the centre
    double tolerance;  // of each step from one pixel
};

const MovingLine kMovingLines[] = {
    {kRadii[2], 4, true, -10, 6, 0.5},  {kRadii[3], 4, true, -10, 6, 0.5}, {kRadii[0], 1, true, -6, 6, 0.2},
    {kRadii[0], 1, false, -6, 6, 0.2}, {kRadii[1], 1, true, -6, 6, 0.2},  {kRadii[1], 1, false, -6, 6, 0.2},
};

TEST_P(BlurEveryRadius, AMovingLineStepsAPixelAFrame) {
    for (const MovingLine& m : kMovingLines) {
        SCOPED_TRACE(std::to_string(m.thickness) + " px " + (m.across ? "vertical line, " : "horizontal line, ") +
                     m.radius.what);
        const int size = m.across ? w : h;
        double previous = -1.0;
        for (int at = size / 2 + m.from; at <= size / 2 + m.to; ++at) {
            const Pattern line = [&m, at](int x, int y) {
                const int p = m.across ? x : y;
                return p >= at && p < at + m.thickness ? Colour{1, 1, 1} : Colour{0, 0, 0};
            };
            const std::vector<float> v = profile(blurred(line, m.radius.knob), m.across, m.across ? h / 2 : w / 2);
            const double centre = centreOf(v);
            if (previous >= 0.0) {
                EXPECT_GT(centre - previous, 1.0 - m.tolerance) << "line at " << at << ": " << listed(v);
                EXPECT_LT(centre - previous, 1.0 + m.tolerance) << "line at " << at << ": " << listed(v);
            }
            previous = centre;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlurEveryRadius,
                         ::testing::Values(FrameSize{64, 36}, FrameSize{65, 37}, FrameSize{64, 37}, FrameSize{641, 361}),
                         enginetest::frameSizeName);

// ---- the four edges ----------------------------------------------------

// Blur and sharpen weigh the right and bottom edges as they weigh the left
// and top ones, at sizes that are and are not multiples of the coarse
// copy's coarsest texels (16 pixels) and at odd ones: lines next to the left
// and top edges, filtered, are the mirror image of the same lines next to
// the right and bottom edges, filtered. (The padding the coarse copy adds
// past the right and bottom edges once repeated the last pixel: a line in
// the last row came out with four times its light.)
class FilterEdges : public ShaderPasses, public ::testing::WithParamInterface<FrameSize> {
protected:
    void SetUp() override {
        ShaderPasses::SetUp();
        setSize(GetParam().w, GetParam().h);
    }

    // Channel 1 blurred (or sharpened) at amount 1 and the radius knob.
    Picture filtered(const Pattern& picture, bool sharpen, float radiusKnob) {
        gui.resetAllParameterGroups();
        gui.ch1Adjust.values[sharpen ? 12 : 10] = 1.0f;
        gui.ch1Adjust.values[sharpen ? 13 : 11] = radiusKnob;
        auto t = texture(picture);
        return run(0, *t);
    }
};

// Lines 0, 3 and 9 pixels in from the left and the top edge (`mirrored`:
// from the right and the bottom one), light on dark.
Pattern edgeLines(int w, int h, bool mirrored, float dark, float light) {
    return [=](int x, int y) {
        const int fromX = mirrored ? w - 1 - x : x;
        const int fromY = mirrored ? h - 1 - y : y;
        const bool on = fromX == 0 || fromX == 3 || fromX == 9 || fromY == 0 || fromY == 3 || fromY == 9;
        const float v = on ? light : dark;
        return Colour{v, v, v};
    };
}

TEST_P(FilterEdges, OppositeEdgesAgree) {
    for (bool sharpen : {false, true}) {
        // Sharpen pushes both ways: lines on grey, so that neither end clips.
        const float dark = sharpen ? 0.3f : 0.0f;
        const float light = sharpen ? 0.6f : 1.0f;
        for (const Radius& r : kRadii) {
            SCOPED_TRACE(std::string(sharpen ? "sharpen, " : "blur, ") + r.what);
            const Picture nearOrigin = filtered(edgeLines(w, h, false, dark, light), sharpen, r.knob);
            const Picture farFromIt = filtered(edgeLines(w, h, true, dark, light), sharpen, r.knob);
            float worst = 0.0f;
            int worstX = 0;
            int worstY = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float d = std::fabs(nearOrigin.at(x, y).r - farFromIt.at(w - 1 - x, h - 1 - y).r);
                    if (d > worst) {
                        worst = d;
                        worstX = x;
                        worstY = y;
                    }
                }
            EXPECT_LE(255.0f * worst, 2.0f) << "steps apart at (" << worstX << ", " << worstY << ") and its mirror";
        }
    }
}

// The same lines blurred keep their light at either pair of edges: what a
// line spreads past the edge comes back into the frame, as a mirror would
// send it, and nothing is added.
TEST_P(FilterEdges, LinesAtTheEdgesKeepTheirLight) {
    for (bool mirrored : {false, true}) {
        const Pattern lines = edgeLines(w, h, mirrored, 0.0f, 1.0f);
        double source = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) source += lines(x, y).r;
        for (const Radius& r : kRadii) {
            SCOPED_TRACE(std::string(mirrored ? "right and bottom, " : "left and top, ") + r.what);
            const Picture p = filtered(lines, false, r.knob);
            double light = 0.0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) light += p.at(x, y).r;
            EXPECT_NEAR(light / source, 1.0, 0.03);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterEdges,
                         ::testing::Values(FrameSize{1920, 1080}, FrameSize{1280, 720}, FrameSize{1281, 721},
                                           FrameSize{641, 361}, FrameSize{65, 37}, FrameSize{64, 36}),
                         enginetest::frameSizeName);

// A feedback loop that blurs every frame, fed by a picture whose bright band
// lies along one edge: it settles at the light that feeds it whichever edge
// the band lies on (extra light at one edge came back on every trip).
class BlurredLoopAtTheEdges : public FilterEdges {};

TEST_P(BlurredLoopAtTheEdges, SettlesAtTheLightThatFeedsIt) {
    struct Band {
        const char* where;
        bool across;
        bool last;
    };
    for (const Band& band : {Band{"top", false, false}, Band{"bottom", false, true}, Band{"left", true, false},
                             Band{"right", true, true}}) {
        SCOPED_TRACE(std::string("band along the ") + band.where);
        const Pattern picture = [this, band](int x, int y) {
            const int from = band.across ? (band.last ? w - 1 - x : x) : (band.last ? h - 1 - y : y);
            const float v = from < 4 ? 0.8f : 0.2f;
            return Colour{v, v, v};
        };
        double fed = 0.0;
        const std::vector<unsigned char> px = bytes(picture, w, h);
        for (std::size_t i = 0; i < px.size(); i += 4) fed += px[i] / static_cast<double>(w * h);
        gui.resetAllParameterGroups();
        gui.fb1MixAndKey.values[0] = 0.45f;  // 0.9 feedback, 0.1 channels
        gui.fb1Filters.values[0] = 1.0f;     // blur amount 1
        gui.fb1Filters.values[1] = 1.0f;     // radius 10
        auto input = texture(picture);
        auto previous = texture(picture);
        Picture p;
        for (int i = 0; i < 60; ++i) {
            p = run(0, *input, nullptr, previous.get(), previous.get());
            previous = texture([&p](int x, int y) { return p.at(x, y); });
        }
        double mean = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mean += 255.0 * p.at(x, y).r / (w * h);
        EXPECT_NEAR(mean, fed, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlurredLoopAtTheEdges, ::testing::Values(FrameSize{65, 37}, FrameSize{64, 36}),
                         enginetest::frameSizeName);

// Pictures smaller than the coarse copy's texels: a wide blur tends to the
// picture's mean, not to one of its corners.
class TinyPictures : public FilterEdges {};

TEST_P(TinyPictures, AWideBlurTendsToTheMean) {
    const Pattern ramp = [this](int x, int y) {
        const float v = static_cast<float>(x + y * w) / static_cast<float>(std::max(w * h - 1, 1));
        return Colour{v, v, v};
    };
    double mean = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mean += ramp(x, y).r / (w * h);
    const Picture p = filtered(ramp, false, 1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_NEAR(p.at(x, y).r, mean, 0.05) << "at (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyPictures,
                         ::testing::Values(FrameSize{3, 3}, FrameSize{7, 5}, FrameSize{1, 1}, FrameSize{2, 9}),
                         enginetest::frameSizeName);

// ---- what the averages take ------------------------------------------------

// The bytes of the averages, and of every picture at the processing size,
// are counted in 64 bits and stop at the largest count: a size near the
// largest int neither wraps to a small count nor goes negative, so the room
// check can refuse it.
TEST(AverageBytes, AreCountedWithoutWrapping) {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
    using kit::gl::MipCopy;
    EXPECT_GT(MipCopy::bytesFor(most, 1), MipCopy::bytesFor(most / 2, 1));
    EXPECT_GT(MipCopy::bytesFor(1, most), MipCopy::bytesFor(1, most / 2));
    EXPECT_GT(MipCopy::bytesFor(most / 2, 1), std::uint64_t{most} * 2) << "level 0 alone is 2 bytes a pixel";
    EXPECT_EQ(MipCopy::bytesFor(most, most), all);
    EXPECT_EQ(ofApp::processingSizeBytes(most, most), all);
    const FrameSize sizes[] = {{1, 1}, {65, 37}, {1280, 720}, {most, 1}, {1, most}, {most / 2, 3}};
    for (const FrameSize& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const std::uint64_t pixels = std::uint64_t(s.w) * std::uint64_t(s.h);
        const std::uint64_t averages = MipCopy::bytesFor(s.w, s.h);
        EXPECT_GE(averages, pixels) << "every average holds more than a byte a pixel";
    }
}

// ---- what the renderer compiles ---------------------------------------------

// A filter's unit holds the average while the filter is on and a stand-in
// while it is at rest. The software renderer makes a program's machine code
// for the kind of texture on each unit, so the two must be of one kind at
// every spread, or turning a filter on, or turning its radius, compiles the
// pass program again (most of a second). At a size whose two averages are
// of different kinds (62 and 61: 31 and 16 texels across) the finer one
// serves every spread.
class AverageKinds : public FilterEdges {};

TEST_P(AverageKinds, TheStandInIsOfTheAveragesKindAtEverySpread) {
    auto picture = texture(testCard);
    const kit::gl::TextureKind standIn = kit::gl::textureKind(kit::gl::MipCopy::standIn(w, h).getTextureId());
    for (float spread : {0.0f, 0.5f, 1.0f, 1.7f, 2.0f, 2.6f, 3.0f}) {
        kit::gl::MipCopy copy;
        ASSERT_TRUE(copy.update(picture->getTextureId(), w, h, spread));
        const kit::gl::TextureKind average = kit::gl::textureKind(copy.average().getTextureId());
        EXPECT_TRUE(average == standIn) << "spread " << spread << ": average " << copy.average().getWidth() << " x "
                                        << copy.average().getHeight() << ", a power of two across "
                                        << average.powerOfTwoW << " / " << standIn.powerOfTwoW << ", down "
                                        << average.powerOfTwoH << " / " << standIn.powerOfTwoH;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AverageKinds,
                         ::testing::Values(FrameSize{64, 36}, FrameSize{65, 37}, FrameSize{64, 64}, FrameSize{62, 36},
                                           FrameSize{61, 35}, FrameSize{36, 62}, FrameSize{1, 1}, FrameSize{2, 9}),
                         enginetest::frameSizeName);

// Once a picture has been prepared for, a copy of a picture of the same kind
// at any size of either parity, at any spread, builds no program: they were
// built ahead, so the frame that turns a filter on compiles nothing.
TEST_F(ShaderPasses, AfterPreparingAPictureNoCopyAtAnySpreadBuildsAProgram) {
    auto prepared = texture(testCard);
    kit::gl::MipCopy::prepareFor(prepared->getTextureId(), w, h);
    const std::uint64_t built = kit::gl::programBuildsStarted();
    const FrameSize sizes[] = {{64, 36}, {65, 37}, {64, 37}, {65, 36}, {129, 72}};
    for (const FrameSize& s : sizes) {
        auto picture = texture(testCard, s.w, s.h);
        for (float spread : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.6f, 3.0f}) {
            kit::gl::MipCopy copy;
            ASSERT_TRUE(copy.update(picture->getTextureId(), s.w, s.h, spread));
        }
    }
    EXPECT_EQ(kit::gl::programBuildsStarted(), built);
}

// A filter at rest keeps its copy allocated, so a copy is asked for every
// frame: one that cannot be allocated says so once, not at every frame nor
// at every time allocations are tried again (as the engine has them about
// once a second). It is tried again then, and once it is cleared (as a new
// processing size clears it).
TEST_F(ShaderPasses, ACopyThatCannotBeAllocatedSaysSoOnce) {
    auto picture = texture(testCard);
    kit::gl::MipCopy copy;
    kit::ConsoleCapture console;
    kit::gl::failFramebufferAllocationForTesting(1, 1000);
    for (int round = 0; round < 3; ++round) {
        kit::gl::MipCopy::tryFailedAllocationsAgain();
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_FALSE(copy.reserve(w, h));
            EXPECT_FALSE(copy.update(picture->getTextureId(), w, h, 1.5f));
        }
    }
    EXPECT_EQ(console.count("cannot allocate"), 1) << console.text();

    kit::gl::failFramebufferAllocationForTesting(0);
    EXPECT_FALSE(copy.update(picture->getTextureId(), w, h, 1.5f)) << "not tried again at every frame";
    kit::gl::MipCopy::tryFailedAllocationsAgain();
    EXPECT_TRUE(copy.update(picture->getTextureId(), w, h, 1.5f)) << "tried again with allocations";
    EXPECT_EQ(console.count("cannot allocate"), 1) << console.text();

    copy.clear();
    kit::gl::failFramebufferAllocationForTesting(1);
    EXPECT_FALSE(copy.update(picture->getTextureId(), w, h, 1.5f));
    copy.clear();
    EXPECT_TRUE(copy.update(picture->getTextureId(), w, h, 1.5f)) << "tried again once cleared";
}

// Every coarse copy in a context draws with the same programs: a compile
// costs about 100 ms on the software renderer, and the engine keeps a copy
// for each of its seven filters, so the first frame that blurred once
// compiled 21 programs.
TEST_F(ShaderPasses, CoarseCopiesShareTheirPrograms) {
    auto picture = texture(testCard);
    kit::UniformRecorder recorder;
    kit::gl::MipCopy copies[3];
    for (kit::gl::MipCopy& copy : copies)
        ASSERT_TRUE(copy.update(picture->getTextureId(), w, h, 1.5f));
    std::set<unsigned> programs;
    for (const kit::UniformRecorder::Call& call : recorder.calls()) programs.insert(call.program);
    EXPECT_EQ(programs.size(), 3u) << "the first level's, the further levels' and the blend's";
}


// ---- what a copy leaves bound -----------------------------------------------

// What a caller has bound that a coarse copy's work must leave as it was.
struct BoundState {
    GLint activeUnit = 0;
    GLint unit0 = 0;
    GLint unit1 = 0;
    GLint unit3 = 0;
    GLfloat clearColour[4] = {};
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {};
    GLint program = 0;
    GLboolean scissor = GL_FALSE;
    bool operator==(const BoundState& o) const {
        return activeUnit == o.activeUnit && unit0 == o.unit0 && unit1 == o.unit1 && unit3 == o.unit3 &&
               std::equal(std::begin(clearColour), std::end(clearColour), std::begin(o.clearColour)) &&
               drawFramebuffer == o.drawFramebuffer && readFramebuffer == o.readFramebuffer &&
               std::equal(std::begin(viewport), std::end(viewport), std::begin(o.viewport)) && program == o.program &&
               scissor == o.scissor;
    }
};

BoundState boundState() {
    BoundState s;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
    for (auto [unit, bound] : {std::pair{0, &s.unit0}, std::pair{1, &s.unit1}, std::pair{3, &s.unit3}}) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, bound);
    }
    glActiveTexture(static_cast<GLenum>(s.activeUnit));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    return s;
}

std::ostream& operator<<(std::ostream& os, const BoundState& s) {
    os << "unit " << s.activeUnit - GL_TEXTURE0 << " active, " << s.unit0 << " on unit 0, " << s.unit1
       << " on unit 1, " << s.unit3 << " on unit 3, clear colour (" << s.clearColour[0] << ", " << s.clearColour[1]
       << ", " << s.clearColour[2] << ", " << s.clearColour[3] << "), framebuffers " << s.drawFramebuffer
       << " (draw) / " << s.readFramebuffer << " (read), viewport (" << s.viewport[0] << ", " << s.viewport[1] << ", "
       << s.viewport[2] << ", " << s.viewport[3] << "), program " << s.program << ", scissor test "
       << (s.scissor ? "on" : "off");
    return os;
}

// A GL context of the test's own, where every kind of picture and of
// stand-in is new to the coarse copies, whatever ran before in the process.
class CoarseCopyInItsOwnContext : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL();
        own_ = testsupport::makeHiddenGlWindow(64, 64);
        ASSERT_NE(own_, nullptr);
    }
    void TearDown() override {
        kit::gl::failFramebufferAllocationForTesting(0);
        if (own_ == nullptr) return;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        own_.reset();
        enginetest::glWindow();
    }

private:
    std::shared_ptr<ofAppBaseWindow> own_;
};

// The engine binds its textures on their units once and draws with them
// after a filter's copy has been made, prepared for or stood in for; so
// every call of a coarse copy puts back what it changes, the first call of
// a kind (which builds, allocates and clears) as much as the steady one.
// Each row runs with unit 3 active, textures of the caller's on units 0, 1
// and 3, a grey clear colour, framebuffers of the caller's bound apart for
// drawing and for reading, a viewport of its own, the scissor test on and a
// program in use.
TEST_F(CoarseCopyInItsOwnContext, EveryCallPutsBackWhatTheCallerHadBound) {
    {
        constexpr int w = 65;
        constexpr int h = 37;
        ofTexture picture;
        picture.allocate(w, h, GL_RGBA);
        ofTexture onUnit0;
        ofTexture onUnit1;
        ofTexture onUnit3;
        onUnit0.allocate(4, 4, GL_RGBA);
        onUnit1.allocate(4, 4, GL_RGBA);
        onUnit3.allocate(4, 4, GL_RGBA);
        ofFbo target;
        target.allocate(16, 16);
        ofFbo readFrom;
        readFrom.allocate(8, 8);
        ofShader program;
        ASSERT_TRUE(program.setupShaderFromSource(enginetest::kProbeVert,
                                                  "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n",
                                                  "caller's program"));
        kit::gl::MipCopy copy;
        kit::gl::MipCopy another;
        struct Call {
            const char* what;
            std::function<void()> run;
        };
        const Call calls[] = {
            {"prepareFor a new kind", [&] { kit::gl::MipCopy::prepareFor(picture.getTextureId(), w, h); }},
            {"standIn of a new kind", [&] { kit::gl::MipCopy::standIn(w, h); }},
            {"reserve that allocates", [&] { EXPECT_TRUE(copy.reserve(w, h)); }},
            {"update of a reserved copy", [&] { EXPECT_TRUE(copy.update(picture.getTextureId(), w, h, 1.5f)); }},
            {"update that allocates", [&] { EXPECT_TRUE(another.update(picture.getTextureId(), w, h, 2.6f)); }},
        };
        for (const Call& call : calls) {
            SCOPED_TRACE(call.what);
            target.begin();
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom.getId());
            glViewport(1, 2, 11, 13);
            glEnable(GL_SCISSOR_TEST);
            program.begin();
            for (auto [unit, texture] : {std::pair{0, &onUnit0}, std::pair{1, &onUnit1}, std::pair{3, &onUnit3}}) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                glBindTexture(GL_TEXTURE_2D, texture->getTextureId());
            }
            glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
            const BoundState before = boundState();
            call.run();
            EXPECT_EQ(boundState(), before);
            program.end();
            glDisable(GL_SCISSOR_TEST);
            target.end();
            glActiveTexture(GL_TEXTURE0);
        }
    }
}

// A kind of picture whose small copy cannot be allocated is not counted as
// prepared for: it says so once however often it is asked for, and tried
// again as often as allocations are, and once allocations are tried again
// (as a new processing size has them) and succeed it is prepared for, so a
// copy of it compiles nothing. A picture narrower than the copy's margin
// has a first level of its own, built only for it.
TEST_F(CoarseCopyInItsOwnContext, APrepareThatCannotAllocateSaysSoOnceAndIsTriedAgainLater) {
    constexpr int w = 5;
    constexpr int h = 7;
    ofTexture picture;
    picture.allocate(w, h, GL_RGBA);
    kit::ConsoleCapture console;
    kit::gl::failFramebufferAllocationForTesting(1, 1000);
    for (int round = 0; round < 3; ++round) {
        kit::gl::MipCopy::tryFailedAllocationsAgain();
        for (int frame = 0; frame < 5; ++frame) kit::gl::MipCopy::prepareFor(picture.getTextureId(), w, h);
    }
    EXPECT_EQ(console.count("cannot allocate"), 1) << console.text();

    kit::gl::failFramebufferAllocationForTesting(0);
    const std::uint64_t before = kit::gl::programBuildsStarted();
    kit::gl::MipCopy::prepareFor(picture.getTextureId(), w, h);
    EXPECT_EQ(kit::gl::programBuildsStarted(), before) << "not tried again at every frame";
    kit::gl::MipCopy::tryFailedAllocationsAgain();
    kit::gl::MipCopy::prepareFor(picture.getTextureId(), w, h);
    EXPECT_GT(kit::gl::programBuildsStarted(), before) << "its first level, built and drawn";
    const std::uint64_t prepared = kit::gl::programBuildsStarted();
    kit::gl::MipCopy copy;
    for (float spread : {0.0f, 1.5f, 3.0f}) ASSERT_TRUE(copy.update(picture.getTextureId(), w, h, spread));
    EXPECT_EQ(kit::gl::programBuildsStarted(), prepared);
}

// A stand-in is asked for at every frame: one that cannot be allocated says
// so once, however often allocations are tried again, and is left
// unallocated (its unit reads black, as the stand-in would) until
// allocations are tried again and succeed.
TEST_F(CoarseCopyInItsOwnContext, AStandInThatCannotAllocateSaysSoOnce) {
    kit::ConsoleCapture console;
    kit::gl::failFramebufferAllocationForTesting(1, 1000);
    for (int round = 0; round < 3; ++round) {
        kit::gl::MipCopy::tryFailedAllocationsAgain();
        for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(kit::gl::MipCopy::standIn(64, 36).isAllocated());
    }
    EXPECT_EQ(console.count("cannot allocate"), 1) << console.text();

    kit::gl::failFramebufferAllocationForTesting(0);
    EXPECT_FALSE(kit::gl::MipCopy::standIn(64, 36).isAllocated()) << "not tried again at every frame";
    kit::gl::MipCopy::tryFailedAllocationsAgain();
    const ofTexture& standIn = kit::gl::MipCopy::standIn(64, 36);
    ASSERT_TRUE(standIn.isAllocated());
    EXPECT_TRUE(kit::gl::textureKind(standIn.getTextureId()) == [] {
        kit::gl::MipCopy copy;
        ofTexture picture;
        picture.allocate(64, 36, GL_RGBA);
        EXPECT_TRUE(copy.update(picture.getTextureId(), 64, 36, 1.5f));
        return kit::gl::textureKind(copy.average().getTextureId());
    }()) << "of the average's kind";
    EXPECT_EQ(console.count("cannot allocate"), 1) << console.text();
}

}  // namespace
