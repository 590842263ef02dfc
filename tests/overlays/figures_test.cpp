// The four figures step by step, recorded through the kit's draw recorder in a
// window of known size, against values worked out by hand from their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/GuiApp.h"
#include "engine/overlays/Overlays.h"
#include "kit/core/app.h"
#include "kit/core/random.h"
#include "kit/gl/Draw.h"

namespace {

using Kind = kit::DrawEvent::Kind;
constexpr double kPi = 3.14159265358979323846;

// A recording output window of the given size, current for the figures, and
// a clean drawing state.
class FigureTest : public ::testing::Test {
protected:
    void useWindow(int w, int h) {
        window_ = std::make_unique<kit::RecordingWindow>(w, h);
        kit::setCurrentWindow(window_.get());
    }
    void SetUp() override {
        useWindow(640, 480);
        kit::resetDrawState();
        kit::seedRandom(1);
    }
    void TearDown() override {
        kit::setCurrentWindow(nullptr);
        kit::clearRandomScript();
        kit::resetDrawState();
    }

    std::unique_ptr<kit::RecordingWindow> window_;
};

std::vector<Kind> kinds(const kit::DrawRecorder& rec) {
    std::vector<Kind> out;
    for (const auto& e : rec.events()) out.push_back(e.kind);
    return out;
}

void expectColor(const ofColor& c, int r, int g, int b, int a = 255) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

void expectVec(const glm::vec3& v, double x, double y, double z, double tol = 1e-3) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// ---- dancing line ----------------------------------------------------------

TEST_F(FigureTest, DancingLineAfterKStepsAt640x480) {
    for (int k : {1, 2, 50, 400}) {
        Overlays o;
        for (int i = 0; i < k - 1; ++i) o.drawDancingLine();
        kit::DrawRecorder rec;
        o.drawDancingLine();

        // Accumulated the way the figure does: each sum in double, kept as float.
        float z = 0, y = 0, x = 0;
        for (int i = 0; i < k; ++i) {
            z = static_cast<float>(z + 0.01);
            y = static_cast<float>(y + 0.013);
            x = static_cast<float>(x + 0.0079);
        }
        SCOPED_TRACE(k);
        EXPECT_EQ(o.lineAngleZ, z);
        EXPECT_EQ(o.lineAngleY, y);
        EXPECT_EQ(o.lineAngleX, x);

        ASSERT_EQ(kinds(rec), (std::vector<Kind>{Kind::PushMatrix, Kind::Translate, Kind::Rotate, Kind::Rotate,
                                                 Kind::Rotate, Kind::Color, Kind::Line, Kind::PopMatrix}));
        const auto& ev = rec.events();
        // Both offsets follow the height: 0.125 x 480 = 60 pixels at most.
        expectVec(ev[1].a, 60.0 * std::cos(z), 60.0 * std::cos(x), 0.0);
        EXPECT_EQ(ev[2].axis, 'z');
        EXPECT_FLOAT_EQ(ev[2].radians, z);
        EXPECT_EQ(ev[3].axis, 'x');
        EXPECT_FLOAT_EQ(ev[3].radians, x);
        EXPECT_EQ(ev[4].axis, 'y');
        EXPECT_FLOAT_EQ(ev[4].radians, y);
        expectColor(ev[5].color, int(63 * std::sin(x) + 180), int(127 * std::sin(z) + 127),
                    int(63 * std::sin(y) + 180));
        expectVec(ev[6].a, 40, 30, 0, 0);
        expectVec(ev[6].b, -40, -30, 0, 0);
    }
}

TEST_F(FigureTest, DancingLineEndsUseRealQuotientsOfTheWindowSize) {
    useWindow(1000, 250);
    Overlays o;
    kit::DrawRecorder rec;
    o.drawDancingLine();
    const auto lines = rec.lines();
    ASSERT_EQ(lines.size(), 1u);
    expectVec(lines[0].a, 62.5, 15.625, 0, 0);
    expectVec(lines[0].b, -62.5, -15.625, 0, 0);
}

// The fiftieth step at 640 x 480, worked by hand:
//   angles z = 50 x 0.01 = 0.5, y = 50 x 0.013 = 0.65, x = 50 x 0.0079 = 0.395
//   translate (0.125 x 480 x cos 0.5, 0.125 x 480 x cos 0.395)
//           = (60 x 0.877583, 60 x 0.922997) = (52.6550, 55.3798)
//   colour (trunc(63 x sin 0.395 + 180), trunc(127 x sin 0.5 + 127), trunc(63 x sin 0.65 + 180))
//        = (trunc(63 x 0.384808 + 180), trunc(127 x 0.479426 + 127), trunc(63 x 0.605186 + 180))
//        = (trunc(204.243), trunc(187.887), trunc(218.127)) = (204, 187, 218)
//   ends (640/16, 480/16) = (40, 30) and (-40, -30)
TEST_F(FigureTest, DancingLineFiftiethStepWorkedByHand) {
    Overlays o;
    for (int i = 0; i < 49; ++i) o.drawDancingLine();
    kit::DrawRecorder rec;
    o.drawDancingLine();
    EXPECT_NEAR(o.lineAngleZ, 0.5, 1e-6);
    EXPECT_NEAR(o.lineAngleY, 0.65, 1e-6);
    EXPECT_NEAR(o.lineAngleX, 0.395, 1e-6);
    const auto& ev = rec.events();
    ASSERT_EQ(ev.size(), 8u);
    expectVec(ev[1].a, 52.6550, 55.3798, 0, 1e-3);
    EXPECT_NEAR(ev[2].radians, 0.5, 1e-6);    // about z
    EXPECT_NEAR(ev[3].radians, 0.395, 1e-6);  // about x
    EXPECT_NEAR(ev[4].radians, 0.65, 1e-6);   // about y
    expectColor(ev[5].color, 204, 187, 218);
    expectVec(ev[6].a, 40, 30, 0, 0);
    expectVec(ev[6].b, -40, -30, 0, 0);
}

// ---- hypercube ---------------------------------------------------------------

TEST_F(FigureTest, HypercubeDrawsThreeTurnedRepetitionsInOutlineThenFills) {
    Overlays o;
    kit::DrawRecorder rec;
    o.drawHypercube(1.0f, 0.01f, 0.01f);

    // Per repetition: colour, outline, four rotations, 32 lines; then fill.
    std::vector<Kind> expected;
    for (int r = 0; r < 3; ++r) {
        expected.push_back(Kind::Color);
        expected.push_back(Kind::Fill);
        for (int i = 0; i < 4; ++i) expected.push_back(Kind::Rotate);
        for (int i = 0; i < 32; ++i) expected.push_back(Kind::Line);
    }
    expected.push_back(Kind::Fill);
    ASSERT_EQ(kinds(rec), expected);

    const auto lines = rec.lines();
    ASSERT_EQ(lines.size(), 96u);
    for (const auto& l : lines) EXPECT_FALSE(l.fill);
    EXPECT_TRUE(ofGetFill());
    const auto fills = rec.of(Kind::Fill);
    EXPECT_FALSE(fills.front().fill);
    EXPECT_TRUE(fills.back().fill);

    // The rotations are not undone: the frame of the third repetition holds
    // all twelve turns.
    const auto rot = rec.of(Kind::Rotate);
    ASSERT_EQ(rot.size(), 12u);
    float theta = 0, phi = 0;
    for (int r = 0; r < 3; ++r) {
        theta = static_cast<float>(theta + 0.1 * double(0.01f));
        phi = static_cast<float>(phi + 0.1 * double(0.01f));
        SCOPED_TRACE(r);
        EXPECT_EQ(rot[4 * r + 0].axis, 'y');
        EXPECT_FLOAT_EQ(rot[4 * r + 0].radians, float(-kPi / 2));
        EXPECT_EQ(rot[4 * r + 1].axis, 'z');
        EXPECT_FLOAT_EQ(rot[4 * r + 1].radians, phi);
        EXPECT_EQ(rot[4 * r + 2].axis, 'x');
        EXPECT_FLOAT_EQ(rot[4 * r + 2].radians, theta / 3);
        EXPECT_EQ(rot[4 * r + 3].axis, 'x');
        EXPECT_FLOAT_EQ(rot[4 * r + 3].radians, theta / 5);
    }
    EXPECT_NE(lines[0].modelView, lines[32].modelView);
    EXPECT_NE(lines[32].modelView, lines[64].modelView);
    EXPECT_EQ(lines[64].modelView, lines[95].modelView);
    // With the default rates both angles grow by 0.003 per call.
    EXPECT_NEAR(o.hypercubeTheta, 0.003, 1e-7);
    EXPECT_NEAR(o.hypercubePhi, 0.003, 1e-7);
    EXPECT_NEAR(o.hypercubeHue, 0.03, 1e-7);
}

TEST_F(FigureTest, HypercubeVerticesAndLineOrder) {
    Overlays o;
    o.hypercubeTheta = 0.5f - 0.002f;  // first repetition lands on theta 0.5
    o.hypercubePhi = 0.25f - 0.001f;
    o.hypercubeHue = 2.0f - 0.01f;
    kit::DrawRecorder rec;
    o.drawHypercube(2.0f, 0.02f, 0.01f);

    const double theta = 0.5, phi = 0.25, s = 640 * 0.03125 * 2.0;  // s = 40
    const double c = (std::cos(theta) - std::sin(theta)) * s;
    const double f = (std::sin(theta) + std::cos(theta)) * s;
    const double A[4] = {c, f, -c, -f}, B[4] = {f, -c, -f, c};
    glm::dvec3 P[8], Q[8];
    for (int i = 0; i < 8; ++i) {
        const double k = 1 - 0.5 * std::cos(phi + i * kPi / 4);
        P[i] = {k * A[i % 4], k * B[i % 4], k * s};
        Q[i] = {P[i].x, P[i].y, -P[i].z};
    }
    std::vector<std::pair<glm::dvec3, glm::dvec3>> expected;
    for (int i = 0; i < 8; ++i) expected.push_back({P[i], P[(i + 1) % 8]});
    for (int i = 0; i < 8; ++i) expected.push_back({Q[i], Q[(i + 1) % 8]});
    for (int i = 0; i < 8; ++i) expected.push_back({P[i], Q[i]});
    for (int i = 0; i < 4; ++i) expected.push_back({Q[i], Q[i + 4]});
    for (int i = 0; i < 4; ++i) expected.push_back({P[i], P[i + 4]});

    const auto lines = rec.lines();
    ASSERT_EQ(lines.size(), 96u);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        expectVec(lines[i].a, expected[i].first.x, expected[i].first.y, expected[i].first.z, 1e-3);
        expectVec(lines[i].b, expected[i].second.x, expected[i].second.y, expected[i].second.z, 1e-3);
    }
    const double h = 2.0;
    expectColor(rec.colors()[0].color, int(127 * std::sin(h) + 127), int(192 * std::fabs(std::cos(0.2 * h))),
                int(127 * std::cos(h / 3) + 127));
}

