#include "kit/gl/Program.h"

#include <atomic>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/GlContext.h"

namespace kit::gl {
namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint len = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    std::string info(static_cast<size_t>(len > 0 ? len : 1), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, len, nullptr, info.data());
    else
        glGetShaderInfoLog(object, len, nullptr, info.data());
    return info.c_str();  // up to the terminating NUL
}

GLuint startStage(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// Logs a stage that did not compile; true when it did.
bool stageCompiled(GLuint stage, GLenum type, const std::string& label, const char* logModule) {
    GLint ok = 0;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    kit::log(OF_LOG_ERROR, logModule,
             label + (type == GL_VERTEX_SHADER ? ".vert" : ".frag") + " does not compile: " + infoLog(stage, false));
    return false;
}

// The builds startBuild has begun in this process, on any thread
// (programBuildsStarted).
std::atomic<std::uint64_t> g_buildsStarted{0};

// Both stages compiled and linked with the kit's bindings, nothing waited
// for: a link of stages that failed to compile fails too, and the stages'
// own logs are read once everything is complete. The stages are flagged for
// deletion once attached, so they live exactly as long as they stay
// attached: deleting the program, from wherever, takes them with it. A
// separate program has one stage (the other source empty) and is linked to
// be combined with another in a pipeline.
void startBuild(const std::string& vertexSource, const std::string& fragmentSource, bool separate, GLuint& vertex,
                GLuint& fragment, GLuint& program) {
    g_buildsStarted.fetch_add(1, std::memory_order_relaxed);
    program = glCreateProgram();
    vertex = fragment = 0;
    if (!vertexSource.empty()) vertex = startStage(GL_VERTEX_SHADER, vertexSource);
    if (!fragmentSource.empty()) fragment = startStage(GL_FRAGMENT_SHADER, fragmentSource);
    for (GLuint stage : {vertex, fragment}) {
        if (stage == 0) continue;
        glAttachShader(program, stage);
        glDeleteShader(stage);
    }
    if (separate) glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texcoord");
    glBindFragDataLocation(program, 0, "outputColor");
    glLinkProgram(program);
}

// The statuses of a started build, logged when it failed; the stages are
// gone afterwards and the program too unless it linked. Touches nothing but
// the current context, so a worker thread can run it.
bool finishBuild(GLuint& vertex, GLuint& fragment, GLuint& program, const std::string& label, const char* logModule) {
    bool stages = true;
    if (vertex != 0) stages = stageCompiled(vertex, GL_VERTEX_SHADER, label, logModule) && stages;
    if (fragment != 0) stages = stageCompiled(fragment, GL_FRAGMENT_SHADER, label, logModule) && stages;
    for (GLuint stage : {vertex, fragment})
        if (stage != 0) glDetachShader(program, stage);  // the last hold on each stage: they are gone now
    vertex = fragment = 0;
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (stages && !linked) kit::log(OF_LOG_ERROR, logModule, label + " does not link: " + infoLog(program, true));
    if (stages && linked) return true;
    glDeleteProgram(program);
    program = 0;
    return false;
}

bool parallelCompile() {
    return GLEW_KHR_parallel_shader_compile != 0;
}

}  // namespace

void allowParallelCompile() {
    if (parallelCompile()) glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
}

ProgramBuild::~ProgramBuild() {
    cancel();
}

// Whatever context is current, the program goes in its own: at once when
// that one is current, else when it next is. Its stages go with it (they are
// flagged for deletion as soon as they are attached).
void ProgramBuild::cancel() {
    if (ticket_) {
        release(ObjectKind::Program, worker_->drop(ticket_), context_);
        ticket_.reset();
    }
    release(ObjectKind::Program, program_, context_);
    vertex_ = fragment_ = program_ = 0;
    state_ = State::Idle;
}

void ProgramBuild::start(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label,
                         const char* logModule, bool separate) {
    cancel();
    context_ = kit::currentContextId();
    label_ = label;
    logModule_ = logModule;
    startBuild(vertexSource, fragmentSource, separate, vertex_, fragment_, program_);
    state_ = State::Building;
}

void ProgramBuild::start(ProgramWorker& worker, ProgramWorker::Job job) {
    cancel();
    context_ = kit::currentContextId();
    worker_ = &worker;
    ticket_ = worker.submit(std::move(job));
    state_ = State::Building;
}

ProgramBuild::State ProgramBuild::poll() {
    if (state_ != State::Building) return state_;
    if (ticket_) {
        GLuint program = 0;
        const int done = worker_->poll(ticket_, program);
        if (done == 0) return state_;
        ticket_.reset();
        program_ = program;
        state_ = program != 0 ? State::Ready : State::Failed;
        return state_;
    }
    if (parallelCompile()) {
        GLint done = GL_FALSE;
        glGetProgramiv(program_, GL_COMPLETION_STATUS_KHR, &done);
        if (done != GL_TRUE) return state_;
    }
    state_ = finish() ? State::Ready : State::Failed;
    return state_;
}

bool ProgramBuild::finish() {
    return finishBuild(vertex_, fragment_, program_, label_, logModule_.c_str());
}

GLuint ProgramBuild::take() {
    if (state_ != State::Ready) return 0;
    const GLuint p = program_;
    program_ = 0;
    state_ = State::Idle;
    return p;
}

std::uint64_t programBuildsStarted() { return g_buildsStarted.load(std::memory_order_relaxed); }

GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label,
                    const char* logModule, bool separate) {
    GLuint vertex = 0, fragment = 0, program = 0;
    startBuild(vertexSource, fragmentSource, separate, vertex, fragment, program);
    return finishBuild(vertex, fragment, program, label, logModule) ? program : 0;
}

}  // namespace kit::gl
