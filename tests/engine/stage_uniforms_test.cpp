// The control uniforms each stage of the three programs reads, as the GL
// compiler sees them. The full program and each variant that leaves out one
// stage are linked; every uniform the variant no longer reads must be named
// by that stage, or by a stage under it (which goes with it): as a control,
// whose knobs then turn the stage on, as a switch, or as something it only
// reads. A stage that forgot a control would be left out while that control
// is away from neutral, and the picture would lose it. The pictures, their
// sizes and the frame size are the engine's inputs, not controls, and are
// left aside.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GlTestWindow.h"
#include "engine/variants/StageTable.h"
#include "kit/gl/ofShader.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's sources without uniform initialisers: the driver keeps a
// uniform with an initialiser active even where nothing reads it.
struct Sources {
    std::string vertex, fragment;
};
Sources programSources(int pass) {
    const fs::path base = fs::path(SYNTH_DATA_DIR) / "shadersGL3" / ("shader" + std::to_string(pass + 1));
    static const std::regex initialiser(R"((uniform\s+\w+\s+\w+)\s*=[^;]*;)");
    return {std::regex_replace(readFile(base.string() + ".vert"), initialiser, "$1;"),
            std::regex_replace(readFile(base.string() + ".frag"), initialiser, "$1;")};
}

// What the engine hands every program about the frame and its inputs, not
// the controls: the pictures, their sizes and fits, the frame size.
bool isInput(const std::string& name, GLenum type) {
    auto endsWith = [&](const char* tail) { return name.ends_with(tail); };
    return type == GL_SAMPLER_2D || name == "processingDim" || name == "center" || endsWith("Dim") ||
           endsWith("Scaler") || endsWith("Crib");
}

// The active uniforms of the program linked with the stages `key` leaves out,
// inputs aside.
std::set<std::string> activeUniforms(const Sources& sources, int pass, StageMask key) {
    ofShader shader;
    EXPECT_TRUE(shader.setupShaderFromSource(variantSource(sources.vertex, pass, key),
                                             variantSource(sources.fragment, pass, key), "stage probe"));
    std::set<std::string> names;
    const GLuint program = shader.getProgram();
    if (program == 0) return names;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        const std::string n(name, static_cast<std::size_t>(length));
        if (!isInput(n, type)) names.insert(n);
    }
    return names;
}

bool isAtOrUnder(std::span<const Stage> stages, std::size_t j, std::size_t i) {
    int up = static_cast<int>(j);
    while (up >= 0 && up != static_cast<int>(i)) up = stages[static_cast<std::size_t>(up)].parent;
    return up >= 0;
}

// Every uniform stage `i` names, with those of the stages under it.
std::set<std::string> named(std::span<const Stage> stages, std::size_t i) {
    std::set<std::string> names;
    for (std::size_t j = 0; j < stages.size(); ++j) {
        if (!isAtOrUnder(stages, j, i)) continue;
        const Stage& s = stages[j];
        for (const char* n : s.controls) names.insert(n);
        for (const StageSwitch& sw : s.switchFields) names.insert(sw.uniform);
        for (const char* n : s.reads) names.insert(n);
    }
    return names;
}

class StageUniforms : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_GL(); }
};

TEST_F(StageUniforms, EveryUniformAVariantStopsReadingIsNamedByTheStageLeftOut) {
    for (int p = 0; p < kProgramCount; ++p) {
        const Sources sources = programSources(p);
        const std::set<std::string> full = activeUniforms(sources, p, fullKey(p));
        ASSERT_FALSE(full.empty()) << "shader" << p + 1;
        const auto stages = programStages(p);
        for (std::size_t i = 0; i < stages.size(); ++i) {
            SCOPED_TRACE(stages[i].leaveOut);
            const std::set<std::string> variant = activeUniforms(sources, p, fullKey(p) & ~(StageMask{1} << i));
            const std::set<std::string> names = named(stages, i);
            int lost = 0;
            for (const std::string& u : full) {
                if (variant.count(u) != 0) continue;
                ++lost;
                EXPECT_EQ(names.count(u), 1u) << u << " is read only by this stage but not named by it";
            }
            // A stage that leaves nothing out has lost its guard.
            EXPECT_GT(lost, 0);
        }
    }
}

// A name that is no uniform of the program (a typo, a renamed uniform) would
// guard nothing.
TEST_F(StageUniforms, EveryNameIsAUniformTheFullProgramReads) {
    for (int p = 0; p < kProgramCount; ++p) {
        const std::set<std::string> full = activeUniforms(programSources(p), p, fullKey(p));
        for (const Stage& s : programStages(p)) {
            SCOPED_TRACE(s.leaveOut);
            for (const char* n : s.controls) EXPECT_EQ(full.count(n), 1u) << n;
            for (const StageSwitch& sw : s.switchFields) EXPECT_EQ(full.count(sw.uniform), 1u) << sw.uniform;
            for (const char* n : s.reads) EXPECT_EQ(full.count(n), 1u) << n;
        }
    }
}

}  // namespace
