// Parameter evaluation and oscillators: range constants, formula classes, the
// element-to-uniform mapping and the 117 phases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "engine/eval/ParameterEvaluation.h"

namespace {

// Looks up a uniform by name in any pass table and returns its component c. A missing name records
// a non-fatal failure and yields NaN, so every float comparison on it fails too instead of reading
// through a null pointer.
float component(const ParameterEvaluation& e, const char* name, int c) {
    const UniformValue* u = e.find(name);
    EXPECT_NE(u, nullptr) << name;
    return u == nullptr ? std::numeric_limits<float>::quiet_NaN() : u->v[c];
}

// Same lookup for the integer field. A missing name gives -1, which matches none of the switch
// values the tests expect (0 or 1).
int intValue(const ParameterEvaluation& e, const char* name) {
    const UniformValue* u = e.find(name);
    EXPECT_NE(u, nullptr) << name;
    return u == nullptr ? -1 : u->i;
}

// Float π used to scale rotate expectations: a rotate knob of 3 is expected to give 3 × kPi.
constexpr float kPi = 3.1415927f;

// One flat view of every evaluated number, for before/after comparisons.
std::vector<float> snapshot(const ParameterEvaluation& e) {
    // Flattens the three pass tables in pass order, each uniform as its float components followed
    // by its integer cast to float. Two evaluations can then be compared index by index.
    std::vector<float> out;
    for (int p = 0; p < 3; ++p)
        for (const UniformValue& u : e.passTable(p)) {
            for (float f : u.v) out.push_back(f);
            out.push_back(static_cast<float>(u.i));
        }
    return out;
}

// One expected component of a named uniform.
struct Expect {
    const char* name;
    int component;
    float value;
};

// With knobs as a fresh GuiApp holds them, multiplicative terms come out 1 and additive ones 0.
// Posterize sits at 16 levels, so its inverse is 1/16 = 0.0625.
TEST(ParameterEvaluation, AllKnobsAtZeroGiveTheNeutralValues) {
    GuiApp gui;
    ParameterEvaluation e;
    e.rewriteSizeRanges(1280, 720);
    e.evaluate(gui);
    const Expect rows[] = {
        {"ch1XYDisplace", 0, 0},          {"ch1XYDisplace", 1, 0},         {"ch1ZDisplace", 0, 1},
        {"ch1Rotate", 0, 0},              {"ch1HSBAttenuate", 0, 1},       {"ch1HSBAttenuate", 2, 1},
        {"ch1Posterize", 0, 16},          {"ch1PosterizeInvert", 0, 0.0625f}, {"ch1KaleidoscopeAmount", 0, 0},
        {"ch1BlurAmount", 0, 0},          {"ch1BlurRadius", 0, 1},         {"ch1SharpenRadius", 0, 1},
        {"ch2MixAmount", 0, 0},           {"ch2KeyThreshold", 0, 0},       {"ch2KeySoft", 0, 0},
        {"ch2ZDisplace", 0, 1},           {"fb1ZDisplace", 0, 1},          {"fb1ShearMatrix", 0, 1},
        {"fb1ShearMatrix", 1, 0},         {"fb1ShearMatrix", 2, 0},        {"fb1ShearMatrix", 3, 1},
        {"fb1HSBAttenuate", 1, 1},        {"fb1HSBPowmap", 0, 1},          {"fb1HSBPowmap", 2, 1},
        {"fb1HSBOffset", 0, 0},           {"fb1Posterize", 0, 16},         {"fb1TemporalFilter1Amount", 0, 0},
        {"fb1KeyOutlineThick", 0, 0},     {"fb1KeyOutlineColor", 3, 0},    {"block2InputZDisplace", 0, 1},
        {"fb2ShearMatrix", 3, 1},         {"fb2BlurRadius", 0, 1},         {"block1ShearMatrix", 0, 1},
        {"block2ShearMatrix", 3, 1},      {"block1ColorizeBand5", 2, 0},   {"block2BlurRadius", 0, 1},
        {"bgRGBIntoFgBlue", 2, 0},        {"finalMixAmount", 0, 0},        {"finalKeyValue", 1, 0},
    };
    // EXPECT_FLOAT_EQ allows a few units of rounding, so neutral values need not be bit-exact.
    for (const Expect& r : rows) EXPECT_FLOAT_EQ(component(e, r.name, r.component), r.value) << r.name;
    // At a neutral knob every posterize stage is switched off.
    for (const char* s : {"ch1PosterizeSwitch", "ch2PosterizeSwitch", "block2InputPosterizeSwitch",
                          "fb1PosterizeSwitch", "fb2PosterizeSwitch"})
        EXPECT_EQ(intValue(e, s), 0) << s;
}

// No evaluate call: the tables, their names and their types exist from construction alone.
TEST(ParameterEvaluation, PassTablesHoldEachUniformOnceWithItsType) {
    ParameterEvaluation e;
    std::set<std::string> all;
    for (int p = 0; p < 3; ++p) {
        std::set<std::string> names;
        // insert(...).second is false for a name already seen in this pass, so a duplicate within
        // one pass fails here.
        for (const UniformValue& u : e.passTable(p)) EXPECT_TRUE(names.insert(u.name).second) << u.name;
        all.insert(names.begin(), names.end());
    }
    // find reaches uniforms of all three passes, and each carries a fixed type tag: four floats
    // for the shear matrix, an int for a posterize switch.
    EXPECT_EQ(e.find("fb1ShearMatrix")->type, UniformType::F4);
    EXPECT_EQ(e.find("fb1KeyOutlineColor")->type, UniformType::F4);
    EXPECT_EQ(e.find("ch2KeyValue")->type, UniformType::F3);
    EXPECT_EQ(e.find("block2InputXYDisplace")->type, UniformType::F2);
    EXPECT_EQ(e.find("fb2PosterizeSwitch")->type, UniformType::I1);
    EXPECT_EQ(e.find("block1KaleidoscopeAmount")->type, UniformType::F1);
    // Each pass gets only its own stages.
    auto inPass = [&](int p, const char* name) {
        for (const UniformValue& u : e.passTable(p))
            if (std::string(u.name) == name) return true;
        return false;
    };
    EXPECT_TRUE(inPass(0, "ch2MixAmount"));
    EXPECT_TRUE(inPass(0, "fb1TemporalFilter2Resonance"));
    EXPECT_TRUE(inPass(1, "block2InputFiltersBoost"));
    EXPECT_TRUE(inPass(1, "fb2HueShaper"));
    EXPECT_TRUE(inPass(2, "bgRGBIntoFgGreen"));
    EXPECT_TRUE(inPass(2, "finalKeySoft"));
    // fb2's hue shaper is in pass 1, but its key outline is not.
    EXPECT_FALSE(inPass(1, "fb1MixAmount"));
    EXPECT_FALSE(inPass(2, "ch1Rotate"));
    EXPECT_FALSE(inPass(1, "fb2KeyOutlineThick"));
}

// The three cases fit levels = 16 − 15 × knob, with inverse 1/levels. Knob 1 gives 1 level, knob
// −1 gives 31, and knob 0.5 gives 8.5. The switch is on for the positive knobs here and off at −1.
TEST(ParameterEvaluation, PosterizeAndKaleidoscopeClasses) {
    struct Case {
        float knob;
        float levels;
        float inverse;
        int on;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0f, 1}, {-1.0f, 31.0f, 1.0f / 31.0f, 0}, {0.5f, 8.5f, 1.0f / 8.5f, 1}};
    GuiApp gui;
    ParameterEvaluation e;
    for (const Case& c : cases) {
        // Both posterize knobs get the same value and must give the same levels, so one formula
        // serves both stages.
        gui.ch1Adjust.values[7] = c.knob;
        gui.fb2Color1.values[10] = c.knob;
        e.evaluate(gui);
        EXPECT_FLOAT_EQ(component(e, "ch1Posterize", 0), c.levels) << c.knob;
        EXPECT_FLOAT_EQ(component(e, "ch1PosterizeInvert", 0), c.inverse) << c.knob;
        EXPECT_EQ(intValue(e, "ch1PosterizeSwitch"), c.on) << c.knob;
        EXPECT_FLOAT_EQ(component(e, "fb2Posterize", 0), c.levels) << c.knob;
        EXPECT_EQ(intValue(e, "fb2PosterizeSwitch"), c.on) << c.knob;
    }
    // Zero levels: the infinite inverse is passed on for the program to guard.
    gui.ch1Adjust.values[7] = 16.0f / 15.0f;
    e.evaluate(gui);
    EXPECT_NEAR(component(e, "ch1Posterize", 0), 0.0f, 1e-5f);
    EXPECT_TRUE(std::isinf(component(e, "ch1PosterizeInvert", 0)) ||
                std::fabs(component(e, "ch1PosterizeInvert", 0)) > 1e5f);

