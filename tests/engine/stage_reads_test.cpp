// What a stage only reads cannot take it away from neutral: with every knob
// that feeds those uniforms moved (and the stages above it on), the engine
// may leave the stage out, and the variant it chooses still draws what the
// full program draws. A control filed among the reads would leave the stage
// out while it changes the picture. The modes and other int uniforms a stage
// reads come straight from the control state and are not moved here.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "app/GroupTable.h"
#include "engine/eval/ParameterEvaluation.h"
#include "engine/variants/StageTable.h"
#include "kit/video/FakeCapture.h"

namespace {

struct StageRef {
    int pass;
    std::size_t index;
};
void PrintTo(const StageRef& s, std::ostream* os) {
    *os << programStages(s.pass)[s.index].leaveOut;
}

// Every stage that reads an evaluated uniform beyond its controls.
std::vector<StageRef> stagesWithReads() {
    std::vector<StageRef> list;
    for (int p = 0; p < kProgramCount; ++p) {
        const auto stages = programStages(p);
        for (std::size_t i = 0; i < stages.size(); ++i)
            for (const char* u : stages[i].reads)
                if (!uniformSources(p, u).empty()) {
                    list.push_back({p, i});
                    break;
                }
    }
    return list;
}

class StageReads : public enginetest::EngineFixture, public ::testing::WithParamInterface<StageRef> {
protected:
    void SetUp() override {
        realShaders = true;
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Both inputs show the fake camera's test pattern, so a channel's
        // geometry has edges to move; overlays drawn while the state settles
        // give the feedback loops edges too. The inputs are not updated
        // while the pictures are compared.
        auto fake = std::make_shared<kit::FakeCaptureBackend>();
        fake->devices = {{"one", 32, 24}, {"two", 24, 16}};
        kit::setCaptureBackend(fake);
        gui->input1DeviceId = 0;
        gui->input2DeviceId = 1;
        gui->input1ChangeRequest = gui->input2ChangeRequest = 1;
        app->update();
        gui->input1ChangeRequest = gui->input2ChangeRequest = 0;
        gui->ch1Source = 0;
        gui->ch2Source = 1;
        gui->block2InputSource = 0;
        gui->b1Septagram = gui->b1LissajousBall = true;
        gui->b2Septagram = gui->b2Hypercube = true;
    }
};

TEST_P(StageReads, MovingOnlyWhatAStageReadsKeepsTheVariantExact) {
    const int p = GetParam().pass;
    const auto stages = programStages(p);
    const Stage& stage = stages[GetParam().index];
    for (int up = stage.parent; up >= 0; up = stages[static_cast<std::size_t>(up)].parent)
        enginetest::switchStageOn(*gui, stages[static_cast<std::size_t>(up)]);
    int moved = 0;
    for (const char* u : stage.reads)
        for (const UniformSource& s : uniformSources(p, u)) {
            // Negative values: a posterize knob then changes the levels but
            // leaves posterize off.
            (gui.get()->*s.group).values[s.element] = s.amplitude ? 0.6f : -0.6f;
            if (s.amplitude) (gui.get()->*s.group).values[s.rate] = 0.5f;
            ++moved;
        }
    ASSERT_GT(moved, 0);
    ASSERT_TRUE(framesUntil([&] { return passProgram(p).boundKey() == app->variantKeys[p]; }));
    gui->b1Septagram = gui->b1LissajousBall = gui->b2Septagram = gui->b2Hypercube = false;
    app->evaluation.evaluate(*gui);
    app->updateVariantKeys();
    for (int q = 0; q <= p; ++q) renderPass(q);
    const auto [variant, full] = drawVariantThenFull(p);
    const auto [differing, lit] = enginetest::compareWithinOneStep(variant, full, 8);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 0) << "nothing to compare";
}

INSTANTIATE_TEST_SUITE_P(Stages, StageReads, ::testing::ValuesIn(stagesWithReads()),
                         [](const ::testing::TestParamInfo<StageRef>& info) {
                             return std::string(programStages(info.param.pass)[info.param.index].leaveOut + 3);
                         });

}  // namespace
