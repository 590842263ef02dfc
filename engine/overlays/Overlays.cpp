/*
 * Steps and draws four animated figures with kit drawing calls; each draw call first moves its own
 * state members on by one frame, then draws about the current origin, sized from the window as
 * read on that call. buildStarPaths must run before drawSeptagram, since the two dots walk the
 * paths it fills and until then every path point is zero. drawBlock picks the figures from one
 * block's switches in the control state and moves the origin to the framebuffer centre around each
 * one. Colours are set through ofSetColor and left in place after each figure.
 */
#include "engine/overlays/Overlays.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "app/GuiApp.h"
#include "kit/core/app.h"
#include "kit/core/random.h"
#include "kit/gl/Color.h"
#include "kit/gl/Draw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Truncation toward zero that stays defined for any input: a colour channel
// computed from a non-finite or huge value lands in range instead of being
// undefined behaviour (the kit clamps the result to 0..255 afterwards).
int truncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Sums that are formed in double precision and kept as float.
void addTo(float& target, double amount) { target = static_cast<float>(static_cast<double>(target) + amount); }

}  // namespace

void Overlays::buildStarPaths(float windowHeight) {
    for (int i = 0; i < 7; ++i) {
        const float theta = static_cast<float>(i * 2.0 * kPi / 7.0);
        heptagonPoints[i] = glm::vec2(std::cos(theta), std::sin(theta));
    }
    const double r = static_cast<double>(windowHeight) * 0.25;
    for (int j = 0; j < 8; ++j) {
        // Stepping by 3 around the seven points visits 0, 3, 6, 2, 5, 1, 4 and, at j = 7, 0 again,
        // so path A is a closed star whose last entry repeats its first. The radius is a quarter
        // of the window height: 720 gives 180.
        const glm::vec2& p = heptagonPoints[(3 * j) % 7];
        starPathA[j] = glm::vec2(static_cast<float>(r * p.x), static_cast<float>(r * p.y));
    }
    for (int j = 0; j < 7; ++j) {
        // Stepping by 2 visits 0, 2, 4, 6, 1, 3, 5 with no repeat; the walk closes because stepDot
        // wraps the target index by the path length.
        const glm::vec2& p = heptagonPoints[(2 * j) % 7];
        starPathB[j] = glm::vec2(static_cast<float>(r * p.x), static_cast<float>(r * p.y));
    }
    // The dot sits on its target 0, so its first step adds no progress, finds distance 0 below
    // kArrivalDistance and moves its target on to 1.
    dotAPosition = starPathA[0];
    dotBPosition = starPathB[0];
}

void Overlays::drawDancingLine() {
    const int W = ofGetWidth();
    const int H = ofGetHeight();
    addTo(lineAngleZ, 0.01);
    addTo(lineAngleY, 0.013);
    addTo(lineAngleX, 0.0079);

    ofPushMatrix();
    // Cosines of two of the angles keep the offset within plus or minus H/8, 90 pixels for a 720
    // high window.
    ofTranslate(static_cast<float>(0.125 * H * std::cos(static_cast<double>(lineAngleZ))),
                static_cast<float>(0.125 * H * std::cos(static_cast<double>(lineAngleX))), 0.0f);
    ofRotateZRad(lineAngleZ);
    ofRotateXRad(lineAngleX);
    ofRotateYRad(lineAngleY);
    // Red and blue stay within 117..243 and green within 0..254.
    ofSetColor(truncToInt(63.0 * std::sin(static_cast<double>(lineAngleX)) + 180.0),
               truncToInt(127.0 * std::sin(static_cast<double>(lineAngleZ)) + 127.0),
               truncToInt(63.0 * std::sin(static_cast<double>(lineAngleY)) + 180.0), 255);
    // Half-extent of the line: a 1280 x 720 window gives a segment from (80, 45) to (-80, -45)
    // before the rotations.
    const float hx = static_cast<float>(W) / 16.0f;
    const float hy = static_cast<float>(H) / 16.0f;
    ofDrawLine(glm::vec3(hx, hy, 0.0f), glm::vec3(-hx, -hy, 0.0f));
    ofPopMatrix();
}