// The first call at 640 wide with the default settings, worked by hand.
// Each repetition adds 0.1 x 0.01 = 0.001 to theta and phi; s = 640 x 0.03125 x 1 = 20.
//   repetition 1: theta = phi = 0.001
//     c = (cos 0.001 - sin 0.001) x 20 = (0.9999995 - 0.0010000) x 20 = 19.97999
//     f = (sin 0.001 + cos 0.001) x 20 = 20.01999
//     k0 = 1 - 0.5 cos 0.001 = 0.5000002; k1 = 1 - 0.5 cos(0.001 + pi/4) = 1 - 0.5 x 0.706400 = 0.646800
//     k4 = 1 - 0.5 cos(0.001 + pi) = 1.4999998; k5 = 1 - 0.5 cos(0.001 + 5pi/4) = 1 + 0.5 x 0.706400 = 1.353200
//     P0 = k0 (c, f, s) = (9.99000, 10.01000, 10.00000)
//     P1 = k1 (f, -c, s) = (12.94894, -12.92306, 12.93601)
//     P4 = k4 (c, f, s) = (29.96998, 30.02998, 30.00000)
//     P5 = k5 (f, -c, s) = (27.09104, -27.03692, 27.06399)
//     hue 0.01: colour (trunc(127 sin 0.01 + 127), trunc(192 |cos 0.002|), trunc(127 cos(0.01/3) + 127))
//             = (trunc(128.270), trunc(191.9996), trunc(253.9993)) = (128, 191, 253)
//   repetition 3: theta = phi = 0.003
//     c = (cos 0.003 - sin 0.003) x 20 = 19.93991, f = 20.05991, k0 = 1 - 0.5 cos 0.003 = 0.5000022
//     P0 = (9.97000, 10.03000, 10.00004)
//     hue 0.03: colour (trunc(127 x 0.0299955 + 127), trunc(192 |cos 0.006|), trunc(127 cos 0.01 + 127))
//             = (trunc(130.809), trunc(191.9965), trunc(253.9937)) = (130, 191, 253)
TEST_F(FigureTest, HypercubeFirstCallWorkedByHand) {
    Overlays o;
    kit::DrawRecorder rec;
    o.drawHypercube(1.0f, 0.01f, 0.01f);
    const auto lines = rec.lines();
    ASSERT_EQ(lines.size(), 96u);
    // Repetition 1: P0 P1 first, P3 P4 fourth, then Q0 Q1, P0 Q0, Q0 Q4 and P0 P4.
    expectVec(lines[0].a, 9.99000, 10.01000, 10.00000, 1e-4);
    expectVec(lines[0].b, 12.94894, -12.92306, 12.93601, 1e-4);
    expectVec(lines[3].b, 29.96998, 30.02998, 30.00000, 1e-4);
    expectVec(lines[4].a, 29.96998, 30.02998, 30.00000, 1e-4);
    expectVec(lines[4].b, 27.09104, -27.03692, 27.06399, 1e-4);
    expectVec(lines[8].a, 9.99000, 10.01000, -10.00000, 1e-4);
    expectVec(lines[8].b, 12.94894, -12.92306, -12.93601, 1e-4);
    expectVec(lines[16].a, 9.99000, 10.01000, 10.00000, 1e-4);
    expectVec(lines[16].b, 9.99000, 10.01000, -10.00000, 1e-4);
    expectVec(lines[24].a, 9.99000, 10.01000, -10.00000, 1e-4);
    expectVec(lines[24].b, 29.96998, 30.02998, -30.00000, 1e-4);
    expectVec(lines[28].a, 9.99000, 10.01000, 10.00000, 1e-4);
    expectVec(lines[28].b, 29.96998, 30.02998, 30.00000, 1e-4);
    // Repetition 3.
    expectVec(lines[64].a, 9.97000, 10.03000, 10.00004, 1e-4);

    const auto colors = rec.colors();
    ASSERT_EQ(colors.size(), 3u);
    expectColor(colors[0].color, 128, 191, 253);
    expectColor(colors[2].color, 130, 191, 253);
    const auto rot = rec.of(Kind::Rotate);
    ASSERT_EQ(rot.size(), 12u);
    EXPECT_NEAR(rot[1].radians, 0.001, 1e-7);          // phi about z
    EXPECT_NEAR(rot[2].radians, 0.001 / 3, 1e-7);      // theta / 3 about x
    EXPECT_NEAR(rot[3].radians, 0.001 / 5, 1e-7);      // theta / 5 about x
    EXPECT_NEAR(rot[9].radians, 0.003, 1e-7);
    EXPECT_NEAR(rot[10].radians, 0.001, 1e-7);         // 0.003 / 3
    EXPECT_NEAR(rot[11].radians, 0.0006, 1e-7);        // 0.003 / 5
    EXPECT_NEAR(o.hypercubeHue, 0.03, 1e-7);
}

