// Output layouts, read back from the window: where each block lands, the
// fitted widths and overhangs, and the tint of the lasting colour.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GlTestWindow.h"
#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/gl/Draw.h"

namespace enginetest {
namespace {

class Layouts : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL();
        kit::resetDrawState();
        gui = std::make_shared<GuiApp>();
        app = std::make_shared<ofApp>();
        app->gui = gui;
        W = ofGetWidth();
        H = ofGetHeight();
        ASSERT_EQ(W, 320);
        ASSERT_EQ(H, 180);
    }
    void TearDown() override {
        if (!glWindow()) return;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        kit::resetDrawState();
    }

    // Blocks 1, 2, 3 in red, green and blue, at the given size.
    void fillBlocks(int w, int h) {
        const int colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        ofFbo* blocks[3] = {&app->block1Fbo, &app->block2Fbo, &app->block3Fbo};
        for (int i = 0; i < 3; ++i) {
            blocks[i]->allocate(w, h);
            blocks[i]->begin();
            ofClear(static_cast<float>(colours[i][0]), static_cast<float>(colours[i][1]), static_cast<float>(colours[i][2]), 255);
            blocks[i]->end();
        }
    }

    void drawLayout(int selection) {
        gui->drawSelection = selection;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        kit::setupScreen(W, H, false);
        app->drawOutputLayout();
        window.assign(static_cast<size_t>(W * H * 4), 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    }

    // 'r', 'g', 'b', '0' (black) or '?' at window pixel (x, y), y from the top.
    char at(int x, int y) const {
        const Rgba p = pixelAt(window, W, x, H - 1 - y);
        if (p.r > 200 && p.g < 50 && p.b < 50) return 'r';
        if (p.g > 200 && p.r < 50 && p.b < 50) return 'g';
        if (p.b > 200 && p.r < 50 && p.g < 50) return 'b';
        if (p.r < 50 && p.g < 50 && p.b < 50) return '0';
        return '?';
    }

    std::shared_ptr<GuiApp> gui;
    std::shared_ptr<ofApp> app;
    std::vector<unsigned char> window;
    int W = 0, H = 0;
};

TEST_F(Layouts, TilesTouchWithoutOverlapWhenTheAspectsMatch) {
    fillBlocks(64, 36);  // 16:9 like the window
    drawLayout(3);
    // Block 1 top left (0..160 x 0..90), block 2 top right, block 3 bottom
    // centre (80..240 x 90..180), black beside block 3.
    EXPECT_EQ(at(1, 1), 'r');
    EXPECT_EQ(at(158, 88), 'r');
    EXPECT_EQ(at(161, 1), 'g');
    EXPECT_EQ(at(318, 88), 'g');
    EXPECT_EQ(at(81, 91), 'b');
    EXPECT_EQ(at(238, 178), 'b');
    EXPECT_EQ(at(78, 120), '0');
    EXPECT_EQ(at(242, 120), '0');
}

TEST_F(Layouts, OneBlockFillsTheWindowHeightCentred) {
    fillBlocks(64, 48);  // 4:3 into 320 x 180: 240 wide at x = 40
    const struct {
        int selection;
        char colour;
    } cases[] = {{0, 'r'}, {1, 'g'}, {2, 'b'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        drawLayout(c.selection);
        EXPECT_EQ(at(38, 90), '0');
        EXPECT_EQ(at(41, 1), c.colour);
        EXPECT_EQ(at(278, 178), c.colour);
        EXPECT_EQ(at(281, 90), '0');
    }
}

TEST_F(Layouts, WidePicturesOverhangTheirTilesAndLaterTilesCoverEarlierOnes) {
    fillBlocks(96, 36);  // 8:3: each tile 240 x 90
    drawLayout(3);
    // Block 2 from x = 120, block 1 from -40 to 200 over it, block 3 from
    // x = 40 to 280 in the lower half.
    EXPECT_EQ(at(1, 45), 'r');
    EXPECT_EQ(at(198, 45), 'r');
    EXPECT_EQ(at(202, 45), 'g');
    EXPECT_EQ(at(318, 45), 'g');
    EXPECT_EQ(at(38, 135), '0');
    EXPECT_EQ(at(42, 135), 'b');
    EXPECT_EQ(at(278, 135), 'b');
    EXPECT_EQ(at(282, 135), '0');
}

TEST_F(Layouts, OtherSelectionsShowOnlyTheBackground) {
    fillBlocks(64, 36);
    for (int selection : {4, -1, 1000}) {
        drawLayout(selection);
        for (int x : {1, 100, 200, 318})
            for (int y : {1, 90, 178}) EXPECT_EQ(at(x, y), '0') << selection << " " << x << " " << y;
    }
}

TEST_F(Layouts, BlocksAreShownInTheLastingColour) {
    fillBlocks(64, 36);
    app->block1Fbo.begin();
    ofClear(255, 255, 255, 255);
    app->block1Fbo.end();
    ofSetColor(0, 255, 255);  // as an overlay would leave it
    drawLayout(0);
    const Rgba p = pixelAt(window, W, 160, H / 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 255);
}

TEST(LayoutMaths, FittedDrawsOfUnallocatedBlocksDrawNothing) {
    REQUIRE_GL();
    ofApp app;
    app.gui = std::make_shared<GuiApp>();
    app.drawFboFittedAt(app.block1Fbo, {160.0f, 90.0f}, 3, 4);
    app.drawOutputLayout();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace enginetest
