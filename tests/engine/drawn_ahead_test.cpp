// The full programs are drawn ahead in the state their passes draw in, so a
// fall-back to one after start-up finds its machine code made. The software
// renderer makes that code for the kinds of texture on the units a
// program's samplers read and for its target's format: what the draw ahead
// met must be what the pass now meets, after start-up and after each change
// of those kinds.
#include <GL/glew.h>

#include <string>

#include "EngineFixture.h"
#include "kit/gl/TextureUnits.h"

namespace enginetest {
namespace {

class DrawnAhead : public EngineFixture {
protected:
    // Pass p drawn once more; then, for every sampler of its full program,
    // the kind of texture on the unit it reads, against what the draw ahead
    // met on that unit.
    testing::AssertionResult drawnAheadAsThePassDraws(int p) {
        renderPass(p);
        const PassProgram::DrawState& ahead = passProgram(p).fullProgramDrawnAhead();
        const ofShader& full = p == 0 ? app->shader1 : p == 1 ? app->shader2 : app->shader3;
        if (ahead.program == 0) return testing::AssertionFailure() << "pass " << p + 1 << ": never drawn ahead";
        if (ahead.program != full.getProgram())
            return testing::AssertionFailure() << "pass " << p + 1 << ": drawn ahead with another program";
        if (ahead.targetFormat != passBlock(p).getTexture().getInternalFormat())
            return testing::AssertionFailure() << "pass " << p + 1 << ": drawn ahead into another target format";
        const GLuint program = full.getProgram();
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        int samplers = 0;
        for (GLint i = 0; i < count; ++i) {
            char name[128];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            if (type != GL_SAMPLER_2D) continue;
            ++samplers;
            GLint unit = -1;
            glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
            int w = 0;
            int h = 0;
            const GLuint texture = kit::gl::textureOnUnit(unit, w, h);
            const kit::gl::TextureKind now = texture != 0 ? kit::gl::textureKind(texture) : kit::gl::TextureKind{};
            bool met = false;
            for (const auto& [u, kind] : ahead.units) met = met || (u == unit && kind == now);
            if (!met)
                return testing::AssertionFailure() << "pass " << p + 1 << ": " << name << " on unit " << unit
                                                   << " reads a texture of another kind than the draw ahead met";
        }
        if (samplers == 0) return testing::AssertionFailure() << "pass " << p + 1 << ": no sampler found";
        return testing::AssertionSuccess();
    }

    // Frames until the draws ahead have caught up (at most 30 s), then each
    // pass checked.
    void expectAllDrawnAhead(const char* when) {
        framesUntil([&] {
            for (int p = 0; p < kProgramCount; ++p)
                if (!drawnAheadAsThePassDraws(p)) return false;
            return true;
        });
        for (int p = 0; p < kProgramCount; ++p) EXPECT_TRUE(drawnAheadAsThePassDraws(p)) << when;
    }
};

// After start-up (the first frame drew the full programs before their
// samplers pointed at their units), after inputs open (pictures of another
// format, size and filter than the black stand-in of a closed input), and
// after a processing size whose sides are powers of two.
TEST_F(DrawnAhead, FullProgramsAreDrawnAheadInTheStateThePassesDrawIn) {
    expectAllDrawnAhead("after start-up");
    openSolidInputs();
    expectAllDrawnAhead("after the inputs opened");
    requestProcessingSize(64, 32);
    expectAllDrawnAhead("after a processing size of 64 x 32");
}

}  // namespace
}  // namespace enginetest