// ---- septagram ---------------------------------------------------------------

TEST_F(FigureTest, StarPathsFollowTheHeptagonAtAQuarterOfTheHeight) {
    Overlays o;
    o.buildStarPaths(480.0f);
    const int orderA[8] = {0, 3, 6, 2, 5, 1, 4, 0};
    const int orderB[7] = {0, 2, 4, 6, 1, 3, 5};
    for (int j = 0; j < 8; ++j) {
        const double t = orderA[j] * 2 * kPi / 7;
        EXPECT_NEAR(o.starPathA[j].x, 120 * std::cos(t), 1e-4) << j;
        EXPECT_NEAR(o.starPathA[j].y, 120 * std::sin(t), 1e-4) << j;
    }
    for (int j = 0; j < 7; ++j) {
        const double t = orderB[j] * 2 * kPi / 7;
        EXPECT_NEAR(o.starPathB[j].x, 120 * std::cos(t), 1e-4) << j;
        EXPECT_NEAR(o.starPathB[j].y, 120 * std::sin(t), 1e-4) << j;
    }
    EXPECT_EQ(o.dotAPosition, o.starPathA[0]);
    EXPECT_EQ(o.dotBPosition, o.starPathB[0]);
}

TEST_F(FigureTest, SeptagramDotsAndColoursOfOneStep) {
    Overlays o;
    o.buildStarPaths(480.0f);
    kit::DrawRecorder rec;
    o.drawSeptagram();

    const double p0 = float(0.021257), p1 = float(0.083713), p2 = float(0.00612374);
    const double p3 = float(0.000125 * (p0 * std::sin(0.00001 * p1) - p1 * std::sin(0.00001 * p0)));
    EXPECT_FLOAT_EQ(o.septagramPhase[3], float(p3));

    // Diameters W/64 and W/64 - 2 at 640 wide: 10 and 8.
    const auto dots = rec.ellipses();
    ASSERT_EQ(dots.size(), 4u);
    const float sizes[4] = {10, 8, 10, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dots[i].width, sizes[i]);
        EXPECT_EQ(dots[i].height, sizes[i]);
    }
    // Progress 0 at the start: the dots have not moved, and each sits on its
    // first target, so both move on to the next point at once.
    EXPECT_EQ(dots[0].a, glm::vec3(o.starPathA[0], 0));
    EXPECT_EQ(dots[2].a, glm::vec3(o.starPathB[0], 0));
    EXPECT_EQ(o.dotATarget, 1);
    EXPECT_EQ(o.dotBTarget, 1);
    EXPECT_EQ(o.dotAProgress, 0.0f);

    const double a = 63 * std::sin(p3 + p0) + 127 + 63 * std::cos(p1 - p3);
    const double satA = 63 * std::cos(p2) + 190;
    const double b = 63 * std::sin(p3 + p1) + 127 - 63 * std::cos(p0 - p3);
    const double satB = 63 * std::cos(p2 - p0) + 190;
    const auto colors = rec.colors();
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[0].color, ofColor::fromHsb(float(a), float(satA), 255));
    EXPECT_EQ(colors[1].color, ofColor::fromHsb(float(255 - a), float(satA), 200));
    EXPECT_EQ(colors[2].color, ofColor::fromHsb(float(b), float(satB), 255));
    EXPECT_EQ(colors[3].color, ofColor::fromHsb(float(255 - b), float(satB), 200));
}