    // The pairs fit 21 × knob rounded down. For example, −0.5 gives −10.5, which becomes −11, and
    // 0.04 gives 0.84, which becomes 0.
    const struct {
        float knob;
        float amount;
    } kaleido[] = {{-0.5f, -11.0f}, {0.5f, 10.0f}, {1.0f, 21.0f}, {0.04f, 0.0f}, {-0.01f, -1.0f}};
    for (const auto& k : kaleido) {
        gui.ch2Adjust.values[8] = k.knob;
        gui.block1Geo.values[8] = k.knob;
        e.evaluate(gui);
        EXPECT_FLOAT_EQ(component(e, "ch2KaleidoscopeAmount", 0), k.amount) << k.knob;
        EXPECT_FLOAT_EQ(component(e, "block1KaleidoscopeAmount", 0), k.amount) << k.knob;
    }
}

TEST(ParameterEvaluation, DisplaceRangesFollowTheProcessingSize) {
    struct Size {
        float w, h;
        float chX, chY, fbX, fbY, b1X, b2X;
    };
    const Size sizes[] = {{1280, 720, 1280, 720, -80, 80, 1280, 720}, {1920, 1080, 1920, 1080, -120, 120, 1920, 1080}};
    GuiApp gui;
    // Setting both elements to 1 makes each displace component equal to its range. Group indices
    // are kGroups positions.
    for (int s : {0, 2, 7, 17, 14, 24, 32}) {  // the displace groups, both elements at 1
        gui.group(s).values[0] = 1.0f;
        gui.group(s).values[1] = 1.0f;
    }
    for (const Size& s : sizes) {
        // A new evaluation per size, so the previous size's ranges cannot carry over.
        ParameterEvaluation e;
        // At 1280 wide the feedback x range is −80 and y is 80. At 1920 they are −120 and 120: the
        // width over 16, with x negated.
        e.rewriteSizeRanges(s.w, s.h);
        e.evaluate(gui);
        for (const char* n : {"ch1XYDisplace", "ch2XYDisplace", "block2InputXYDisplace"}) {
            EXPECT_FLOAT_EQ(component(e, n, 0), s.chX) << n;
            EXPECT_FLOAT_EQ(component(e, n, 1), s.chY) << n;
        }
        for (const char* n : {"fb1XYDisplace", "fb2XYDisplace"}) {
            EXPECT_FLOAT_EQ(component(e, n, 0), s.fbX) << n;
            EXPECT_FLOAT_EQ(component(e, n, 1), s.fbY) << n;
        }
        EXPECT_FLOAT_EQ(component(e, "block1XYDisplace", 0), s.b1X);
        EXPECT_FLOAT_EQ(component(e, "block2XYDisplace", 0), s.b2X);
        // The blocks' y range stays 720 at both heights, so the size rewrite leaves it alone.
        EXPECT_FLOAT_EQ(component(e, "block1XYDisplace", 1), 720.0f);
        EXPECT_FLOAT_EQ(component(e, "block2XYDisplace", 1), 720.0f);
    }
    // Before any size request the constructor's ranges hold.
    ParameterEvaluation fresh;
    // Without rewriteSizeRanges the constructor's ranges apply: −640 and 480 for ch1, −1280 for
    // block 2's x.
    fresh.evaluate(gui);
    EXPECT_FLOAT_EQ(component(fresh, "ch1XYDisplace", 0), -640.0f);
    EXPECT_FLOAT_EQ(component(fresh, "ch1XYDisplace", 1), 480.0f);
    EXPECT_FLOAT_EQ(component(fresh, "block2XYDisplace", 0), -1280.0f);
}

