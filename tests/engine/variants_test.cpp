// Program variants inside the running engine: a variant draws the same
// pixels as the full program in every state it is chosen for, a pass that
// switches programs still draws with the previous frame's uniforms and
// textures, and a variant that does not build leaves the full program
// drawing. The pixels and the switches are checked on both roads a driver
// may give the variants: fragment programs in pipelines, or whole programs
// where it cannot combine separate ones.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "app/GroupTable.h"
#include "engine/variants/StageTable.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "storage/PresetDocument.h"

namespace {

using enginetest::Rgba;

struct State {
    std::string name;
    std::function<void(GuiApp&)> set;
};
void PrintTo(const State& state, std::ostream* os) {
    *os << state.name;
}

void firstLight(GuiApp& gui) {
    const std::filesystem::path folder = std::filesystem::path(SYNTH_DATA_DIR) / "presets" / "factory";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("slot_1_", 0) == 0) {
            std::ifstream in(entry.path());
            storage::ApplyReport report;
            storage::applyPresetDocument(gui, nlohmann::json::parse(in), report);
            return;
        }
    ADD_FAILURE() << "no factory slot 1 preset";
}

// Where the driver combines separate programs, every variant is a fragment
// program drawn in a pipeline after its pass's one vertex program; where it
// cannot, a whole program of its own. This driver can, so the kit's switch
// makes it take the other road too.
enum class Road { Pipelines, WholePrograms };
const char* roadName(Road road) {
    return road == Road::Pipelines ? "Pipelines" : "WholePrograms";
}
void PrintTo(Road road, std::ostream* os) {
    *os << roadName(road);
}
const auto kRoads = ::testing::Values(Road::Pipelines, Road::WholePrograms);

// Before the fixture builds any program (a pass asks at its first draw).
void takeRoad(Road road) {
    kit::gl::setSeparateProgramsAllowed(road == Road::Pipelines);
}
// After the engine and its programs are gone.
void leaveRoad() {
    kit::gl::setSeparateProgramsAllowed(true);
}
// With a context current: whether this driver has the road at all.
bool roadOpen(Road road) {
    return road == Road::WholePrograms || kit::gl::separatePrograms();
}
// The program kit::gl holds active now is a pipeline of two programs.
bool pipelineActive() {
    return kit::gl::activeVertexProgram() != kit::gl::activeProgram();
}

std::vector<State> states() {
    std::vector<State> list = {{"neutral", [](GuiApp&) {}}};
    for (int p = 0; p < kProgramCount; ++p) {
        const auto stages = programStages(p);
        for (const Stage& stage : stages)
            list.push_back({std::string(stage.leaveOut + 3), [p, &stage](GuiApp& gui) {
                                if (stage.parent >= 0) enginetest::switchStageOn(gui, programStages(p)[stage.parent]);
                                enginetest::switchStageOn(gui, stage);
                            }});
    }
    list.push_back({"firstLight", firstLight});
    list.push_back({"tunnel", [](GuiApp& gui) {
                        for (ParameterGroup* g : {&gui.fb1MixAndKey, &gui.fb2MixAndKey}) g->values[0] = 0.45f;
                        for (ParameterGroup* g : {&gui.fb1Geo1, &gui.fb2Geo1}) {
                            g->values[2] = 0.04f;
                            g->values[3] = 0.01f;
                        }
                        for (ParameterGroup* g : {&gui.fb1Color1, &gui.fb2Color1}) g->values[0] = 0.02f;
                        gui.finalMixAndKey.values[0] = 0.25f;
                    }});
    // Boost alone in every filter, every layer mixed in: the variants read
    // no average, the full program reads the stand-ins at a weight of 0.
    list.push_back({"boostWithoutBlur", [](GuiApp& gui) {
                        for (ParameterGroup* g : {&gui.ch2MixAndKey, &gui.fb1MixAndKey, &gui.fb2MixAndKey})
                            g->values[0] = 0.5f;
                        gui.finalMixAndKey.values[0] = 0.25f;
                        for (ParameterGroup* g : {&gui.ch1Adjust, &gui.ch2Adjust, &gui.block2InputAdjust}) {
                            g->values[11] = 1.0f;  // blur radius
                            g->values[14] = 0.3f;  // boost
                        }
                        for (ParameterGroup* g : {&gui.fb1Filters, &gui.fb2Filters}) {
                            g->values[1] = 1.0f;
                            g->values[8] = 0.3f;
                        }
                        for (ParameterGroup* g : {&gui.block1Filters, &gui.block2Filters}) {
                            g->values[1] = 1.0f;
                            g->values[4] = 0.3f;
                        }
                    }});
    // Blur cancelling sharpen in every filter (sharpen's range is 0.6 on
    // the feedback filters), with boost, every layer mixed in: the filters'
    // weights are 0, the variants read no average, the full program reads
    // the stand-ins at a weight of 0.
    list.push_back({"blurCancelsSharpen", [](GuiApp& gui) {
                        for (ParameterGroup* g : {&gui.ch2MixAndKey, &gui.fb1MixAndKey, &gui.fb2MixAndKey})
                            g->values[0] = 0.5f;
                        gui.finalMixAndKey.values[0] = 0.25f;
                        for (ParameterGroup* g : {&gui.ch1Adjust, &gui.ch2Adjust, &gui.block2InputAdjust}) {
                            g->values[10] = g->values[12] = 0.5f;  // blur, sharpen
                            g->values[11] = 1.0f;                  // blur radius
                            g->values[14] = 0.3f;                  // boost
                        }
                        for (ParameterGroup* g : {&gui.fb1Filters, &gui.fb2Filters}) {
                            g->values[0] = 0.3f;
                            g->values[2] = 0.5f;
                            g->values[8] = 0.3f;
                        }
                        for (ParameterGroup* g : {&gui.block1Filters, &gui.block2Filters}) {
                            g->values[0] = g->values[2] = 0.5f;
                            g->values[4] = 0.3f;
                        }
                    }});
    list.push_back({"everythingOn", [](GuiApp& gui) {
                        for (int g = 0; g < kGroupCount; ++g)
                            for (int k = 0; k < 16; ++k) gui.group(g).values[k] = 0.3f - 0.04f * static_cast<float>(k);
                        gui.block1ColorizeSwitch = gui.block2ColorizeSwitch = true;
                        gui.ch1Solarize = gui.fb2HueInvert = true;
                    }});
    return list;
}