// Both dots on their way from point 0, worked by hand at 640 x 480:
//   r = 0.25 x 480 = 120. Dot A aims at heptagon point 3 next:
//     120 x (cos 6pi/7, sin 6pi/7) = 120 x (-0.900969, 0.433884) = (-108.1163, 52.0660);
//   dot B at point 2: 120 x (cos 4pi/7, sin 4pi/7) = 120 x (-0.222521, 0.974928) = (-26.7025, 116.9913).
//   Call 1: progress 0, both sit on their first target (120, 0): no progress, next target.
//   Call 2: a lerp by 0 keeps them at (120, 0), now away from the target:
//     progress A 0.002, progress B 0.00125.
//   Call 3: A = (120 + 0.002 x (-108.1163 - 120), 0 + 0.002 x 52.0660) = (119.5438, 0.1041)
//           B = (120 + 0.00125 x (-26.7025 - 120), 0 + 0.00125 x 116.9913) = (119.8166, 0.1462)
//     progress A 0.004, B 0.0025.
//   Call 4: A = (119.5438 + 0.004 x (-108.1163 - 119.5438), 0.1041 + 0.004 x (52.0660 - 0.1041))
//             = (119.5438 - 0.9106, 0.1041 + 0.2078) = (118.6331, 0.3120)
//           B = (119.8166 + 0.0025 x (-26.7025 - 119.8166), 0.1462 + 0.0025 x (116.9913 - 0.1462))
//             = (119.8166 - 0.3663, 0.1462 + 0.2921) = (119.4503, 0.4384)
//     progress A 0.006, B 0.00375.
// Colours of call 3: p0 = 3 x 0.021257 = 0.063771, p1 = 3 x 0.083713 = 0.251139,
// p2 = 3 x 0.00612374 = 0.01837122, p3 = 0.000125 x (p0 sin(1e-5 p1) - p1 sin(1e-5 p0)) ~ -2e-23 (nil).
//   hue a = 63 sin 0.063771 + 127 + 63 cos 0.251139 = 63 x 0.063728 + 127 + 63 x 0.968630 = 192.0385
//   saturation A = 63 cos 0.01837122 + 190 = 63 x 0.999831 + 190 = 252.9894
//   hue b = 63 sin 0.251139 + 127 - 63 cos 0.063771 = 63 x 0.248507 + 127 - 63 x 0.997967 = 79.7840
//   saturation B = 63 cos(0.01837122 - 0.063771) + 190 = 63 x 0.998970 + 190 = 252.9351
TEST_F(FigureTest, SeptagramDotsMoveAtTheirOwnSpeeds) {
    Overlays o;
    o.buildStarPaths(480.0f);
    kit::DrawRecorder rec;
    for (int call = 0; call < 4; ++call) o.drawSeptagram();

    EXPECT_NEAR(o.septagramPhase[0], 0.085028, 1e-6);  // 4 x 0.021257
    EXPECT_NEAR(o.septagramPhase[1], 0.334852, 1e-6);  // 4 x 0.083713
    EXPECT_NEAR(o.septagramPhase[2], 0.02449496, 1e-7);  // 4 x 0.00612374
    EXPECT_NEAR(o.septagramPhase[3], 0.0, 1e-20);

    // Four circles per call: A, A's inner one, B, B's inner one.
    const auto dots = rec.ellipses();
    ASSERT_EQ(dots.size(), 16u);
    struct Centre {
        int circle;
        double x, y;
    };
    for (const Centre& c : {Centre{8, 119.5438, 0.1041}, Centre{9, 119.5438, 0.1041}, Centre{10, 119.8166, 0.1462},
                            Centre{11, 119.8166, 0.1462}, Centre{12, 118.6331, 0.3120}, Centre{14, 119.4503, 0.4384}}) {
        SCOPED_TRACE(c.circle);
        EXPECT_NEAR(dots[c.circle].a.x, c.x, 2e-4);
        EXPECT_NEAR(dots[c.circle].a.y, c.y, 2e-4);
    }
    EXPECT_EQ(o.dotATarget, 1);
    EXPECT_EQ(o.dotBTarget, 1);
    EXPECT_NEAR(o.dotAProgress, 0.006, 1e-7);
    EXPECT_NEAR(o.dotBProgress, 0.00375, 1e-7);
    expectVec(glm::vec3(o.dotAPosition, 0), 118.6331, 0.3120, 0, 2e-4);
    expectVec(glm::vec3(o.dotBPosition, 0), 119.4503, 0.4384, 0, 2e-4);

    // The kit's HSB conversion may round differently from a hand-made one
    // by one step.
    const auto colors = rec.colors();
    ASSERT_EQ(colors.size(), 16u);
    const auto near = [](const ofColor& got, const ofColor& want) {
        EXPECT_NEAR(got.r, want.r, 1);
        EXPECT_NEAR(got.g, want.g, 1);
        EXPECT_NEAR(got.b, want.b, 1);
        EXPECT_EQ(got.a, 255);
    };
    near(colors[8].color, ofColor::fromHsb(192.0385f, 252.9894f, 255));
    near(colors[9].color, ofColor::fromHsb(255 - 192.0385f, 252.9894f, 200));
    near(colors[10].color, ofColor::fromHsb(79.7840f, 252.9351f, 255));
    near(colors[11].color, ofColor::fromHsb(255 - 79.7840f, 252.9351f, 200));
}

