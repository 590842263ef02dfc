// The whole engine with the repository's programs and two solid-colour
// inputs: the neutral state carries each block's input through unchanged,
// and the output window shows layout 3 with no GL error.
#include <GL/glew.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "EngineFixture.h"
#include "kit/gl/ofShader.h"

namespace enginetest {
namespace {

class Pipeline : public EngineFixture {
protected:
    void SetUp() override {
        realShaders = true;
        solidInputs = true;
        EngineFixture::SetUp();
    }

    static void expectNear(const Rgba& p, int r, int g, int b) {
        EXPECT_NEAR(p.r, r, 2);
        EXPECT_NEAR(p.g, g, 2);
        EXPECT_NEAR(p.b, b, 2);
        EXPECT_EQ(p.a, 255);
    }
};

TEST_F(Pipeline, NeutralStateCarriesEachBlocksInputThrough) {
    for (int i = 0; i < 4; ++i) frame();
    // Block 1 is channel 1 (input 1, red); block 2 its input (input 2,
    // green); block 3 is block 1. Checked over the whole frame.
    for (int x : {0, width / 3, width - 1})
        for (int y : {0, height / 2, height - 1}) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            expectNear(pixelAt(lastStored(1), width, x, y), 200, 0, 0);
            expectNear(pixelAt(lastStored(2), width, x, y), 0, 150, 0);
            expectNear(pixelAt(read(app->block3Fbo), width, x, y), 200, 0, 0);
        }
}

TEST_F(Pipeline, ThreeHundredFramesOfLayoutThreeWithoutGlErrors) {
    gui->drawSelection = 3;
    gui->b1DancingLine = true;
    gui->fb1MixAndKey.values[0] = 0.4f;
    gui->fb1Geo1.values[3] = 0.1f;
    for (int i = 0; i < 300; ++i) {
        frame();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << i;
    }
    // Block 3 at the bottom centre of the window shows block 1 (red, and
    // whatever the figure and its feedback add).
    std::vector<unsigned char> win(static_cast<size_t>(ofGetWidth() * ofGetHeight() * 4));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, ofGetWidth(), ofGetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, win.data());
    const Rgba bottomCentre = pixelAt(win, ofGetWidth(), ofGetWidth() / 2, ofGetHeight() / 4);  // rows from the bottom
    EXPECT_GT(bottomCentre.r + bottomCentre.g + bottomCentre.b, 0);
    const Rgba bottomLeft = pixelAt(win, ofGetWidth(), 2, 2);
    EXPECT_EQ(bottomLeft.r + bottomLeft.g + bottomLeft.b, 0);  // beside block 3: background
}

TEST_F(Pipeline, EveryUniformTheProgramsUseIsSentAndEveryNameSentIsDeclared) {
    kit::UniformRecorder recorder;
    frame();
    const ofShader* shaders[3] = {&app->shader1, &app->shader2, &app->shader3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const GLuint program = shaders[i]->getProgram();
        std::set<std::string> sent;
        for (const auto& call : recorder.calls())
            if (call.program == program) sent.insert(call.name);
        EXPECT_GT(sent.size(), 20u);

        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint u = 0; u < count; ++u) {
            char name[256] = {0};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, static_cast<GLuint>(u), sizeof(name) - 1, nullptr, &size, &type, name);
            const std::string n(name);
            if (n == "modelViewProjectionMatrix" || n == "tex0") continue;
            EXPECT_TRUE(sent.count(n)) << n << " is used by the program but never set";
        }

        std::ifstream in(std::string(SYNTH_DATA_DIR) + "/shadersGL3/shader" + std::to_string(i + 1) + ".frag");
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (const std::string& n : sent) {
            const std::regex declared("uniform\\s+\\w+\\s+" + n + "\\s*(=[^;]*)?;");
            EXPECT_TRUE(std::regex_search(source, declared)) << n << " is sent but not declared";
        }
    }
}

}  // namespace
}  // namespace enginetest
