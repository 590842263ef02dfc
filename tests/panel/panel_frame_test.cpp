// The panel frame: one-frame requests, header row, font scale, tabs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PanelHarness.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "panel/PanelStatics.h"
#include "support/TestSupport.h"

using panelharness::inPanel;
using panelharness::PanelHarness;

namespace {

// Each test gets a temporary data root, captured console output and a fresh GuiApp.
struct PanelFrame : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
};

TEST_F(PanelFrame, FirstFrameGivesTheControlWindowItsStoredGeometryAndLowersNothing) {
    PanelHarness h(app);
    app.guiWidth = 1200;
    app.guiHeight = 5000;
    app.guiXPosition = 33;
    app.guiYPosition = 77;
    // The flags are lowered before the first frame so that the test can see that frame raise the
    // reshape and size requests and leave the input requests at 1.
    app.appWindowReshapeRequest = false;
    app.processingSizeChangeRequest = false;
    app.input1ChangeRequest = 1;
    app.input2ChangeRequest = 1;
    h.frame();
    ASSERT_GE(h.window().calls.size(), 2u);
    EXPECT_EQ(h.window().calls[0], "setWindowShape 1200 5000");
    EXPECT_EQ(h.window().calls[1], "setWindowPosition 33 77");
    EXPECT_TRUE(app.appWindowReshapeRequest);
    EXPECT_TRUE(app.processingSizeChangeRequest);
    EXPECT_EQ(app.input1ChangeRequest, 1);
    EXPECT_EQ(app.input2ChangeRequest, 1);
    EXPECT_FALSE(app.firstFrame);

    // The second frame lowers every one-frame request, and the window calls stay at the two made
    // on the first frame.
    h.frame();
    EXPECT_FALSE(app.appWindowReshapeRequest);
    EXPECT_FALSE(app.processingSizeChangeRequest);
    EXPECT_EQ(app.input1ChangeRequest, 0);
    EXPECT_EQ(app.input2ChangeRequest, 0);
    EXPECT_EQ(h.window().calls.size(), 2u) << "the geometry is applied on the first frame only";
}

// What the engine's update would see of one request.
struct RequestCase {
    const char* name;
    // seen reports whether the engine's update, run at that point in the loop, would find the
    // request raised.
    std::function<bool(const GuiApp&)> seen;
    // One panel frame that raises the request (a click, or an action of the
    // frame such as a settings dialog); nullptr: the first frame raises it.
    std::function<void(GuiApp&, PanelHarness&)> raisingFrame;
};

std::vector<RequestCase> requestCases() {
    return {
        {"first frame: output reshape", [](const GuiApp& a) { return a.appWindowReshapeRequest; }, nullptr},
        {"first frame: processing size", [](const GuiApp& a) { return a.processingSizeChangeRequest; }, nullptr},
        {"full screen button", [](const GuiApp& a) { return a.fullScreenToggleRequest; },
         [](GuiApp&, PanelHarness& h) { h.click(inPanel({"full screen output toggle"})); }},
        {"input 1 change", [](const GuiApp& a) { return a.input1ChangeRequest != 0; },
         [](GuiApp& a, PanelHarness& h) {
             // Input, reshape and size requests are raised by an action during a frame. This runs
             // an ordinary frame and then sets the flag, as such an action would.
             h.frame();
             a.input1ChangeRequest = 1;
         }},
        {"input 2 change", [](const GuiApp& a) { return a.input2ChangeRequest != 0; },
         [](GuiApp& a, PanelHarness& h) {
             h.frame();
             a.input2ChangeRequest = 1;
         }},
        {"output reshape", [](const GuiApp& a) { return a.appWindowReshapeRequest; },
         [](GuiApp& a, PanelHarness& h) {
             h.frame();
             a.appWindowReshapeRequest = true;
         }},
        {"processing size", [](const GuiApp& a) { return a.processingSizeChangeRequest; },
         [](GuiApp& a, PanelHarness& h) {
             h.frame();
             a.processingSizeChangeRequest = true;
         }},
    };
}

