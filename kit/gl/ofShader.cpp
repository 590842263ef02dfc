/*
 * Owns a GL program, or a fragment program joined with a shared vertex program in a program
 * pipeline, tied to the context it was made in. begin and end switch it in and out and tell the
 * context's tracker which program is active. Every uniform setter goes through withProgram, which
 * records the call for a live UniformRecorder, caches locations by name and, for a plain program,
 * makes it current only for the call. Loading always unloads first, so a failed load leaves the
 * shader empty.
 */
#include "kit/gl/ofShader.h"

#include <glm/gtc/type_ptr.hpp>

#include "kit/core/app.h"
#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "kit/files/ofFileUtils.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/Program.h"
#include "kit/gl/ofTexture.h"

namespace {

// The top of a stack of recorders: each new recorder pushes itself and its destructor pops back to
// the one it replaced, so recorders must be destroyed in reverse order of creation.
kit::UniformRecorder* g_uniformRecorder = nullptr;

}  // namespace

kit::UniformRecorder::UniformRecorder() : previous_(g_uniformRecorder) { g_uniformRecorder = this; }
kit::UniformRecorder::~UniformRecorder() { g_uniformRecorder = previous_; }

ofShader::~ofShader() { unload(); }

void ofShader::unload() {
    if (program_ != 0) {
        // The program is unbound here only if it is the tracked active one in its own context.
        // Otherwise the GL calls are skipped and the stored context goes to release.
        if (kit::currentContextId() == context_ && kit::gl::activeProgram() == program_) {
            glUseProgram(0);
            if (pipeline_ != 0) glBindProgramPipeline(0);
            kit::gl::setActiveProgram(0);
        }
        kit::gl::release(kit::gl::ObjectKind::Program, program_, context_);
        // vertexProgram_ is not released here, since the pipeline only borrows it.
        kit::gl::release(kit::gl::ObjectKind::Pipeline, pipeline_, context_);
    }
    program_ = 0;
    vertexProgram_ = 0;
    pipeline_ = 0;
    context_ = 0;
    // The cached locations belong to the old program and would be wrong for the next one.
    locations_.clear();
    vertexLocations_.clear();
    vertexSource_.clear();
    fragmentSource_.clear();
}

bool ofShader::load(const std::string& nameWithoutExtension) {
    unload();
    // name_ is set before reading, so the label stays even when the files cannot be read.
    name_ = nameWithoutExtension;
    std::string vert, frag;
    const std::string vertPath = ofToDataPath(nameWithoutExtension + ".vert");
    const std::string fragPath = ofToDataPath(nameWithoutExtension + ".frag");
    if (!ofFile::readAll(vertPath, vert, false)) {
        kit::log(OF_LOG_ERROR, "ofShader", "cannot read " + vertPath + "; the program " + nameWithoutExtension + " is not loaded");
        return false;
    }
    if (!ofFile::readAll(fragPath, frag, false)) {
        kit::log(OF_LOG_ERROR, "ofShader", "cannot read " + fragPath + "; the program " + nameWithoutExtension + " is not loaded");
        return false;
    }
    return setupShaderFromSource(vert, frag, nameWithoutExtension);
}

bool ofShader::setupShaderFromSource(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label) {
    unload();
    name_ = label;
    if (!kit::gl::haveContext()) {
        kit::log(OF_LOG_ERROR, "ofShader", "cannot load " + label + ": no GL context is current");
        return false;
    }
    // Pending releases are flushed while a context is current, before a new program is built.
    kit::gl::flushReleases();
    GLuint p = kit::gl::buildProgram(vertexSource, fragmentSource, label, "ofShader");
    if (p == 0) return false;
    program_ = p;
    context_ = kit::currentContextId();
    // loads_ is never reset by unload, so it keeps counting across reloads and failed loads in
    // between.
    ++loads_;
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    return true;
}

void ofShader::adopt(GLuint program, const std::string& label) {
    unload();
    name_ = label;
    // Without a context the program is not stored, so this shader will never release it.
    if (program == 0 || !kit::gl::haveContext()) return;
    program_ = program;
    context_ = kit::currentContextId();
    ++loads_;
}

void ofShader::adoptPipeline(GLuint vertexProgram, GLuint fragmentProgram, const std::string& label) {
    // The fragment program is adopted first. A zero vertex program then unloads again, which
    // releases the fragment program just adopted.
    adopt(fragmentProgram, label);
    if (program_ == 0) return;
    if (vertexProgram == 0) {
        unload();
        return;
    }
    vertexProgram_ = vertexProgram;
    // The pipeline is created here and released in unload.
    glGenProgramPipelines(1, &pipeline_);
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertexProgram_);
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, program_);
}

// A pipeline draws once no program is in use.
void ofShader::begin() const {
    if (program_ == 0 || kit::currentContextId() != context_) return;
    if (pipeline_ != 0) {
        glUseProgram(0);
        // The tracker gets both programs so withProgram can tell a pipeline is active from the two
        // differing.
        glBindProgramPipeline(pipeline_);
        kit::gl::setActiveProgram(program_, vertexProgram_);
        return;
    }
    glUseProgram(program_);
    kit::gl::setActiveProgram(program_);
}