TEST_F(FigureTest, SeptagramDotsVisitTheirStarsInOrder) {
    Overlays o;
    o.buildStarPaths(480.0f);
    std::vector<int> visitsA{o.dotATarget}, visitsB{o.dotBTarget};
    {
        kit::DrawRecorder rec;  // keeps the calls off GL
        for (int i = 0; i < 20000 && (visitsA.size() < 12 || visitsB.size() < 12); ++i) {
            const int a = o.dotATarget, b = o.dotBTarget;
            const glm::vec2 goalA = o.starPathA[a];
            const float progressBefore = o.dotAProgress;
            const float progressBeforeB = o.dotBProgress;
            o.drawSeptagram();
            if (o.dotATarget != a) {
                // Arrival: within 0.125 of the point it aimed at, progress reset.
                EXPECT_LT(glm::distance(o.dotAPosition, goalA), 0.125f);
                EXPECT_EQ(o.dotAProgress, 0.0f);
                if (visitsA.size() < 12) visitsA.push_back(o.dotATarget);
            } else {
                EXPECT_NEAR(o.dotAProgress, progressBefore + 0.002f, 1e-6);
            }
            if (o.dotBTarget != b) {
                if (visitsB.size() < 12) visitsB.push_back(o.dotBTarget);
            } else {
                EXPECT_NEAR(o.dotBProgress, progressBeforeB + 0.00125f, 1e-6);
            }
        }
    }
    // Path indices: A's index 7 is heptagon point 0 again, after which it aims
    // at index 0 (the same point) for one call and goes on to index 1 (point 3).
    EXPECT_EQ(visitsA, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_EQ(visitsB, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4}));
}

TEST_F(FigureTest, SeptagramDotLandsBeforeItsProgressReachesOne) {
    Overlays o;
    o.buildStarPaths(480.0f);
    kit::DrawRecorder rec;
    o.drawSeptagram();  // leaves point 0, aims at path index 1
    int calls = 0;
    while (o.dotATarget == 1 && calls < 1000) {
        o.drawSeptagram();
        ++calls;
    }
    EXPECT_EQ(o.dotATarget, 2);
    EXPECT_LE(calls, 501);  // progress 0.002 per call reaches 1 after 500
    EXPECT_LT(glm::distance(o.dotAPosition, o.starPathA[1]), 0.125f);
}

