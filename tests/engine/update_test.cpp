// ofApp::update on a recording window: the order and conditions of the
// window requests and the full-screen key.
#include <gtest/gtest.h>

#include <memory>

#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/log.h"

namespace {

class Update : public ::testing::Test {
protected:
    void SetUp() override {
        previous = ofGetCurrentWindow();
        kit::setCurrentWindow(&window);
        gui = std::make_shared<GuiApp>();
        gui->input1ChangeRequest = 0;
        gui->input2ChangeRequest = 0;
        gui->processingSizeChangeRequest = false;
        gui->appWindowReshapeRequest = false;
        app = std::make_shared<ofApp>();
        app->gui = gui;
        fullScreenKeyRequest = false;
    }
    void TearDown() override {
        fullScreenKeyRequest = false;
        kit::setCurrentWindow(previous);
    }

    kit::RecordingWindow window{640, 480};
    ofAppBaseWindow* previous = nullptr;
    std::shared_ptr<GuiApp> gui;
    std::shared_ptr<ofApp> app;
};

TEST_F(Update, FullScreenKeyFlipsAFlagThatTheNextUpdateConsumes) {
    app->keyPressed('f');
    app->keyPressed('f');  // twice before an update: nothing happens
    app->keyPressed('g');
    app->update();
    EXPECT_TRUE(window.calls.empty());
    app->keyPressed('f');
    app->update();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"toggleFullscreen"}));
    EXPECT_FALSE(fullScreenKeyRequest);
    app->update();
    EXPECT_EQ(window.calls.size(), 1u);
}

TEST_F(Update, KeyAndPanelRequestInOneUpdateToggleTwice) {
    app->keyPressed('f');
    gui->fullScreenToggleRequest = true;
    app->update();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"toggleFullscreen", "toggleFullscreen"}));
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_TRUE(gui->fullScreenToggleRequest);  // the engine never lowers a request
}

TEST_F(Update, ReshapeResizesBeforeItMoves) {
    gui->appWindowReshapeRequest = true;
    gui->appWidth = 800;
    gui->appHeight = 600;
    gui->appXPosition = -1280;
    gui->appYPosition = 40;
    app->update();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"setWindowShape 800 600", "setWindowPosition -1280 40"}));
    EXPECT_TRUE(gui->appWindowReshapeRequest);
}

TEST_F(Update, InputRequestsOtherThanOneDoNothing) {
    kit::ConsoleCapture console;
    gui->input1ChangeRequest = 2;
    gui->input2ChangeRequest = -1;
    app->update();
    EXPECT_TRUE(console.lines().empty()) << console.text();
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(Update, EveryUpdateAdvancesTheOscillators) {
    gui->ch1AdjustLfo.values[1] = 1.0f;  // rate of oscillator 0
    app->update();
    app->update();
    EXPECT_FLOAT_EQ(app->evaluation.lfoPhases[0], 0.3f);
    EXPECT_EQ(app->evaluation.lfoPhases[1], 0.0f);
}

}  // namespace