class VariantPixels : public enginetest::EngineFixture, public ::testing::WithParamInterface<std::tuple<State, Road>> {
protected:
    void SetUp() override {
        realShaders = true;
        solidInputs = true;
        takeRoad(road());
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!roadOpen(road())) GTEST_SKIP() << "the driver cannot combine separate programs";
        // The inputs are solid; the overlays drawn while the state settles
        // give both feedback loops edges for the filters.
        gui->ch1Source = 0;
        gui->ch2Source = 1;
        gui->block2InputSource = 0;
        gui->b1Septagram = gui->b1DancingLine = gui->b1LissajousBall = true;
        gui->b2Septagram = gui->b2Hypercube = true;
    }

    void TearDown() override {
        EngineFixture::TearDown();
        leaveRoad();
    }
    const State& state() const { return std::get<0>(GetParam()); }
    Road road() const { return std::get<1>(GetParam()); }

    bool variantsBound() {
        for (int p = 0; p < kProgramCount; ++p)
            if (passProgram(p).boundKey() != app->variantKeys[p]) return false;
        return true;
    }
};

// The pass drawn twice with the frame's uniforms: once by the variant the
// engine chose, once by the full program; within one 8-bit step.
TEST_P(VariantPixels, ChosenVariantDrawsWhatTheFullProgramDraws) {
    state().set(*gui);
    ASSERT_TRUE(framesUntil([&] { return variantsBound(); }));
    // Overlays move each time they are drawn: none while comparing.
    gui->b1Septagram = gui->b1DancingLine = gui->b1LissajousBall = gui->b1Hypercube = false;
    gui->b2Septagram = gui->b2DancingLine = gui->b2LissajousBall = gui->b2Hypercube = false;
    app->evaluation.evaluate(*gui);
    app->updateVariantKeys();
    for (int p = 0; p < kProgramCount; ++p) {
        SCOPED_TRACE("pass " + std::to_string(p + 1));
        renderPass(p);
        const auto [variant, full] = drawVariantThenFull(p);
        ASSERT_EQ(variant.size(), full.size());
        const auto [differing, lit] = enginetest::compareWithinOneStep(variant, full, 8);
        EXPECT_EQ(differing, 0);
        if (p == 0) {
            EXPECT_GT(lit, 0) << "nothing to compare";
        }
    }
    // The variants compared were the road's.
    int variants = 0;
    for (int p = 0; p < kProgramCount; ++p) {
        passProgram(p).begin(app->variantKeys[p]);
        if (passProgram(p).boundKey() != fullKey(p)) {
            ++variants;
            EXPECT_EQ(pipelineActive(), road() == Road::Pipelines) << "pass " << p + 1;
        }
        passProgram(p).end();
    }
    if (state().name == "neutral") {
        EXPECT_EQ(variants, kProgramCount);
    }
    // What was compared is a variant without the average's read, drawn
    // with the filters on.
    if (state().name == "blurCancelsSharpen")
        for (int p = 0; p < kProgramCount; ++p)
            for (const Stage& stage : programStages(p))
                if (std::string_view(stage.leaveOut).ends_with("_AVERAGE")) {
                    EXPECT_EQ(app->variantKeys[p] & stageBit(p, stage.leaveOut), 0u) << stage.leaveOut;
                    EXPECT_NE(app->variantKeys[p] & (StageMask{1} << stage.parent), 0u) << stage.leaveOut;
                }
}

