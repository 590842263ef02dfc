// The vertex programs hand their control-only maths to the fragment programs
// as outputs. OpenGL 3.2 promises only 64 output components and some desktop
// drivers stop at 124, where a program with more fails to link and the
// output goes black. These tests read every shipped vertex program and hold
// its outputs (gl_Position included, for a margin) to a budget, so a later
// change cannot quietly grow past it. That the programs link is checked by
// the shader suite (AllThreeCompileAndLink).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path shaderFolder() {
    return fs::path(__FILE__).parent_path() / ".." / ".." / "data" / "shadersGL3";
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string withoutComments(const std::string& source) {
    static const std::regex block(R"(/\*[\s\S]*?\*/)");
    static const std::regex line(R"(//[^\n]*)");
    return std::regex_replace(std::regex_replace(source, block, " "), line, " ");
}

// The program with every parenthesis and brace emptied, so function
// parameters (`out vec4 g`) and bodies are not taken for declarations.
std::string topLevel(const std::string& source) {
    std::string kept;
    int depth = 0;
    for (const char c : source) {
        if (c == '(' || c == '{') ++depth;
        if (depth == 0) kept += c;
        if ((c == ')' || c == '}') && depth > 0) {
            --depth;
            kept += ' ';
        }
    }
    return kept;
}

std::optional<int> componentsOf(const std::string& type) {
    static const std::map<std::string, int> sizes = {
        {"float", 1}, {"int", 1},    {"uint", 1},    {"vec2", 2},    {"ivec2", 2},  {"uvec2", 2},
        {"vec3", 3},  {"ivec3", 3},  {"uvec3", 3},   {"vec4", 4},    {"ivec4", 4},  {"uvec4", 4},
        {"mat2", 4},  {"mat2x2", 4}, {"mat2x3", 6},  {"mat3x2", 6},  {"mat2x4", 8}, {"mat4x2", 8},
        {"mat3", 9},  {"mat3x3", 9}, {"mat3x4", 12}, {"mat4x3", 12}, {"mat4", 16},  {"mat4x4", 16}};
    const auto it = sizes.find(type);
    if (it == sizes.end()) return std::nullopt;
    return it->second;
}

struct Outputs {
    int components = 0;
    std::string unknown;  // a type or name the count does not understand
};

// The components of every `out` declaration of a vertex program, counted as
// GLSL counts varyings (arrays by their length).
Outputs countOutputs(const std::string& source) {
    Outputs result;
    static const std::regex declaration(
        R"((?:^|[;{}\s])(?:(?:flat|smooth|noperspective|centroid|invariant)\s+)*out\s+(\w+)\s+([^;]+);)");
    static const std::regex name(R"(^\s*(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*$)");
    const std::string text = topLevel(withoutComments(source));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it) {
        const std::optional<int> size = componentsOf((*it)[1].str());
        if (!size) {
            result.unknown = (*it)[1].str();
            continue;
        }
        std::stringstream names((*it)[2].str());
        std::string one;
        while (std::getline(names, one, ',')) {
            std::smatch m;
            if (!std::regex_match(one, m, name)) {
                result.unknown = one;
                continue;
            }
            result.components += *size * (m[2].matched ? std::stoi(m[2].str()) : 1);
        }
    }
    return result;
}

constexpr int kPosition = 4;  // gl_Position, counted for a margin

TEST(ShaderVaryings, CountsDeclarationsAsGlslDoes) {
    struct Case {
        const char* source;
        int components;
    };
    const Case cases[] = {
        {"out vec4 coords;", 4},
        {"flat out vec4 a, b,\n    c;", 12},
        {"flat out float f[3]; out vec2 t;", 5},
        {"out mat3 m; smooth centroid out vec3 n;", 12},
        {"// out vec4 commented;\n/* out vec4 also[8]; */ out float kept;", 1},
        {"in vec4 position; uniform vec4 notAnOutput; void f(vec4 a, out vec4 g);", 0},
        {"void main() {\n    vec4 out_ = vec4(0.0);\n}\nflat out vec4 after;", 4},
    };
    for (const Case& c : cases) {
        const Outputs o = countOutputs(c.source);
        EXPECT_EQ(o.components, c.components) << c.source;
        EXPECT_EQ(o.unknown, "") << c.source;
    }
    EXPECT_NE(countOutputs("out sampler2D s;").unknown, "");
}

// Every program, shader1 with its two channels and feedback loop included,
// stays within the 64 components that every conforming driver accepts.
TEST(ShaderVaryings, EveryVertexProgramStaysWithinTheGuaranteedBudget) {
    int seen = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(shaderFolder())) {
        if (entry.path().extension() != ".vert") continue;
        ++seen;
        const std::string file = entry.path().filename().string();
        const Outputs o = countOutputs(readFile(entry.path()));
        EXPECT_EQ(o.unknown, "") << file << ": an output the count cannot read";
        EXPECT_GT(o.components, 0) << file << ": no outputs found";
        EXPECT_LE(o.components + kPosition, 64) << file << " has " << o.components << " output components";
    }
    EXPECT_EQ(seen, 3) << "vertex programs in " << shaderFolder();
}

}  // namespace