void Overlays::drawHypercube(float size, float thetaRate, float phiRate) {
    const int W = ofGetWidth();
    // The rates advance the angles once per repetition, so a rate of 1 moves theta by 0.3 per
    // call.
    for (int repetition = 0; repetition < 3; ++repetition) {
        addTo(hypercubeTheta, 0.1 * static_cast<double>(thetaRate));
        addTo(hypercubePhi, 0.1 * static_cast<double>(phiRate));
        const double theta = hypercubeTheta;
        const double phi = hypercubePhi;

        // Half-size of the figure: W = 1280 and size 1 give 40.
        const double s = W * 0.03125 * static_cast<double>(size);
        // c and f are the coordinates of a square corner rotated by theta, scaled by the square
        // root of two.
        const double c = (std::cos(theta) - std::sin(theta)) * s;
        const double f = (std::sin(theta) + std::cos(theta)) * s;

        std::array<glm::vec3, 8> P;
        for (int i = 0; i < 8; ++i) {
            // k ranges over 0.5..1.5; points i and i + 4 use the same corner with phases pi apart,
            // so their two k values always sum to 2.
            const double k = 1.0 - 0.5 * std::cos(phi + i * kPi / 4.0);
            double a = 0.0, b = 0.0;
            switch (i % 4) {
                case 0: a = c; b = f; break;
                case 1: a = f; b = -c; break;
                case 2: a = -c; b = -f; break;
                default: a = -f; b = c; break;
            }
            P[i] = glm::vec3(static_cast<float>(k * a), static_cast<float>(k * b), static_cast<float>(k * s));
        }
        std::array<glm::vec3, 8> Q;
        // The second set of eight is the first mirrored through z = 0.
        for (int i = 0; i < 8; ++i) Q[i] = glm::vec3(P[i].x, P[i].y, -P[i].z);

        addTo(hypercubeHue, 0.01);
        const double h = hypercubeHue;
        ofSetColor(truncToInt(127.0 * std::sin(h) + 127.0), truncToInt(192.0 * std::fabs(std::cos(0.2 * h))),
                   truncToInt(127.0 * std::cos(h / 3.0) + 127.0), 255);
        ofNoFill();

        // Not undone between repetitions: each one turns the frame further.
        ofRotateYRad(static_cast<float>(-kPi / 2.0));
        ofRotateZRad(static_cast<float>(phi));
        ofRotateXRad(static_cast<float>(theta / 3.0));
        ofRotateXRad(static_cast<float>(theta / 5.0));

        // The 32 edges in their fixed order, sent to GL as one batch.
        std::array<glm::vec3, 64> edges;
        int n = 0;
        auto edge = [&](const glm::vec3& from, const glm::vec3& to) {
            edges[n++] = from;
            edges[n++] = to;
        };
        // 8 + 8 + 8 + 4 + 4 = 32 edges fill all 64 places of the array.
        for (int i = 0; i < 8; ++i) edge(P[i], P[(i + 1) % 8]);
        for (int i = 0; i < 8; ++i) edge(Q[i], Q[(i + 1) % 8]);
        for (int i = 0; i < 8; ++i) edge(P[i], Q[i]);
        for (int i = 0; i < 4; ++i) edge(Q[i], Q[i + 4]);
        for (int i = 0; i < 4; ++i) edge(P[i], P[i + 4]);
        kit::drawLines(edges.data(), n);
    }
    // The ellipses of the other figures are drawn in the fill mode this restores.
    ofFill();
}