INSTANTIATE_TEST_SUITE_P(States, VariantPixels, ::testing::Combine(::testing::ValuesIn(states()), kRoads),
                         [](const ::testing::TestParamInfo<std::tuple<State, Road>>& info) {
                             return std::get<0>(info.param).name + "_" + roadName(std::get<1>(info.param));
                         });

// Pass 1 probe that shows which program drew it: red is the feedback mix
// amount the draw ran with, green is 1 in the variant without channel 2.
const char* kSwitchProbe = R"(#version 150
uniform sampler2D tex0;
uniform float fb1MixAmount;
uniform float ch2MixAmount;
in vec2 uv;
out vec4 outputColor;
void main() {
#ifdef NO_CH2
    float variant = 1.0;
#else
    float variant = 0.0 * ch2MixAmount;
#endif
    outputColor = vec4(fb1MixAmount * 0.5, variant, 0.0, 1.0);
}
)";

class VariantSwitch : public enginetest::EngineFixture, public ::testing::WithParamInterface<Road> {
protected:
    void SetUp() override {
        takeRoad(GetParam());
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!roadOpen(GetParam())) GTEST_SKIP() << "the driver cannot combine separate programs";
    }
    void TearDown() override {
        EngineFixture::TearDown();
        leaveRoad();
    }

    // The switch probe as shader 1 with the feedback mixed in, and frames
    // until the variants with and without channel 2 are both built; their
    // keys.
    std::pair<StageMask, StageMask> buildWithAndWithoutChannel2(const char* probe) {
        EXPECT_TRUE(app->shader1.setupShaderFromSource(enginetest::kProbeVert, probe, "switch probe"));
        gui->fb1MixAndKey.values[0] = 0.5f;
        gui->ch2MixAndKey.values[0] = 0.5f;
        app->updateVariantKeys();
        const StageMask withCh2 = app->variantKeys[0];
        gui->ch2MixAndKey.values[0] = 0.0f;
        app->updateVariantKeys();
        const StageMask withoutCh2 = app->variantKeys[0];
        int n = 0;
        EXPECT_TRUE(framesUntil([&] {
            gui->ch2MixAndKey.values[0] = (++n / 3) % 2 ? 0.5f : 0.0f;
            return app->pass1Program.hasVariant(withCh2) && app->pass1Program.hasVariant(withoutCh2);
        }));
        return {withCh2, withoutCh2};
    }
};

// Channel 2 mixed in and out every third frame while the feedback amount
// changes every frame: each draw shows the amount of the frame before,
// whichever program drew it, and the programs really alternate.
TEST_P(VariantSwitch, TheDrawAfterASwitchRunsWithThePreviousFramesUniforms) {
    kit::ConsoleCapture console;
    // Both keys' variants built first (the feedback is mixed in throughout).
    buildWithAndWithoutChannel2(kSwitchProbe);
    ASSERT_FALSE(HasFailure());
    std::vector<float> amounts;
    std::vector<Rgba> drawn;
    for (int i = 0; i < 24; ++i) {
        const float amount = 0.1f * static_cast<float>(i % 9 + 1);
        gui->fb1MixAndKey.values[0] = amount;  // fb1MixAmount = 2 amount
        gui->ch2MixAndKey.values[0] = (i / 3) % 2 ? 0.5f : 0.0f;
        frame();
        amounts.push_back(amount);
        drawn.push_back(lastStoredCentre(1));
    }
    int switches = 0;
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_NEAR(drawn[i].r, amounts[i - 1] * 255.0f, 1.5f);
        // The program matches the key of the uniforms it draws with.
        const bool previousWithoutCh2 = ((i - 1) / 3) % 2 == 0;
        EXPECT_EQ(drawn[i].g > 128, previousWithoutCh2);
        if ((drawn[i].g > 128) != (drawn[i - 1].g > 128)) ++switches;
    }
    EXPECT_GE(switches, 6);
    EXPECT_EQ(console.text(), "");
}

