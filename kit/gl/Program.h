#pragma once
// Compiling and linking a GL program: one road for the shader programs of the
// data folder, their variants and the kit's own texture and drawing programs.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>

#include "kit/gl/ProgramWorker.h"

namespace kit::gl {

// Compiles both stages and links them with the kit's fixed bindings
// (attribute 0 "position", attribute 1 "texcoord", fragment output 0
// "outputColor"). A stage that does not compile is logged as
// label + ".vert"/".frag" + " does not compile: " + the driver's log, a program
// that does not link as label + " does not link: " + the log. Returns 0 on any
// failure, with nothing left behind. Uses only the current context, so the
// program worker's thread can call it. `separate`: a program of the one stage
// whose source is given (the other empty), linked to be combined with
// another in a pipeline (see separatePrograms()).
GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label,
                    const char* logModule, bool separate = false);

// The same build without waiting for the driver: start() hands both stages
// and the link to the driver, poll() asks, once per frame, whether it is done
// without blocking where the driver compiles in parallel
// (GL_KHR_parallel_shader_compile); only then are the statuses and logs read.
// A failure is logged as buildProgram logs it, once.
class ProgramBuild {
public:
    enum class State { Idle, Building, Ready, Failed };

    ProgramBuild() = default;
    ~ProgramBuild();
    ProgramBuild(const ProgramBuild&) = delete;
    ProgramBuild& operator=(const ProgramBuild&) = delete;

    void start(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label,
               const char* logModule, bool separate = false);
    // The same on a worker thread, which also makes the program's first
    // draw with the job's textures.
    void start(ProgramWorker& worker, ProgramWorker::Job job);
    State poll();
    State state() const { return state_; }
    // The linked program, handed over once Ready (the build is Idle again).
    GLuint take();
    // Drops whatever is being built or built and not taken, in one step, and
    // deletes it in the context the build was started in: at once when that
    // context is current, else once it is current again.
    void cancel();

private:
    bool finish();

    State state_ = State::Idle;
    ProgramWorker* worker_ = nullptr;
    std::shared_ptr<ProgramWorker::Ticket> ticket_;
    // The context the build's objects live in (for a worker's build, the
    // window whose objects the worker shares): only deleted while it is current.
    std::uint64_t context_ = 0;
    GLuint vertex_ = 0, fragment_ = 0, program_ = 0;
    std::string label_;
    // A copy: the build reports under it frames after start() returns.
    std::string logModule_;
};

// How many program builds this process has started, on any thread: for
// tests that check a build made ahead of time is not made again.
std::uint64_t programBuildsStarted();

// Lets the driver compile on its own threads where it can; harmless where it
// cannot. Called once per context before the first build.
void allowParallelCompile();

}  // namespace kit::gl
