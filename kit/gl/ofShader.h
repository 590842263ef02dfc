#pragma once
// A GLSL program made of name + ".vert" and name + ".frag" from the data
// folder (#version 150). A program that fails to load is reported once and
// every later call on it does nothing, so the engine runs on without it.
//
// Geometry contract: attribute `position` (vec4) at location 0, `texcoord`
// (vec2, v = 0 at the picture's top) at location 1, `modelViewProjectionMatrix`
// set by the kit's draw, the drawn texture on unit 0 as `tex0`, output
// `outputColor`.
//
// Uniform setters ignore names the program does not have, except that the
// texture setter binds its texture on the unit all the same. They act on the
// program whether or not it is begun.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

class ofTexture;
class ofShader;

namespace kit {
// Test seam: while one lives, every uniform setter call is recorded with the
// program it was made on (including calls on names the program lacks).
class UniformRecorder {
public:
    UniformRecorder();
    ~UniformRecorder();
    UniformRecorder(const UniformRecorder&) = delete;
    UniformRecorder& operator=(const UniformRecorder&) = delete;
    struct Call {
        unsigned int program;
        std::string name;
    };
    const std::vector<Call>& calls() const { return calls_; }
    void record(unsigned int program, std::string_view name) { calls_.push_back({program, std::string(name)}); }

private:
    std::vector<Call> calls_;
    UniformRecorder* previous_;
};
}  // namespace kit

class ofShader {
public:
    ofShader() = default;
    ~ofShader();
    ofShader(const ofShader&) = delete;
    ofShader& operator=(const ofShader&) = delete;

    bool load(const std::string& nameWithoutExtension);
    // The same from sources in memory (for programs the code writes itself).
    bool setupShaderFromSource(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label = "program");
    // Takes over a program linked in the current context (see
    // kit::gl::ProgramBuild); 0 leaves the shader unloaded.
    void adopt(GLuint program, const std::string& label);
    // The same for a separate fragment program, drawn in a pipeline after
    // `vertexProgram` (a separate vertex program that the caller keeps alive
    // and shares between shaders). Uniforms are set in both programs;
    // getProgram() names the fragment program.
    void adoptPipeline(GLuint vertexProgram, GLuint fragmentProgram, const std::string& label);
    bool isLoaded() const { return program_ != 0; }
    // Counts the programs this object has loaded or adopted, so a holder of
    // something derived from one can tell it was replaced.
    unsigned loadCount() const { return loads_; }
    // The texts the program was last loaded from (empty for an adopted one).
    const std::string& vertexSource() const { return vertexSource_; }
    const std::string& fragmentSource() const { return fragmentSource_; }
    void unload();

    void begin() const;
    void end() const;

    void setUniform1f(std::string_view name, float v) const;
    void setUniform2f(std::string_view name, float x, float y) const;
    void setUniform3f(std::string_view name, float x, float y, float z) const;
    void setUniform4f(std::string_view name, float x, float y, float z, float w) const;
    void setUniform1i(std::string_view name, int v) const;
    void setUniformMatrix4f(std::string_view name, const glm::mat4& m) const;
    // Binds the texture on `unit` and points the sampler at it; binds it even
    // when the program has no sampler of that name. An unallocated texture
    // binds a black 1x1 picture, so the program samples black.
    void setUniformTexture(std::string_view name, const ofTexture& texture, int unit) const;

    // -1 when the program has no such uniform (or is not loaded).
    int getUniformLocation(std::string_view name) const;
    unsigned int getProgram() const { return program_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Runs `set` with the program current; restores the program that was.
    template <typename F>
    void withProgram(std::string_view name, F&& set) const;
    // Runs `set(program, location)` for each program of a pipeline that has
    // the uniform.
    template <typename F>
    void inPipeline(std::string_view name, F&& set) const;
    GLint vertexLocation(std::string_view name) const;

    GLuint program_ = 0;
    GLuint vertexProgram_ = 0;  // a pipeline's shared vertex program (not owned)
    GLuint pipeline_ = 0;
    std::uint64_t context_ = 0;
    std::string name_;
    std::string vertexSource_, fragmentSource_;
    unsigned loads_ = 0;
    mutable std::unordered_map<std::string, GLint, Hash, std::equal_to<>> locations_;
    mutable std::unordered_map<std::string, GLint, Hash, std::equal_to<>> vertexLocations_;
};