// Elements 4, 6, 7 and 5 fill matrix components 0 to 3. The diagonal is 1 plus range × stretch,
// and the x-shear term is negated. fb1's range is 0.25, so 0.1 gives 1.025. block2's range is 1,
// so 0.1 gives 1.1.
TEST(ParameterEvaluation, ShearMatrixTakesElementsFourSixSevenFive) {
    GuiApp gui;
    ParameterEvaluation e;
    for (auto* g : {&gui.fb1Geo1, &gui.block2Geo}) {
        g->values[4] = 0.1f;  // x stretch
        g->values[5] = 0.2f;  // y stretch
        g->values[6] = 0.3f;  // x shear
        g->values[7] = 0.4f;  // y shear
    }
    e.evaluate(gui);
    EXPECT_FLOAT_EQ(component(e, "fb1ShearMatrix", 0), 1.0f + 0.25f * 0.1f);
    EXPECT_FLOAT_EQ(component(e, "fb1ShearMatrix", 1), -0.25f * 0.3f);  // negative range
    EXPECT_FLOAT_EQ(component(e, "fb1ShearMatrix", 2), 0.25f * 0.4f);
    EXPECT_FLOAT_EQ(component(e, "fb1ShearMatrix", 3), 1.0f + 0.25f * 0.2f);
    EXPECT_FLOAT_EQ(component(e, "block2ShearMatrix", 0), 1.1f);
    EXPECT_FLOAT_EQ(component(e, "block2ShearMatrix", 1), -0.3f);
    EXPECT_FLOAT_EQ(component(e, "block2ShearMatrix", 2), 0.4f);
    EXPECT_FLOAT_EQ(component(e, "block2ShearMatrix", 3), 1.2f);
}