// Every variant of a pass draws after one vertex program, built once from
// the full program's: the software renderer compiles a program's vertex
// stage again in each context, so a vertex program of its own would cost
// the window that compile on the first frame of every new variant. Without
// separate programs each variant is a whole program, its own vertex stage
// included.
TEST_P(VariantSwitch, EveryVariantOfAPassDrawsAfterTheSameVertexProgramOrIsAWholeProgram) {
    const auto [withCh2, withoutCh2] = buildWithAndWithoutChannel2(kSwitchProbe);
    ASSERT_FALSE(HasFailure());
    std::set<GLuint> vertexPrograms;
    std::set<GLuint> fragmentPrograms;
    for (int i = 0; i < 6; ++i) {
        app->pass1Program.begin(i % 2 ? withCh2 : withoutCh2);  // draws with the key before
        if (app->pass1Program.boundKey() != fullKey(0)) {
            vertexPrograms.insert(kit::gl::activeVertexProgram());
            fragmentPrograms.insert(kit::gl::activeProgram());
        }
        app->pass1Program.end();
    }
    EXPECT_EQ(fragmentPrograms.size(), 2u) << "both variants drew";
    if (GetParam() == Road::Pipelines) {
        ASSERT_EQ(vertexPrograms.size(), 1u);
        EXPECT_EQ(fragmentPrograms.count(*vertexPrograms.begin()), 0u) << "in a pipeline of two programs";
    } else {
        EXPECT_EQ(vertexPrograms, fragmentPrograms) << "each a whole program";
    }
}

// A guard that breaks only the variants: the full program keeps drawing and
// the failure is reported once, however many frames ask for the variant.
TEST_P(VariantSwitch, AVariantThatDoesNotBuildIsReportedOnceAndTheFullProgramDraws) {
    std::string broken = kSwitchProbe;
    broken.replace(broken.find("    float variant = 1.0;"), 24, "    float variant = 1.0 +;");
    ASSERT_TRUE(app->shader1.setupShaderFromSource(enginetest::kProbeVert, broken, "switch probe"));
    kit::ConsoleCapture console;
    gui->fb1MixAndKey.values[0] = 0.5f;
    EXPECT_TRUE(framesUntil([&] { return console.contains("full program stays in use"); }));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(app->pass1Program.boundKey(), fullKey(0));
    EXPECT_NEAR(lastStoredCentre(1).r, 127.5, 1.5);
    int reports = 0;
    for (const std::string& line : console.lines())
        if (line.find("full program stays in use") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(console.contains("shader1 variant.frag does not compile")) << console.text();
}

INSTANTIATE_TEST_SUITE_P(Roads, VariantSwitch, kRoads,
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(roadName(info.param)); });

// A stage that a variant left out comes back: its first draw must sample the
// texture the pass bound on its unit in the frame before, not whatever a
// program with that sampler left there. Each case starts with the variants
// drawing while every picture is black (the inputs still closed), so a unit
// left alone since then holds a black frame.
class StageComesBack : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        realShaders = true;
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gui->b1Septagram = gui->b1DancingLine = gui->b1LissajousBall = gui->b1Hypercube = false;
        gui->b2Septagram = gui->b2DancingLine = gui->b2LissajousBall = gui->b2Hypercube = false;
        gui->ch1Source = 0;  // red once the inputs open
    }
    // Frames until pass `p` draws with a variant, then a check that nothing
    // has been seen yet.
    void variantsDrawingInTheDark(int p) {
        ASSERT_TRUE(framesUntil(
            [&] { return passProgram(p).boundKey() != fullKey(p) && passProgram(p).boundKey() == app->variantKeys[p]; }));
        ASSERT_EQ(enginetest::compareWithinOneStep(lastStored(1), lastStored(1), 0).lit, 0);
        ASSERT_EQ(enginetest::compareWithinOneStep(lastStored(2), lastStored(2), 0).lit, 0);
    }
};

struct HeldLoop {
    const char* name;
    int pass;
    ParameterGroup GuiApp::*mix;
    ParameterGroup GuiApp::*filters;
    int amountElement;
};
void PrintTo(const HeldLoop& loop, std::ostream* os) {
    *os << loop.name;
}

class TemporalFilterComesBack : public StageComesBack, public ::testing::WithParamInterface<HeldLoop> {};