// Each raise is seen by exactly one engine update, whichever window the loop
// serves first.
TEST_F(PanelFrame, EachRequestIsSeenByExactlyOneEngineUpdateInEitherLoopOrder) {
    for (const RequestCase& c : requestCases()) {
        for (bool panelFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (panelFirst ? ", panel first" : ", engine first"));
            GuiApp a;
            PanelHarness h(a);
            // Nothing raised before the loop starts, so only this case's raise counts.
            a.input1ChangeRequest = a.input2ChangeRequest = 0;
            a.appWindowReshapeRequest = a.processingSizeChangeRequest = false;
            // Two frames pass the first frame, which raises its own requests, and the second
            // frame, which lowers them.
            if (c.raisingFrame) h.frame(2);  // past the first frame's own raises

            auto panelFrame = [&](int k) {
                // The raise happens on iteration 1. Cases without a raising frame rely on the
                // first frame's raises and just run frames.
                if (c.raisingFrame && k == 1)
                    c.raisingFrame(a, h);
                else
                    h.frame();
            };
            int seen = 0;
            // Panel-first checks right after each panel frame, and engine-first checks right
            // before it. Over six iterations, the raised flag must be observed exactly once in
            // both orders, because the next panel frame lowers it.
            for (int k = 0; k < 6; ++k) {
                if (panelFirst) {
                    panelFrame(k);
                    seen += c.seen(a) ? 1 : 0;
                } else {
                    seen += c.seen(a) ? 1 : 0;
                    panelFrame(k);
                }
            }
            EXPECT_EQ(seen, 1);
        }
    }
}

TEST_F(PanelFrame, OutputComboOverwritesDrawSelectionEveryFrame) {
    PanelHarness h(app);
    app.drawSelection = 0;
    h.frame();
    // The first frame sets drawSelection to 2 even though the test started it at 0.
    EXPECT_EQ(app.drawSelection, 2) << "the output starts with block 3 alone";
    h.selectCombo(inPanel({"##what gets drawn"}), 3, "drawAllBLOCKS");
    EXPECT_EQ(app.drawSelection, 3);
    EXPECT_EQ(panel::drawSelectionChoice, 3);
    // The combo's remembered choice of 3 overwrites this external change on the next frame.
    app.drawSelection = 1;
    h.frame();
    EXPECT_EQ(app.drawSelection, 3);
}

TEST_F(PanelFrame, FullScreenButtonRaisesItsRequestForOneFrame) {
    PanelHarness h(app);
    h.frame();
    h.click(inPanel({"full screen output toggle"}));
    EXPECT_TRUE(app.fullScreenToggleRequest);
    h.click(inPanel({"full screen output toggle"}));
    // A second press in the next frame keeps the request raised; a frame with no press lowers it.
    EXPECT_TRUE(app.fullScreenToggleRequest) << "pressed in two consecutive frames, raised in both";
    h.frame();
    EXPECT_FALSE(app.fullScreenToggleRequest);
}

TEST_F(PanelFrame, FontScaleFollowsGuiScale) {
    PanelHarness h(app);
    struct Case {
        int guiScale;
        float expected;
    };
    // Values other than 1, 2 and 3 leave the scale as it was.
    const Case cases[] = {{1, 1.0f}, {2, 1.5f}, {0, 1.5f}, {3, 2.0f}, {4, 2.0f}, {-1, 2.0f}, {1, 1.0f}, {7, 1.0f}};
    for (const Case& c : cases) {
        app.guiScale = c.guiScale;
        h.frame();
        EXPECT_FLOAT_EQ(h.fontScale(), c.expected) << "guiScale " << c.guiScale;
    }
}

// When the first guiScale is not 1, 2 or 3, the font scale starts at 1.
TEST_F(PanelFrame, FontScaleStartsAtOneForAnOddGuiScale) {
    app.guiScale = 5;
    PanelHarness h(app);
    h.frame();
    EXPECT_FLOAT_EQ(h.fontScale(), 1.0f);
}