TEST(ParameterEvaluation, ValuesOutsideTheKnobRangeAreNotClamped) {
    GuiApp gui;
    ParameterEvaluation e;
    gui.ch1Adjust.values[3] = 3.0f;
    gui.matrixMix.values[4] = -2.5f;
    gui.finalMixAndKey.values[4] = 2.0f;
    e.evaluate(gui);
    // A rotate knob of 3 passes straight through as 3π. Knob values are scaled by their range, not
    // held to −1..1.
    EXPECT_FLOAT_EQ(component(e, "ch1Rotate", 0), 3.0f * kPi);
    // −2.5 times a range of 6 gives −15.
    EXPECT_FLOAT_EQ(component(e, "bgRGBIntoFgGreen", 1), -15.0f);
    EXPECT_FLOAT_EQ(component(e, "finalKeyThreshold", 0), 2.0f * 1.7330508f);
}

TEST(ParameterEvaluation, OscillatorTermsAfterKUpdates) {
    GuiApp gui;
    ParameterEvaluation e;
    e.rewriteSizeRanges(1280, 720);
    // ch1 rotate (phase 3): amplitude element 6, rate 7; value 0.25.
    gui.ch1Adjust.values[3] = 0.25f;
    gui.ch1AdjustLfo.values[6] = 0.5f;
    gui.ch1AdjustLfo.values[7] = 0.8f;
    // block-1 colorize band 4 green (phase 66 + 10): Lfo2 elements 7 and 10.
    gui.block1ColorizeLfo2.values[7] = -0.75f;
    gui.block1ColorizeLfo2.values[10] = -0.3f;
    // matrix blue row, red component (phase 111): matrixMixLfo2 elements 0 and 3.
    gui.matrixMixLfo2.values[0] = 0.2f;
    gui.matrixMixLfo2.values[3] = 1.0f;
    // An oscillator with amplitude 0 contributes nothing whatever its rate.
    gui.fb2MixAndKeyLfo.values[1] = 1.0f;

    float rotatePhase = 0.0f, bandPhase = 0.0f, matrixPhase = 0.0f, mixPhase = 0.0f;
    // Each advanceLfoPhases adds 0.15 × rate to a phase. The expected phases are summed in float
    // the same way, one step per frame, so they track the engine's rounding. For example, rotate
    // grows by 0.12 per step, reaching about 3.0 after 25 steps.
    for (int k = 1; k <= 25; ++k) {
        e.advanceLfoPhases(gui);
        rotatePhase = rotatePhase + 0.15f * 0.8f;
        bandPhase = bandPhase + 0.15f * -0.3f;
        matrixPhase = matrixPhase + 0.15f * 1.0f;
        mixPhase = mixPhase + 0.15f * 1.0f;
        // evaluate reads the phases as last advanced; the term added is amplitude × range ×
        // sin(phase).
        e.evaluate(gui);
        EXPECT_FLOAT_EQ(e.lfoPhases[3], rotatePhase);
        EXPECT_FLOAT_EQ(e.lfoPhases[76], bandPhase);
        EXPECT_FLOAT_EQ(e.lfoPhases[111], matrixPhase);
        EXPECT_FLOAT_EQ(e.lfoPhases[42], mixPhase);
        EXPECT_FLOAT_EQ(component(e, "ch1Rotate", 0), kPi * 0.25f + kPi * 0.5f * std::sin(rotatePhase)) << k;
        EXPECT_FLOAT_EQ(component(e, "block1ColorizeBand4", 1), -0.75f * std::sin(bandPhase)) << k;
        EXPECT_FLOAT_EQ(component(e, "bgRGBIntoFgBlue", 0), 6.0f * 0.2f * std::sin(matrixPhase)) << k;
        // Phase 42 runs at rate 1, but its amplitude is 0, so the mix amount stays exactly 0.
        EXPECT_FLOAT_EQ(component(e, "fb2MixAmount", 0), 0.0f) << k;
    }
    // Rate 0 freezes the phase: the term becomes a constant offset.
    gui.ch1AdjustLfo.values[7] = 0.0f;
    // With rate 0, five advances leave phase 3 unchanged.
    for (int k = 0; k < 5; ++k) e.advanceLfoPhases(gui);
    e.evaluate(gui);
    EXPECT_FLOAT_EQ(e.lfoPhases[3], rotatePhase);
    EXPECT_FLOAT_EQ(component(e, "ch1Rotate", 0), kPi * 0.25f + kPi * 0.5f * std::sin(rotatePhase));
    // A negative rate runs it backwards.
    gui.ch1AdjustLfo.values[7] = -0.8f;
    e.advanceLfoPhases(gui);
    // One step at rate −0.8 moves the phase back by 0.15 × 0.8 = 0.12.
    EXPECT_FLOAT_EQ(e.lfoPhases[3], rotatePhase - 0.12f);
}

