// The GUI binding on a real GL 3.2 core window (Xvfb, Mesa): the backends
// render into the window, and the binding can be destroyed before or after
// its window without touching a dead context.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <vector>

#include "kit/core/app.h"
#include "support/GlWindow.h"
#include "kit/gui/ofxImGui.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 36;

class GuiBindingGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
        window_ = testsupport::makeHiddenGlWindow(kW, kH);
    }
    void TearDown() override { kit::setCurrentWindow(nullptr); }

    // One frame with a window filling the display, drawn on black.
    static void drawFrame(ofxImGui::Gui& gui) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gui.begin();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kW, kH));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 0, 0, 1));
        ImGui::Begin("binding", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImGui::End();
        ImGui::PopStyleColor();
        gui.end();
    }
    static std::vector<unsigned char> readPixels() {
        std::vector<unsigned char> px(kW * kH * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    std::shared_ptr<ofAppBaseWindow> window_;
};

TEST_F(GuiBindingGl, RendersTheFrameIntoItsWindow) {
    ofxImGui::Gui gui;
    gui.setup(nullptr, true);
    ASSERT_TRUE(gui.isSetup());
    EXPECT_FALSE(gui.isHeadless());
    drawFrame(gui);
    drawFrame(gui);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(kW));
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.y, static_cast<float>(kH));
    const auto px = readPixels();
    const unsigned char* centre = &px[((kH / 2) * kW + kW / 2) * 4];
    EXPECT_GT(centre[0], 200) << "the window background is drawn";
    EXPECT_LT(centre[1], 50);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiBindingGl, OutlivingItsWindowMakesNoCallIntoTheDeadContext) {
    auto gui = std::make_unique<ofxImGui::Gui>();
    gui->setup(nullptr, true);
    drawFrame(*gui);
    kit::setCurrentWindow(nullptr);
    window_.reset();  // the window and its GL context go first, as at the end of the loop
    gui.reset();
    SUCCEED();
}

}  // namespace