// ---- lissajous ball ----------------------------------------------------------

TEST_F(FigureTest, LissajousBallGrowsAlongItsPath) {
    Overlays o;
    kit::DrawRecorder rec;
    o.drawLissajousBall();
    o.drawLissajousBall();

    // Two steps: a0 = 1.5, t0 = 0.14, t1 = 0.16, t2 = -0.1.
    EXPECT_FLOAT_EQ(o.ballAmplitude[0], 1.5f);
    EXPECT_FLOAT_EQ(o.ballAmplitude[1], 1.1f);
    EXPECT_FLOAT_EQ(o.ballAmplitude[2], 1.3f);
    const double t0 = 0.14f, t1 = 0.16f, t2 = -0.1f;
    EXPECT_FLOAT_EQ(o.ballPhase[0], 0.14f);  // 2 x 0.07
    EXPECT_FLOAT_EQ(o.ballPhase[1], 0.16f);  // 2 x 0.08
    EXPECT_FLOAT_EQ(o.ballPhase[2], -0.1f);  // 2 x -0.05: the third phase runs backwards
    const double a0 = 1.5, a1 = 1.1f, a2 = 1.3f;
    const double x = (std::sin(t0 - 0.001 * std::sin(0.01 * t1)) + std::cos(t2)) * a0 * 0.5;
    const double y = std::cos(t0 - 0.001 * std::cos(0.01 * t2) + std::sin(t2)) * a0 * 0.5;
    const double R = 480 / 64 + 22 * std::fabs((x + y) / (320 + 240));

    const auto balls = rec.ellipses();
    ASSERT_EQ(balls.size(), 4u);
    EXPECT_NEAR(balls[2].a.x, x, 1e-5);
    EXPECT_NEAR(balls[2].a.y, y, 1e-5);
    EXPECT_NEAR(balls[2].width, R, 1e-4);
    EXPECT_NEAR(balls[3].width, R - 2, 1e-4);
    EXPECT_EQ(balls[3].width, balls[3].height);

    const double c1 = std::cos(t1) * a1, s2 = std::sin(t2) * a2;
    const auto colors = rec.colors();
    ASSERT_EQ(colors.size(), 4u);
    expectColor(colors[2].color, int(63 * std::sin(t2 - 0.00001 * c1) + 190),
                int(127 * std::cos(t1 + 0.00001 * s2) + 127), int(63 * std::sin(t0 - 0.00001 * y) + 190));
    expectColor(colors[3].color, int(255 - (190 * std::sin(t2 - 0.00001 * c1) + 63)),
                int(255 - (127 * std::cos(t1 + 0.00001 * s2) + 127)), int(255 - (190 * std::sin(t0 - 0.00001 * y) + 63)));
}

// The first step at 640 x 480, worked by hand:
//   a0 = 0.75, t0 = 0.07, a2 = 0.65, t2 = -0.05, a1 = 0.55, t1 = 0.08
//   x = (sin(0.07 - 0.001 sin 0.0008) + cos(-0.05)) x 0.75 x 0.5
//     = (sin 0.0699992 + 0.998750) x 0.375 = (0.069942 + 0.998750) x 0.375 = 0.400760
//   y = cos(0.07 - 0.001 cos(-0.0005) + sin(-0.05)) x 0.375
//     = cos(0.07 - 0.001 - 0.049979) x 0.375 = cos 0.019021 x 0.375 = 0.999819 x 0.375 = 0.374932
//   R = 480/64 + 22 x |(0.400760 + 0.374932) / (320 + 240)| = 7 + 22 x 0.0013852 = 7.030474
//     (480/64 is 7 in integers, not 7.5)
//   c1 = cos 0.08 x 0.55 = 0.548241, s2 = sin(-0.05) x 0.65 = -0.032486
//   red wave   sin(-0.05 - 0.00001 x 0.548241) = -0.049985
//   green wave cos(0.08 + 0.00001 x -0.032486) = 0.996802
//   blue wave  sin(0.07 - 0.00001 x 0.374932) = 0.069939
//   colour 1 (trunc(63 x -0.049985 + 190), trunc(127 x 0.996802 + 127), trunc(63 x 0.069939 + 190))
//          = (trunc(186.851), trunc(253.594), trunc(194.406)) = (186, 253, 194)
//   colour 2 (trunc(255 - (190 x -0.049985 + 63)), trunc(255 - (127 x 0.996802 + 127)),
//             trunc(255 - (190 x 0.069939 + 63))) = (trunc(201.497), trunc(1.406), trunc(178.712)) = (201, 1, 178)
//   No restart: 7.03 + 0.40 is far below 320, and so on.
TEST_F(FigureTest, LissajousBallFirstStepWorkedByHand) {
    Overlays o;
    kit::DrawRecorder rec;
    const auto drawsBefore = kit::randomDrawCount();
    o.drawLissajousBall();
    EXPECT_EQ(kit::randomDrawCount(), drawsBefore);
    EXPECT_FLOAT_EQ(o.ballAmplitude[0], 0.75f);
    EXPECT_FLOAT_EQ(o.ballAmplitude[1], 0.55f);
    EXPECT_FLOAT_EQ(o.ballAmplitude[2], 0.65f);
    EXPECT_FLOAT_EQ(o.ballPhase[0], 0.07f);
    EXPECT_FLOAT_EQ(o.ballPhase[1], 0.08f);
    EXPECT_FLOAT_EQ(o.ballPhase[2], -0.05f);

    const auto balls = rec.ellipses();
    ASSERT_EQ(balls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(balls[i].a.x, 0.400760, 1e-5);
        EXPECT_NEAR(balls[i].a.y, 0.374932, 1e-5);
    }
    EXPECT_NEAR(balls[0].width, 7.030474, 1e-5);
    EXPECT_NEAR(balls[1].width, 5.030474, 1e-5);
    const auto colors = rec.colors();
    ASSERT_EQ(colors.size(), 2u);
    expectColor(colors[0].color, 186, 253, 194);
    expectColor(colors[1].color, 201, 1, 178);
}