// Every used element of every group is one thing: a value element moves
// exactly one uniform component (posterize: its levels, inverse and switch),
// an LFO amplitude moves exactly one component, and a rate moves exactly one
// phase. Together the rates reach all 117 phases.
TEST(ParameterEvaluation, EachUsedElementMovesExactlyOneThing) {
    GuiApp gui;
    ParameterEvaluation base;
    base.rewriteSizeRanges(1280, 720);
    // Each phase gets a distinct non-zero start. At phase 0, sin would be 0 and a changed
    // amplitude would move nothing, leaving its element unseen.
    for (int p = 0; p < kOscillatorCount; ++p) base.lfoPhases[static_cast<std::size_t>(p)] = 0.3f + 0.01f * p;
    base.evaluate(gui);
    const std::vector<float> before = snapshot(base);

    // Component index in the snapshot -> uniform name, for posterize grouping.
    std::vector<std::string> owner;
    // Index-to-uniform map assuming five snapshot entries per uniform: four floats and the
    // integer.
    for (int p = 0; p < 3; ++p)
        for (const UniformValue& u : base.passTable(p))
            for (int c = 0; c < 5; ++c) owner.push_back(u.name);
    // Strips "Invert" or "Switch" from posterize names. ch1PosterizeInvert and ch1PosterizeSwitch
    // then count as ch1Posterize, so one knob moving all three is still one thing.
    auto stem = [](std::string n) {
        for (const char* s : {"Invert", "Switch"})
            if (n.size() > std::string(s).size() && n.ends_with(s) && n.find("Posterize") != std::string::npos)
                n.resize(n.size() - std::string(s).size());
        return n;
    };

    int usedTotal = 0;
    std::set<int> phasesReached;
    std::set<std::size_t> componentsReached;
    for (const GroupInfo& g : kGroups) {
        for (int k = 0; k < g.used; ++k) {
            ++usedTotal;
            // Reaches the element through the group's member pointer. It is set to 0.5 for this
            // run only and back to 0 after, so each element is tried alone against base.
            float& knob = (gui.*g.member).values[k];
            knob = 0.5f;
            // Starts from a copy of base, so phases begin at base's. evaluate runs before
            // advanceLfoPhases: values and amplitudes show in the snapshot, while a rate shows
            // only in the phases.
            ParameterEvaluation e = base;
            e.evaluate(gui);
            e.advanceLfoPhases(gui);
            knob = 0.0f;

            const std::vector<float> after = snapshot(e);
            std::set<std::string> moved;
            std::size_t changedComponents = 0;
            for (std::size_t i = 0; i < after.size(); ++i)
                if (after[i] != before[i]) {
                    moved.insert(stem(owner[i]));
                    componentsReached.insert(i);
                    ++changedComponents;
                }
            std::vector<int> phases;
            for (int p = 0; p < kOscillatorCount; ++p)
                if (e.lfoPhases[static_cast<std::size_t>(p)] != base.lfoPhases[static_cast<std::size_t>(p)])
                    phases.push_back(p);

            // Exactly one uniform stem or one phase must differ. ASSERT stops at the first element
            // that moves nothing or several things.
            ASSERT_EQ(moved.size() + phases.size(), 1u) << g.key << " element " << k;
            if (!phases.empty()) phasesReached.insert(phases[0]);
            // Outside posterize, exactly one component may change.
            if (!moved.empty() && moved.begin()->find("Posterize") == std::string::npos) {
                EXPECT_EQ(changedComponents, 1u) << g.key << " element " << k;
            }
        }
    }
    // 432 used elements in all. Rate elements must reach all 117 phases, so every oscillator has
    // one.
    EXPECT_EQ(usedTotal, 432);
    EXPECT_EQ(phasesReached.size(), 117u);
}

