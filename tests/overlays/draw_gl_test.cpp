// The kit's drawing calls on a real GL 3.2 core context (Xvfb, Mesa): where
// lines and circles land on screen and in a framebuffer, and that the calls
// leave the caller's GL bindings alone.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kit/core/app.h"
#include "support/GlWindow.h"
#include "kit/gl/Draw.h"

namespace {

// Pixel positions below are worked from these sizes; with kH = 36, y = 5 from the top is GL row
// 30.
constexpr int kW = 64;
constexpr int kH = 36;

class DrawGlTest : public ::testing::Test {
protected:
    // Without a display the test is skipped; otherwise the default framebuffer is cleared to
    // opaque black, so a zero channel later means nothing was drawn there.
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (make test runs it under Xvfb)";
        window_ = testsupport::makeHiddenGlWindow(kW, kH);
        // Resetting here keeps the colour or fill left by an earlier test from leaking in.
        kit::resetDrawState();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        kit::setCurrentWindow(nullptr);
        kit::resetDrawState();
    }

    // Pixels of the bound read target; row 0 is GL's first row.
    static std::vector<unsigned char> readPixels() {
        std::vector<unsigned char> px(kW * kH * 4);
        // Alignment 1 makes each row exactly kW * 4 bytes, which at() relies on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // This reads whichever framebuffer and read buffer are bound at the time, so each test
        // binds its target first.
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static const unsigned char* at(const std::vector<unsigned char>& px, int x, int glRow) {
        // Each pixel is four bytes and each row is kW pixels, so x = 20 on GL row 30 starts at (30
        // * 64 + 20) * 4 = 7760.
        return &px[(glRow * kW + x) * 4];
    }

    std::shared_ptr<ofAppBaseWindow> window_;
};

TEST_F(DrawGlTest, ScreenLineLandsAtItsPixelsFromTheTopLeft) {
    glReadBuffer(GL_BACK);
    kit::setupScreen(kW, kH, false);
    ofSetColor(255, 0, 0);
    // The half-pixel coordinates put the line through pixel centres on row 5, from x 4 to 40, so x
    // = 50 stays dark.
    ofDrawLine(glm::vec3(4.5f, 5.5f, 0), glm::vec3(40.5f, 5.5f, 0));
    const auto px = readPixels();
    // y = 5 from the top is GL row kH - 1 - 5.
    EXPECT_EQ(at(px, 20, kH - 1 - 5)[0], 255);
    EXPECT_EQ(at(px, 20, kH - 1 - 5)[1], 0);
    EXPECT_EQ(at(px, 20, 5)[0], 0);
    EXPECT_EQ(at(px, 50, kH - 1 - 5)[0], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawGlTest, BatchedLinesDrawEveryPairAndRecordEachLine) {
    glReadBuffer(GL_BACK);
    kit::setupScreen(kW, kH, false);
    ofSetColor(255, 255, 0);
    // More pairs than one vertex buffer holds, so the batch is split.
    std::vector<glm::vec3> points;
    for (int i = 0; i < 100; ++i) {
        // i / 30 picks one of four columns 16 pixels apart and i % 30 one of thirty rows; i = 64
        // is column 2, row 6, checked at x = 38 on GL row 29.
        const float y = 2.5f + static_cast<float>(i % 30);
        points.push_back({1.5f + static_cast<float>(i / 30) * 16, y, 0});
        points.push_back({12.5f + static_cast<float>(i / 30) * 16, y, 0});
    }
    {
        // Given true, the recorder records the lines and also lets them reach GL, whereas the
        // default recorder in the last test leaves the pixels black.
        kit::DrawRecorder rec(true);
        kit::drawLines(points.data(), static_cast<int>(points.size()));
        ASSERT_EQ(rec.lines().size(), 100u);
        // The last recorded line starts at point 198, so the pairs stay in order across the split.
        EXPECT_EQ(rec.lines()[99].a, points[198]);
    }
    const auto px = readPixels();
    for (int i : {0, 29, 64, 99}) {
        SCOPED_TRACE(i);
        const int x = 6 + (i / 30) * 16, y = 2 + i % 30;
        EXPECT_EQ(at(px, x, kH - 1 - y)[0], 255);
        EXPECT_EQ(at(px, x, kH - 1 - y)[1], 255);
    }
}

TEST_F(DrawGlTest, FilledAndOutlinedCirclesThroughTheMatrixStack) {
    glReadBuffer(GL_BACK);
    kit::setupScreen(kW, kH, false);
    ofSetColor(0, 255, 0);
    ofPushMatrix();
    ofTranslate(16, 18);
    ofDrawEllipse(0, 0, 20, 20);  // filled: centre lit
    ofPopMatrix();
    ofNoFill();
    ofDrawCircle(48, 18, 10);  // outline: centre dark, rim lit
    ofFill();
    const auto px = readPixels();
    const int row = kH - 1 - 18;
    EXPECT_EQ(at(px, 16, row)[1], 255);
    EXPECT_EQ(at(px, 48, row)[1], 0);
    int rim = 0;
    // The rim of radius 10 about x = 48 lies near x = 38, so any lit pixel from 36 to 40 counts.
    for (int x = 36; x <= 40; ++x) rim += at(px, x, row)[1] == 255;
    EXPECT_GT(rim, 0);
    // x = 30 lies past the filled circle's edge at 26 and before the rim at 38.
    EXPECT_EQ(at(px, 30, row)[1], 0);  // between them
}

TEST_F(DrawGlTest, FramebufferSetUpKeepsRowZeroAtThePictureTop) {
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // With true, texture row 0 is the picture's top, so the dot at y = 5 lands on row 5 rather
    // than row 30.
    kit::setupScreen(kW, kH, true);
    ofSetColor(0, 0, 255);
    ofDrawCircle(10, 5, 3);
    const auto px = readPixels();
    // The first row of the texture is the picture's top: the dot is at row 5.
    EXPECT_EQ(at(px, 10, 5)[2], 255);
    EXPECT_EQ(at(px, 10, kH - 1 - 5)[2], 0);

    // The default framebuffer is bound again before deleting, so later calls do not target a
    // deleted object.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
}

TEST_F(DrawGlTest, DrawingLeavesTheCallersProgramAndVertexArrayBound) {
    GLint vaoBefore = 0, programBefore = 0;
    // The vertex array and program bound before drawing must still be bound afterwards.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoBefore);
    glGetIntegerv(GL_CURRENT_PROGRAM, &programBefore);
    kit::setupScreen(kW, kH, false);
    ofDrawLine(0, 0, 10, 10);
    ofDrawEllipse(5, 5, 4, 4);
    GLint vaoAfter = -1, programAfter = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoAfter);
    glGetIntegerv(GL_CURRENT_PROGRAM, &programAfter);
    EXPECT_EQ(vaoAfter, vaoBefore);
    EXPECT_EQ(programAfter, programBefore);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawGlTest, RecorderWithoutDrawingKeepsGlUntouched) {
    glReadBuffer(GL_BACK);
    kit::setupScreen(kW, kH, false);
    {
        // The ellipse is recorded but not drawn: it is counted, and the cleared pixel at its
        // centre stays black.
        kit::DrawRecorder rec;
        ofSetColor(255);
        ofDrawEllipse(32, 18, 30, 30);
        EXPECT_EQ(rec.ellipses().size(), 1u);
    }
    const auto px = readPixels();
    EXPECT_EQ(at(px, 32, 18)[0], 0);
}

}  // namespace