// A loop at full weight holds its picture; a temporal filter at full weight
// gives back the previous frame, which is that same picture. Switched on, it
// must change nothing, in the first frame it draws and after.
TEST_P(TemporalFilterComesBack, SwitchedOnInAStillLoopAtFullWeightItHoldsThePicture) {
    const HeldLoop& loop = GetParam();
    const int ring = loop.pass + 1;
    gui->block2InputSource = 1;            // red too
    ((*gui).*loop.mix).values[0] = 0.25f;  // half the loop: the input builds up in it
    variantsDrawingInTheDark(loop.pass);
    if (HasFatalFailure()) return;
    openSolidInputs();
    for (int i = 0; i < 20; ++i) frame();
    ((*gui).*loop.mix).values[0] = 0.5f;  // the whole loop: it holds what it has
    for (int i = 0; i < 3; ++i) frame();
    const std::vector<unsigned char> held = lastStored(ring);
    ASSERT_GT(enginetest::compareWithinOneStep(held, held, 100).lit, 0) << "nothing in the loop";
    const StageMask without = passProgram(loop.pass).boundKey();

    ((*gui).*loop.filters).values[loop.amountElement] = 0.5f;  // amount 1: all of the previous frame
    bool cameBack = false;
    for (int i = 0; i < 4; ++i) {
        frame();
        cameBack = cameBack || passProgram(loop.pass).boundKey() != without;
        EXPECT_EQ(enginetest::compareWithinOneStep(lastStored(ring), held, 8).differing, 0) << "frame " << i;
    }
    EXPECT_TRUE(cameBack);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, TemporalFilterComesBack,
    ::testing::Values(HeldLoop{"fb1TemporalFilter", 0, &GuiApp::fb1MixAndKey, &GuiApp::fb1Filters, 4},
                      HeldLoop{"fb2TemporalFilter", 1, &GuiApp::fb2MixAndKey, &GuiApp::fb2Filters, 4}),
    [](const ::testing::TestParamInfo<HeldLoop>& info) { return std::string(info.param.name); });

struct MixedIn {
    const char* name;
    int pass;
    std::function<void(GuiApp&)> setUp, mixIn;
    bool resize;  // the processing size changes (every framebuffer is new) before the mix
};
void PrintTo(const MixedIn& c, std::ostream* os) {
    *os << c.name;
}

class LayerComesBack : public StageComesBack, public ::testing::WithParamInterface<MixedIn> {
protected:
    // What the pass drew in the frame just served.
    std::vector<unsigned char> drawn(int p) {
        return p == 0 ? lastStored(1) : p == 1 ? lastStored(2) : read(app->block3Fbo);
    }
};

// The frame a layer is mixed in, against the full programs drawing that
// same frame again.
TEST_P(LayerComesBack, TheFrameItIsMixedInEqualsTheFullProgram) {
    const MixedIn& c = GetParam();
    c.setUp(*gui);
    variantsDrawingInTheDark(c.pass);
    if (HasFatalFailure()) return;
    openSolidInputs();
    if (c.resize) {
        gui->processingXRes = 80;
        gui->processingYRes = 45;
        gui->processingSizeChangeRequest = true;
        frame();
        gui->processingSizeChangeRequest = false;
    }
    for (int i = 0; i < 3; ++i) frame();
    const std::vector<unsigned char> before = drawn(c.pass);

    c.mixIn(*gui);
    frame();  // draws with the previous frame's uniforms: not mixed yet
    EXPECT_EQ(enginetest::compareWithinOneStep(drawn(c.pass), before, 8).differing, 0);
    frame();
    const std::vector<unsigned char> mixedIn = drawn(c.pass);

    for (int p = 0; p < kProgramCount; ++p) passProgram(p).useVariants = false;
    app->renderPass1();
    app->renderPass2();
    app->renderPass3();
    const std::vector<unsigned char> full = read(passBlock(c.pass));
    ASSERT_EQ(mixedIn.size(), full.size());
    EXPECT_GT(enginetest::compareWithinOneStep(full, before, 8).differing, 0) << "the mix changes nothing";
    const auto [differing, lit] = enginetest::compareWithinOneStep(mixedIn, full, 8);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerComesBack,
                         ::testing::Values(MixedIn{"ch2FromTheFeedback2Ring", 0,
                                                   [](GuiApp& gui) {
                                                       gui.ch2Source = 2;
                                                       gui.block2InputSource = 2;  // green
                                                   },
                                                   [](GuiApp& gui) { gui.ch2MixAndKey.values[0] = 0.25f; }, false},
                                           MixedIn{"block2OutputAfterAResize", 2,
                                                   [](GuiApp& gui) { gui.block2InputSource = 2; },
                                                   [](GuiApp& gui) { gui.finalMixAndKey.values[0] = 0.25f; }, true}),
                         [](const ::testing::TestParamInfo<MixedIn>& info) { return std::string(info.param.name); });

}  // namespace