// A preset can hold any float in an oscillator's rate or amplitude. Each is
// held to the knob's range -1..1 where it is used, not a number counts as 0,
// and a silent oscillator adds exactly nothing: the uniform it modulates
// stays exactly what the knob alone gives, however long the phases run.
TEST(ParameterEvaluation, OscillatorRatesAndAmplitudesAreHeldToTheKnobRange) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Each out-of-range or NaN input is compared with a run using in-range values: held to −1..1,
    // with NaN counted as 0.
    struct Case {
        const char* what;
        float amplitude, rate;
        float sameAsAmplitude, sameAsRate;  // in range: what the run must equal
    };
    const Case cases[] = {
        {"silent with an absurd rate", 0.0f, 3.0e38f, 0.0f, 1.0f},
        {"silent with an absurd negative rate", 0.0f, -3.0e38f, 0.0f, -1.0f},
        {"silent with an infinite rate", 0.0f, kInf, 0.0f, 1.0f},
        {"silent with a rate that is not a number", 0.0f, kNaN, 0.0f, 0.0f},
        {"full with an absurd rate", 1.0f, 3.0e38f, 1.0f, 1.0f},
        {"full with a rate past the knob", 0.5f, 1.5f, 0.5f, 1.0f},
        {"amplitude past the knob", 4.0f, 0.3f, 1.0f, 0.3f},
        {"negative amplitude past the knob", -1.0e30f, 0.3f, -1.0f, 0.3f},
        {"infinite amplitude", -kInf, 0.3f, -1.0f, 0.3f},
        {"amplitude that is not a number", kNaN, 0.3f, 0.0f, 0.3f},
    };
    // The modulated components: ch1 rotate (phase 3, amplitude 6, rate 7) and
    // the fb1 x shear (Lfo2 amplitude 4, rate 5), each with a knob of its own.
    auto run = [](float amplitude, float rate) {
        // A fresh GuiApp and evaluation per run. After 40 advances the run returns ch1 rotate,
        // fb1's x-shear component, and phases 3 and 27.
        GuiApp gui;
        gui.ch1Adjust.values[3] = 0.25f;
        gui.ch1AdjustLfo.values[6] = amplitude;
        gui.ch1AdjustLfo.values[7] = rate;
        gui.fb1Geo1.values[6] = -0.5f;
        gui.fb1Geo1Lfo2.values[4] = amplitude;
        gui.fb1Geo1Lfo2.values[5] = rate;
        ParameterEvaluation e;
        e.rewriteSizeRanges(1280, 720);
        for (int f = 0; f < 40; ++f) e.advanceLfoPhases(gui);
        e.evaluate(gui);
        return std::vector<float>{component(e, "ch1Rotate", 0), component(e, "fb1ShearMatrix", 1), e.lfoPhases[3],
                                  e.lfoPhases[27]};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> got = run(c.amplitude, c.rate);
        const std::vector<float> expected = run(c.sameAsAmplitude, c.sameAsRate);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Exact equality, not FLOAT_EQ: once held to range, both runs do the same arithmetic.
            EXPECT_TRUE(std::isfinite(got[i])) << i;
            EXPECT_EQ(got[i], expected[i]) << i;
        }
        // A silent oscillator must leave exactly the knob's value: 0.25π for rotate and −0.25 ×
        // −0.5 = 0.125 for the shear term. An infinite phase would make sin NaN, and 0 × NaN is
        // NaN, so the rate must be held for this to stay exact.
        if (c.sameAsAmplitude == 0.0f) {
            EXPECT_EQ(got[0], 0.25f * kPi);
            EXPECT_EQ(got[1], -0.5f * -0.25f);
        }
    }
}

}  // namespace