TEST_F(PanelFrame, TabsComeInOrderAndTheTintFollowsTheLastBlockTabDrawn) {
    PanelHarness h(app);
    h.frame(2);
    const auto bar = inPanel({"GLOBALTAB"});
    EXPECT_TRUE(h.tabSelected(bar, "BLOCK_1"));
    EXPECT_EQ(panel::panelTintBlock, 1);

    h.selectTab(inPanel({"GLOBALTAB", "BLOCK_2"}));
    EXPECT_TRUE(h.tabSelected(bar, "BLOCK_2"));
    EXPECT_EQ(panel::panelTintBlock, 2);

    h.selectTab(inPanel({"GLOBALTAB", "settings"}));
    EXPECT_TRUE(h.tabSelected(bar, "settings"));
    EXPECT_EQ(panel::panelTintBlock, 2) << "the settings tab keeps the last block tab's tint";

    h.selectTab(inPanel({"GLOBALTAB", "BLOCK_3"}));
    EXPECT_EQ(panel::panelTintBlock, 3);
}

// The grey buttons above each block tab's sub-tabs.
TEST_F(PanelFrame, ResetsRowsResetTheirStages) {
    struct Case {
        const char* tab;
        const char* button;
        bool block1Inputs, fb1, block2Input, fb2;
    };
    // Each row names a tab, a reset button and which stages that button must zero. A stage counts
    // as reset when its first value is 0 and, for fb1 and fb2, its delay time is 1.
    const Case cases[] = {
        {"BLOCK_1", "reset inputs", true, false, false, false}, {"BLOCK_1", "reset fb1", false, true, false, false},
        {"BLOCK_1", "reset BLOCK_1", true, true, false, false}, {"BLOCK_2", "reset input", false, false, true, false},
        {"BLOCK_2", "reset fb2", false, false, false, true},    {"BLOCK_2", "reset BLOCK_2", false, false, true, true},
    };
    PanelHarness h(app);
    h.frame(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " / " + c.button);
        h.selectTab(inPanel({"GLOBALTAB", c.tab}));
        // Each case starts with every stage at 0.5 and both delay times at 40, so only the stages
        // the button resets change.
        app.ch1Adjust.values[0] = app.fb1Geo1.values[0] = app.block2InputAdjust.values[0] = app.fb2Geo1.values[0] =
            0.5f;
        app.fb1DelayTime = app.fb2DelayTime = 40;
        h.click(inPanel({"GLOBALTAB", c.tab, c.button}));
        EXPECT_EQ(app.ch1Adjust.values[0] == 0.0f, c.block1Inputs);
        EXPECT_EQ(app.fb1Geo1.values[0] == 0.0f, c.fb1);
        EXPECT_EQ(app.fb1DelayTime == 1, c.fb1);
        EXPECT_EQ(app.block2InputAdjust.values[0] == 0.0f, c.block2Input);
        EXPECT_EQ(app.fb2Geo1.values[0] == 0.0f, c.fb2);
        EXPECT_EQ(app.fb2DelayTime == 1, c.fb2);
    }
}

// The panel lays itself out on the control window's current size: a resize
// (or the stored geometry applied on the first frame) reaches it at the next
// frame, and a minimised window still gives it a size to lay out on.
TEST_F(PanelFrame, TheDisplayFollowsTheControlWindowsSizeEachFrame) {
    PanelHarness h(app);
    app.guiWidth = 900;
    app.guiHeight = 700;
    h.frame(2);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 900.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 700.0f);
    h.window().setWindowShape(1024, 4000);
    h.frame();
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1024.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 4000.0f);
    h.window().setWindowShape(0, 0);
    h.frame();
    // A window shrunk to 0 by 0 still gives a display size of 1 by 1.
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 1.0f);
}

TEST_F(PanelFrame, TheCloseBoxChangesNothing) {
    PanelHarness h(app);
    h.frame(2);
    h.click(inPanel({"#CLOSE"}));
    h.frame();
    // Clicking the close box and running another frame leaves the panel window active and its
    // buttons still working.
    EXPECT_TRUE(h.windowActive(panelharness::kPanelTitle));
    h.click(inPanel({"full screen output toggle"}));
    EXPECT_TRUE(app.fullScreenToggleRequest);
}

}  // namespace