void Overlays::stepDot(glm::vec2& position, float& progress, int& target, const glm::vec2* path, int pathLength,
                       float speed, float hue, float saturation, int diameter) {
    // The goal is read before the move, so an arrival below switches the target for the next call
    // only.
    const glm::vec2 goal = path[target];
    // The dot moves the fraction `progress` of its remaining distance, and progress grows by
    // `speed` each call it has not arrived: at 0.002 the fifth call after a reset moves 1% of the
    // way.
    position.x = ofLerp(position.x, goal.x, progress);
    position.y = ofLerp(position.y, goal.y, progress);

    ofSetColor(ofColor::fromHsb(hue, saturation, 255.0f, 255.0f));
    ofDrawEllipse(position.x, position.y, static_cast<float>(diameter), static_cast<float>(diameter));
    // A disc 2 pixels narrower, in the opposite hue and dimmer, leaves only a thin rim of the
    // first colour.
    ofSetColor(ofColor::fromHsb(255.0f - hue, saturation, 200.0f, 255.0f));
    ofDrawEllipse(position.x, position.y, static_cast<float>(diameter - 2), static_cast<float>(diameter - 2));

    if (position.x != goal.x || position.y != goal.y) addTo(progress, speed);
    // Arrival moves the target on, wrapping to 0 after the last entry, and restarts the
    // acceleration.
    if (glm::distance(position, goal) < kArrivalDistance) {
        target = (target + 1) % pathLength;
        progress = 0.0f;
    }
}

void Overlays::drawSeptagram() {
    const int W = ofGetWidth();
    float& p0 = septagramPhase[0];
    float& p1 = septagramPhase[1];
    float& p2 = septagramPhase[2];
    float& p3 = septagramPhase[3];
    addTo(p0, kSeptagramPhaseRates[0]);
    addTo(p1, kSeptagramPhaseRates[1]);
    addTo(p2, kSeptagramPhaseRates[2]);
    const double d0 = p0, d1 = p1, d2 = p2;
    // The fourth phase has no rate of its own; it moves by a term built from the first two phases.
    addTo(p3, 0.000125 * (d0 * std::sin(0.00001 * d1) - d1 * std::sin(0.00001 * d0)));
    const double d3 = p3;

    // Both dots are W/64 across: 20 for a 1280 wide window.
    const int diameter = W / 64;

    // Dot A
    {
        // The hue stays within 1..253 and the saturation below within 127..253.
        const double hue = 63.0 * std::sin(d3 + d0) + 127.0 + 63.0 * std::cos(d1 - d3);
        const double saturation = 63.0 * std::cos(d2) + 190.0;
        stepDot(dotAPosition, dotAProgress, dotATarget, starPathA.data(), static_cast<int>(starPathA.size()),
                kDotASpeed, static_cast<float>(hue), static_cast<float>(saturation), diameter);
    }
    // Dot B
    {
        const double hue = 63.0 * std::sin(d3 + d1) + 127.0 - 63.0 * std::cos(d0 - d3);
        const double saturation = 63.0 * std::cos(d2 - d0) + 190.0;
        stepDot(dotBPosition, dotBProgress, dotBTarget, starPathB.data(), static_cast<int>(starPathB.size()),
                kDotBSpeed, static_cast<float>(hue), static_cast<float>(saturation), diameter);
    }
}