TEST_F(FigureTest, LissajousBallColourClampsAt255) {
    Overlays o;
    o.ballPhase = {float(-kPi / 2) - 0.07f, 0.0f, float(-kPi / 2) + 0.05f};  // both waves at -1 after the step
    kit::DrawRecorder rec;
    o.drawLissajousBall();
    const auto colors = rec.colors();
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[1].color.r, 255);  // 382 asked
    EXPECT_EQ(colors[1].color.b, 255);
    EXPECT_EQ(colors[0].color.r, 127);  // 63 x -1 + 190
}

TEST_F(FigureTest, LissajousBallRestartsDrawRandomNumbersInOrder) {
    // Phases land on t0 = pi/4, t1 = t2 = 0 after the step.
    const std::array<float, 3> phases{float(kPi / 4) - 0.07f, -0.08f, 0.05f};
    {
        // The ball itself far out: its diameter grows with it, so all three
        // components start again, drawing six numbers in their fixed order.
        Overlays o;
        o.ballPhase = phases;
        o.ballAmplitude[0] = 5000.0f;
        kit::scriptRandom({0.5f, -0.25f, -1.0f, 0.75f, 0.2f, 0.4f});
        const auto drawsBefore = kit::randomDrawCount();
        kit::DrawRecorder rec;
        o.drawLissajousBall();
        EXPECT_EQ(kit::randomDrawCount() - drawsBefore, 6u);
        EXPECT_EQ(o.ballAmplitude, (std::array<float, 3>{0, 0, 0}));
        EXPECT_FLOAT_EQ(o.ballGrowth[0], 0.99f * 0.5f);
        EXPECT_FLOAT_EQ(o.ballPhaseRate[0], 0.08f * -0.25f);
        EXPECT_FLOAT_EQ(o.ballGrowth[1], 0.8f * -1.0f);
        EXPECT_FLOAT_EQ(o.ballPhaseRate[1], 0.09f * 0.75f);
        EXPECT_FLOAT_EQ(o.ballGrowth[2], 0.9f * 0.2f);
        EXPECT_FLOAT_EQ(o.ballPhaseRate[2], 0.13f * 0.4f);
        kit::clearRandomScript();
    }
    struct Case {
        int component;  // its cosine term (phase 0) is pushed past half the height
        float growth, rate;
    };
    for (const Case& c : {Case{1, 0.8f * 0.5f, 0.09f * -0.25f}, Case{2, 0.9f * 0.5f, 0.13f * -0.25f}}) {
        SCOPED_TRACE(c.component);
        Overlays o;
        o.ballPhase = phases;
        o.ballAmplitude[c.component] = 5000.0f;
        kit::scriptRandom({0.5f, -0.25f});
        const auto drawsBefore = kit::randomDrawCount();
        kit::DrawRecorder rec;
        o.drawLissajousBall();
        EXPECT_EQ(kit::randomDrawCount() - drawsBefore, 2u);
        EXPECT_EQ(o.ballAmplitude[c.component], 0.0f);
        EXPECT_FLOAT_EQ(o.ballGrowth[c.component], c.growth);
        EXPECT_FLOAT_EQ(o.ballPhaseRate[c.component], c.rate);
        for (int k = 0; k < 3; ++k) {
            if (k != c.component) {
                EXPECT_NE(o.ballAmplitude[k], 0.0f) << k;
            }
        }
        kit::clearRandomScript();
    }
}

TEST_F(FigureTest, LissajousBallIgnoresTheNegativeSides) {
    Overlays o;
    o.ballPhase = {float(kPi) - 0.07f, float(kPi) - 0.08f, float(-kPi / 2) + 0.05f};
    o.ballAmplitude = {2000.0f, 2000.0f, 10.0f};
    o.ballGrowth = {0, 0, 0};
    kit::DrawRecorder rec;
    const auto drawsBefore = kit::randomDrawCount();
    o.drawLissajousBall();
    EXPECT_EQ(kit::randomDrawCount(), drawsBefore);
    EXPECT_EQ(o.ballAmplitude[0], 2000.0f);
    EXPECT_EQ(o.ballAmplitude[1], 2000.0f);
}

