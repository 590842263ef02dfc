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

kit::UniformRecorder* g_uniformRecorder = nullptr;

}  // namespace

kit::UniformRecorder::UniformRecorder() : previous_(g_uniformRecorder) { g_uniformRecorder = this; }
kit::UniformRecorder::~UniformRecorder() { g_uniformRecorder = previous_; }

ofShader::~ofShader() { unload(); }

void ofShader::unload() {
    if (program_ != 0) {
        if (kit::currentContextId() == context_ && kit::gl::activeProgram() == program_) {
            glUseProgram(0);
            kit::gl::setActiveProgram(0);
        }
        kit::gl::release(kit::gl::ObjectKind::Program, program_, context_);
    }
    program_ = 0;
    context_ = 0;
    locations_.clear();
    vertexSource_.clear();
    fragmentSource_.clear();
}

bool ofShader::load(const std::string& nameWithoutExtension) {
    unload();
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
    kit::gl::flushReleases();
    GLuint p = kit::gl::buildProgram(vertexSource, fragmentSource, label, "ofShader");
    if (p == 0) return false;
    program_ = p;
    context_ = kit::currentContextId();
    ++loads_;
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    return true;
}

void ofShader::adopt(GLuint program, const std::string& label) {
    unload();
    name_ = label;
    if (program == 0 || !kit::gl::haveContext()) return;
    program_ = program;
    context_ = kit::currentContextId();
    ++loads_;
}

void ofShader::begin() const {
    if (program_ == 0 || kit::currentContextId() != context_) return;
    glUseProgram(program_);
    kit::gl::setActiveProgram(program_);
}

void ofShader::end() const {
    if (program_ == 0 || kit::currentContextId() != context_) return;
    glUseProgram(0);
    kit::gl::setActiveProgram(0);
}

int ofShader::getUniformLocation(std::string_view name) const {
    if (program_ == 0) return -1;
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    std::string key(name);
    GLint loc = glGetUniformLocation(program_, key.c_str());
    locations_.emplace(std::move(key), loc);
    return loc;
}

template <typename F>
void ofShader::withProgram(std::string_view name, F&& set) const {
    if (g_uniformRecorder != nullptr) g_uniformRecorder->record(program_, name);
    if (program_ == 0 || kit::currentContextId() != context_) return;
    const GLint loc = getUniformLocation(name);
    if (loc < 0) return;
    const GLuint active = kit::gl::activeProgram();
    if (active != program_) glUseProgram(program_);
    set(loc);
    if (active != program_) glUseProgram(active);
}

void ofShader::setUniform1f(std::string_view name, float v) const {
    withProgram(name, [&](GLint loc) { glUniform1f(loc, v); });
}
void ofShader::setUniform2f(std::string_view name, float x, float y) const {
    withProgram(name, [&](GLint loc) { glUniform2f(loc, x, y); });
}
void ofShader::setUniform3f(std::string_view name, float x, float y, float z) const {
    withProgram(name, [&](GLint loc) { glUniform3f(loc, x, y, z); });
}
void ofShader::setUniform4f(std::string_view name, float x, float y, float z, float w) const {
    withProgram(name, [&](GLint loc) { glUniform4f(loc, x, y, z, w); });
}
void ofShader::setUniform1i(std::string_view name, int v) const {
    withProgram(name, [&](GLint loc) { glUniform1i(loc, v); });
}
void ofShader::setUniformMatrix4f(std::string_view name, const glm::mat4& m) const {
    withProgram(name, [&](GLint loc) { glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m)); });
}

// The unit is bound even when this program has no such sampler: a unit's
// binding outlives the program, and the next program to sample it (another
// build of the same pass, say) must find this frame's texture there, not
// one from whenever a program with the sampler last ran.
void ofShader::setUniformTexture(std::string_view name, const ofTexture& texture, int unit) const {
    if (g_uniformRecorder != nullptr) g_uniformRecorder->record(program_, name);
    if (program_ == 0 || kit::currentContextId() != context_ || unit < 0 || unit > 15) return;
    GLuint id = texture.getTextureId();
    if (id == 0) id = kit::gl::blackTexture();
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, id);
    glActiveTexture(GL_TEXTURE0);
    withProgram(name, [&](GLint l) { glUniform1i(l, unit); });
}