void Overlays::drawLissajousBall() {
    const int W = ofGetWidth();
    const int H = ofGetHeight();
    float* a = ballAmplitude.data();
    float* g = ballGrowth.data();
    float* t = ballPhase.data();
    float* r = ballPhaseRate.data();

    // Each amplitude grows by its growth every call until the edge test below sets it back to 0.
    a[0] += g[0];
    t[0] += r[0];
    a[2] += g[2];
    t[2] -= r[2];  // the third phase runs backwards
    a[1] += g[1];
    t[1] += r[1];

    const double t0 = t[0], t1 = t[1], t2 = t[2];
    const float x = static_cast<float>((std::sin(t0 - 0.001 * std::sin(0.01 * t1)) + std::cos(t2)) * a[0] * 0.5);
    const float y = static_cast<float>(std::cos(t0 - 0.001 * std::cos(0.01 * t2) + std::sin(t2)) * a[0] * 0.5);
    const double s1 = std::sin(t1) * a[1], c1 = std::cos(t1) * a[1];
    const double s2 = std::sin(t2) * a[2], c2 = std::cos(t2) * a[2];

    const int halfW = W / 2;
    const int halfH = H / 2;
    // A window of no size (minimised) would divide by zero and give the ball
    // a diameter of NaN; it keeps its base size then.
    const double spread = halfW + halfH != 0 ? std::fabs((static_cast<double>(x) + y) / (halfW + halfH)) : 0.0;
    // H/64 is integer division: 720 gives a base diameter of 11, and the spread can add up to 22
    // times its value.
    const float R = static_cast<float>(H / 64 + 22.0 * spread);

    const double redWave = std::sin(t2 - 0.00001 * c1);
    const double greenWave = std::cos(t1 + 0.00001 * s2);
    const double blueWave = std::sin(t0 - 0.00001 * y);
    ofSetColor(truncToInt(63.0 * redWave + 190.0), truncToInt(127.0 * greenWave + 127.0),
               truncToInt(63.0 * blueWave + 190.0), 255);
    ofDrawEllipse(x, y, R, R);
    // Red and blue reach up to 382 here; the kit's colour clamps them to 255.
    ofSetColor(truncToInt(255.0 - (190.0 * redWave + 63.0)), truncToInt(255.0 - (127.0 * greenWave + 127.0)),
               truncToInt(255.0 - (190.0 * blueWave + 63.0)), 255);
    ofDrawEllipse(x, y, R - 2.0f, R - 2.0f);

    // std::fmod keeps the sign, so each phase stays between -2 pi and 2 pi and float precision is
    // not lost as the phases grow.
    for (int k = 0; k < 3; ++k) t[k] = static_cast<float>(std::fmod(static_cast<double>(t[k]), kTwoPi));

    // Only the positive sides are tested; the random numbers are drawn in
    // this order.
    const double Rd = R;
    // A reset sets the amplitude to 0 and draws a new growth and rate; only amplitude 0 moves the
    // ball, the other two only change the colour and their own resets.
    if (Rd + x > halfW || Rd + y > halfH) {
        a[0] = 0.0f;
        g[0] = 0.99f * ofRandomf();
        r[0] = 0.08f * ofRandomf();
    }
    if (Rd + s1 > halfW || Rd + c1 > halfH) {
        a[1] = 0.0f;
        g[1] = 0.8f * ofRandomf();
        r[1] = 0.09f * ofRandomf();
    }
    if (Rd + s2 > halfW || Rd + c2 > halfH) {
        a[2] = 0.0f;
        g[2] = 0.9f * ofRandomf();
        r[2] = 0.13f * ofRandomf();
    }
}

void Overlays::drawBlock(int block, const GuiApp& gui, float fboWidth, float fboHeight) {
    bool dancingLine = false, septagram = false, lissajousBall = false, hypercube = false;
    if (block == 1) {
        dancingLine = gui.b1DancingLine;
        septagram = gui.b1Septagram;
        lissajousBall = gui.b1LissajousBall;
        hypercube = gui.b1Hypercube;
    } else if (block == 2) {
        dancingLine = gui.b2DancingLine;
        septagram = gui.b2Septagram;
        lissajousBall = gui.b2LissajousBall;
        hypercube = gui.b2Hypercube;
    }
    // The push and pop keep each figure's transforms, such as the hypercube's stacked rotations,
    // from reaching the next figure or the pass.
    auto centred = [&](auto&& figure) {
        ofPushMatrix();
        ofTranslate(fboWidth * 0.5f, fboHeight * 0.5f, 0.0f);
        figure();
        ofPopMatrix();
    };
    if (dancingLine) centred([&] { drawDancingLine(); });
    if (septagram) centred([&] { drawSeptagram(); });
    if (lissajousBall) centred([&] { drawLissajousBall(); });
    if (hypercube) centred([&] { drawHypercube(gui.hypercubeSize, gui.hypercubeThetaRate, gui.hypercubePhiRate); });
}