TEST_F(FigureTest, LissajousBallPhasesWrapKeepingTheirSign) {
    Overlays o;
    o.ballPhase = {6.28f, 0.0f, -6.25f};
    o.ballAmplitude = {0, 0, 0};
    o.ballGrowth = {0, 0, 0};
    kit::DrawRecorder rec;
    o.drawLissajousBall();
    EXPECT_NEAR(o.ballPhase[0], std::fmod(6.35, 2 * kPi), 1e-5);
    EXPECT_NEAR(o.ballPhase[2], std::fmod(-6.30, 2 * kPi), 1e-5);
    EXPECT_LT(o.ballPhase[2], 0.0f);
}

TEST_F(FigureTest, FiguresFollowTheWindowSizeOfEachCall) {
    Overlays o;
    o.buildStarPaths(480.0f);
    useWindow(1280, 720);
    kit::DrawRecorder rec;
    o.drawSeptagram();
    o.drawDancingLine();
    EXPECT_EQ(rec.ellipses()[0].width, 20.0f);
    expectVec(rec.lines()[0].a, 80, 45, 0, 0);
    // The star keeps the radius it was built with.
    EXPECT_NEAR(glm::length(o.starPathA[1]), 120.0f, 1e-4);
}

TEST_F(FigureTest, ZeroSizedWindowDrawsNothingUndefined) {
    useWindow(0, 0);
    Overlays o;
    kit::DrawRecorder rec;
    for (int i = 0; i < 3; ++i) {
        o.drawLissajousBall();
        o.drawHypercube(1, 0.01f, 0.01f);
        o.drawSeptagram();
        o.drawDancingLine();
    }
    for (const auto& e : rec.ellipses()) {
        EXPECT_TRUE(std::isfinite(e.width));
        EXPECT_TRUE(std::isfinite(e.a.x));
    }
}

// ---- the blocks' calls ---------------------------------------------------------

TEST_F(FigureTest, BlockDrawsSwitchedOnFiguresInOrderAboutTheCentre) {
    GuiApp gui;
    gui.b1Hypercube = gui.b1DancingLine = gui.b1Septagram = gui.b1LissajousBall = true;
    Overlays o;
    o.buildStarPaths(480.0f);
    kit::DrawRecorder rec;
    o.drawBlock(1, gui, 64.0f, 36.0f);

    // Each figure between its own push and pop, after a translate to the
    // framebuffer's centre. Recognise figures by their first drawing call.
    std::vector<std::string> order;
    const auto& ev = rec.events();
    int depth = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].kind == Kind::PushMatrix && depth++ == 0) {
            ASSERT_LT(i + 1, ev.size());
            EXPECT_EQ(ev[i + 1].kind, Kind::Translate);
            EXPECT_EQ(ev[i + 1].a, glm::vec3(32, 18, 0));
            // The next drawing call tells the figure.
            for (size_t j = i + 2; j < ev.size(); ++j) {
                if (ev[j].kind == Kind::Line) {
                    order.push_back(ev[j + 1].kind == Kind::PopMatrix ? "line" : "hypercube");
                    break;
                }
                if (ev[j].kind == Kind::Ellipse) {
                    order.push_back(ev[j].width == 10.0f ? "septagram" : "ball");
                    break;
                }
            }
        }
        if (ev[i].kind == Kind::PopMatrix) --depth;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"line", "septagram", "ball", "hypercube"}));
}

TEST_F(FigureTest, FigureOnInBothBlocksAdvancesTwicePerFrame) {
    GuiApp gui;
    gui.b1DancingLine = gui.b2DancingLine = true;
    gui.b2Hypercube = true;
    Overlays both, once;
    kit::DrawRecorder rec;
    both.drawBlock(1, gui, 64, 36);
    both.drawBlock(2, gui, 64, 36);
    once.drawDancingLine();
    once.drawDancingLine();
    EXPECT_EQ(both.lineAngleZ, once.lineAngleZ);
    EXPECT_EQ(both.lineAngleX, once.lineAngleX);
    EXPECT_NEAR(both.hypercubeTheta, 0.003, 1e-7);  // block 2 only
}

TEST_F(FigureTest, AllSwitchesOffDrawNothingAndChangeNothing) {
    GuiApp gui;
    Overlays o;
    o.buildStarPaths(480.0f);
    const Overlays before = o;
    ofSetColor(12, 34, 56, 78);
    kit::DrawRecorder rec;
    for (int block : {1, 2, 3, 0}) o.drawBlock(block, gui, 64, 36);
    EXPECT_TRUE(rec.events().empty());
    EXPECT_EQ(kit::currentColor(), glm::vec4(12, 34, 56, 78) / 255.0f);
    EXPECT_EQ(o.lineAngleZ, before.lineAngleZ);
    EXPECT_EQ(o.hypercubeTheta, before.hypercubeTheta);
    EXPECT_EQ(o.septagramPhase, before.septagramPhase);
    EXPECT_EQ(o.dotAPosition, before.dotAPosition);
    EXPECT_EQ(o.ballPhase, before.ballPhase);
    EXPECT_EQ(o.ballAmplitude, before.ballAmplitude);
}

TEST_F(FigureTest, LastFigureColourLasts) {
    GuiApp gui;
    gui.b1DancingLine = true;
    Overlays o;
    kit::DrawRecorder rec;
    o.drawBlock(1, gui, 64, 36);
    const ofColor last = rec.colors().back().color;
    EXPECT_EQ(kit::currentColor(), glm::vec4(last.r, last.g, last.b, last.a) / 255.0f);
}

}  // namespace