void ofShader::end() const {
    if (program_ == 0 || kit::currentContextId() != context_) return;
    glUseProgram(0);
    if (pipeline_ != 0) glBindProgramPipeline(0);
    kit::gl::setActiveProgram(0);
}

namespace {

// `name`'s location in `program`, asked of GL once and kept in `cache`.
template <typename Cache>
GLint cachedLocation(Cache& cache, GLuint program, std::string_view name) {
    // The transparent Hash and std::equal_to<> let a string_view be looked up without building a
    // string, so a std::string is made only on a miss. Misses are cached as -1 too, so an absent
    // name costs one GL query.
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string key(name);
    const GLint loc = glGetUniformLocation(program, key.c_str());
    cache.emplace(std::move(key), loc);
    return loc;
}

}  // namespace

int ofShader::getUniformLocation(std::string_view name) const {
    if (program_ == 0) return -1;
    return cachedLocation(locations_, program_, name);
}

GLint ofShader::vertexLocation(std::string_view name) const {
    // Called only from inPipeline, so vertexProgram_ is set whenever this runs.
    return cachedLocation(vertexLocations_, vertexProgram_, name);
}

template <typename F>
void ofShader::inPipeline(std::string_view name, F&& set) const {
    if (const GLint loc = getUniformLocation(name); loc >= 0) set(program_, loc);
    if (const GLint loc = vertexLocation(name); loc >= 0) set(vertexProgram_, loc);
}

// A pipeline's programs take their values directly; a linked program is
// made current for the call when it is not.
template <typename F>
void ofShader::withProgram(std::string_view name, F&& set) const {
    // Recording comes before every check, so calls on an unloaded shader (program 0) or on absent
    // names are recorded too.
    if (g_uniformRecorder != nullptr) g_uniformRecorder->record(program_, name);
    if (program_ == 0 || kit::currentContextId() != context_) return;
    if (pipeline_ != 0) {
        inPipeline(name, set);
        return;
    }
    const GLint loc = getUniformLocation(name);
    if (loc < 0) return;
    const GLuint active = kit::gl::activeProgram();
    // A pipeline is taken as active when the tracked vertex program differs from the tracked
    // program.
    const bool pipelineActive = active != kit::gl::activeVertexProgram();
    if (active != program_) glUseProgram(program_);
    set(0, loc);
    // If the tracked program was a plain one, it is made current again. If it was a pipeline,
    // program 0 is put back so the bound pipeline keeps drawing.
    if (active != program_) glUseProgram(pipelineActive ? 0 : active);
}

// `p` is 0 for the current program, else a pipeline's program.
void ofShader::setUniform1f(std::string_view name, float v) const {
    withProgram(name, [&](GLuint p, GLint loc) { p ? glProgramUniform1f(p, loc, v) : glUniform1f(loc, v); });
}
void ofShader::setUniform2f(std::string_view name, float x, float y) const {
    withProgram(name, [&](GLuint p, GLint loc) { p ? glProgramUniform2f(p, loc, x, y) : glUniform2f(loc, x, y); });
}
void ofShader::setUniform3f(std::string_view name, float x, float y, float z) const {
    withProgram(name,
                [&](GLuint p, GLint loc) { p ? glProgramUniform3f(p, loc, x, y, z) : glUniform3f(loc, x, y, z); });
}
void ofShader::setUniform4f(std::string_view name, float x, float y, float z, float w) const {
    withProgram(name, [&](GLuint p, GLint loc) {
        p ? glProgramUniform4f(p, loc, x, y, z, w) : glUniform4f(loc, x, y, z, w);
    });
}
void ofShader::setUniform1i(std::string_view name, int v) const {
    withProgram(name, [&](GLuint p, GLint loc) { p ? glProgramUniform1i(p, loc, v) : glUniform1i(loc, v); });
}
void ofShader::setUniformMatrix4f(std::string_view name, const glm::mat4& m) const {
    withProgram(name, [&](GLuint p, GLint loc) {
        p ? glProgramUniformMatrix4fv(p, loc, 1, GL_FALSE, glm::value_ptr(m))
          : glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m));
    });
}

// The unit is bound even when this program has no such sampler: a unit's
// binding outlives the program, and the next program to sample it (another
// build of the same pass, say) must find this frame's texture there, not
// one from whenever a program with the sampler last ran.
void ofShader::setUniformTexture(std::string_view name, const ofTexture& texture, int unit) const {
    if (g_uniformRecorder != nullptr) g_uniformRecorder->record(program_, name);
    // Negative units and units above 15 are ignored. The call has already been recorded, so tests
    // still see it.
    if (program_ == 0 || kit::currentContextId() != context_ || unit < 0 || unit > 15) return;
    GLuint id = texture.getTextureId();
    // An unallocated texture falls back to the shared black texture, so the sampler never reads a
    // leftover binding.
    if (id == 0) id = kit::gl::blackTexture();
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, id);
    // Unit 0 is left active afterwards, not the unit that was active before the call.
    glActiveTexture(GL_TEXTURE0);
    withProgram(name, [&](GLuint p, GLint l) { p ? glProgramUniform1i(p, l, unit) : glUniform1i(l, unit); });
}
