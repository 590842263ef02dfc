/*
 * Builds programs on a thread of their own, in a hidden context that shares objects with the
 * window, and hands each back through a shared Ticket once it has been drawn once. submit queues a
 * ticket, run pops it, build compiles and links it, and warmUp waits until the window's thread
 * lends the driver before it draws into the worker's own 8x8 framebuffer. Lending is a handshake
 * under mutex_ on lent_, waitingToDraw_ and drawing_: the window's thread sets lent_, then waits
 * until no draw waits or runs before clearing it. The main loop lends in turns to the workers in
 * g_workers, or poll lends when no LoopLendsDriver lives. start needs the sharing window's context
 * current, and stop must run before GLFW terminates.
 */
#include "kit/gl/ProgramWorker.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "kit/gl/GlContext.h"
#include "kit/gl/Program.h"

namespace kit::gl {
namespace {

// The running workers, so the main loop can lend them the driver and stop
// them while GLFW lives.
std::mutex g_workersMutex;
std::vector<ProgramWorker*> g_workers;
// A copy, so that callers such as stopProgramWorkers can call stop, which locks g_workersMutex
// itself, while walking the list without deadlocking.
std::vector<ProgramWorker*> runningWorkers() {
    std::lock_guard<std::mutex> lock(g_workersMutex);
    return g_workers;
}

// Main loops running now: while there is one, polls lend nothing.
std::atomic<int> g_loopsLending{0};

// A worker's turn with the driver in the main loop's sleep: short, so that
// workers building at the same time each draw within a frame.
constexpr auto kTurn = std::chrono::milliseconds(2);
// Whose turn comes first in the next sleep, so that no worker is always
// last (the window's thread only).
std::size_t g_nextTurn = 0;

// Atomic, so a test can set it while worker threads read it.
std::atomic<DriverTrace> g_driverTrace{nullptr};
void traceDriver(DriverStep step, const ProgramWorker* worker) {
    if (const DriverTrace trace = g_driverTrace.load()) trace(step, worker);
}

}  // namespace

void lendDriverToWorkers(std::chrono::steady_clock::time_point until) {
    const std::vector<ProgramWorker*> workers = runningWorkers();
    if (workers.empty()) {
        std::this_thread::sleep_until(until);
        return;
    }
    // Each worker has a turn even when the frame is late already.
    for (std::size_t turns = 0; turns < workers.size() || std::chrono::steady_clock::now() < until; ++turns) {
        // g_nextTurn carries over between calls, so the rotation goes on from where the last sleep
        // stopped.
        ProgramWorker* worker = workers[g_nextTurn++ % workers.size()];
        worker->openDriver();
        std::this_thread::sleep_until(std::min(until, std::chrono::steady_clock::now() + kTurn));
        // Blocks until a draw that waits or runs has ended, so a turn can outlast kTurn.
        worker->closeDriver();
    }
}

// A count, not a flag, so two loops alive at once keep polls from lending until both end.
LoopLendsDriver::LoopLendsDriver() { ++g_loopsLending; }
LoopLendsDriver::~LoopLendsDriver() { --g_loopsLending; }

void traceDriverForTests(DriverTrace trace) { g_driverTrace.store(trace); }

void stopProgramWorkers() {
    for (ProgramWorker* w : runningWorkers()) w->stop();
}

ProgramWorker::~ProgramWorker() { stop(); }

void ProgramWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(g_workersMutex);
        // Done first, so later runningWorkers copies leave this worker out. Erasing a pointer that
        // is not there does nothing, so a second stop, as the destructor makes, is harmless.
        std::erase(g_workers, this);
    }
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Releases every wait on wake_: run's, waitForDriver's, and a window thread's
            // waitForDraw.
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // The window goes only after the join, since run keeps its context current on the worker
    // thread until it ends.
    if (window_ != nullptr) glfwDestroyWindow(window_);
    window_ = nullptr;
}

bool ProgramWorker::start() {
    if (running()) return true;
    GLFWwindow* sharing = glfwGetCurrentContext();
    if (sharing == nullptr) return false;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window_ = glfwCreateWindow(1, 1, "program worker", nullptr, sharing);
    // Hints are reset so that the next window created is not made hidden and 1x1, and the sharing
    // context is made current again for the caller.
    glfwDefaultWindowHints();
    glfwMakeContextCurrent(sharing);
    if (window_ == nullptr) return false;
    // Set before the thread exists, so no lock is needed; this lets a stopped worker start again.
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    std::lock_guard<std::mutex> lock(g_workersMutex);
    // Registered only after the thread runs, so lending never picks a worker that has no thread.
    g_workers.push_back(this);
    return true;
}

std::shared_ptr<ProgramWorker::Ticket> ProgramWorker::submit(Job job) {
    auto ticket = std::make_shared<Ticket>();
    ticket->job = std::move(job);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(ticket);
    }
    wake_.notify_one();
    return ticket;
}

void ProgramWorker::openDriver() {
    std::lock_guard<std::mutex> lock(mutex_);
    lend();
}

void ProgramWorker::lend() {
    traceDriver(DriverStep::Lent, this);
    lent_ = true;
    wake_.notify_all();
}

void ProgramWorker::closeDriver() {
    std::unique_lock<std::mutex> lock(mutex_);
    waitForDraw(lock);
}

void ProgramWorker::waitForDraw(std::unique_lock<std::mutex>& lock) {
    // Returns at once when the worker is only compiling, since neither flag is set yet; its draw
    // then waits for a later lend.
    wake_.wait(lock, [this] { return stopping_ || (!waitingToDraw_ && !drawing_); });
    lent_ = false;
    traceDriver(DriverStep::TakenBack, this);
}

int ProgramWorker::poll(const std::shared_ptr<Ticket>& ticket, GLuint& program) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With no main loop lending, each poll is one lend: if the build is still compiling, this poll
    // returns 0 and a later one lends again.
    if (g_loopsLending.load() == 0) {
        lend();
        waitForDraw(lock);
    }
    if (ticket->state == 1) {
        program = ticket->program;
        // Cleared so that drop cannot return a program already handed out; a later poll on the
        // same ticket sets `program` to 0.
        ticket->program = 0;
    }
    return ticket->state;
}

GLuint ProgramWorker::drop(const std::shared_ptr<Ticket>& ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    GLuint unclaimed = 0;
    // Only an unclaimed ready program comes back. Failed (2) or already dropped (3) tickets return
    // 0 and keep their state.
    if (ticket->state == 1) std::swap(unclaimed, ticket->program);
    if (ticket->state == 0 || ticket->state == 1) ticket->state = 3;
    return unclaimed;
}

bool ProgramWorker::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !building_ && queue_.empty();
}

void ProgramWorker::run() {
    glfwMakeContextCurrent(window_);
    for (;;) {
        std::shared_ptr<Ticket> ticket;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            ticket = queue_.front();
            queue_.pop_front();
            // Dropped tickets are skipped unbuilt. building_ is set under the same lock as the
            // pop, so idle never sees an empty queue with nothing marked building in between.
            if (ticket->state == 3) continue;
            building_ = true;
        }
        // Runs without mutex_, so submit, poll and drop are not held up by a compile.
        build(*ticket);
    }

    // Deleting touches no other context's work: no driver needed.
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &target_);
    glDeleteBuffers(1, &quad_);
    glDeleteVertexArrays(1, &vao_);
    glFinish();
    glfwMakeContextCurrent(nullptr);
}

// Filling the quad and the target maps them, which walks every context's
// work like a draw: made on the first lent driver.
void ProgramWorker::makeDrawingObjects() {
    // framebuffer_ being nonzero marks the objects as made; called only once the driver is lent.
    if (framebuffer_ != 0) return;
    // The same quad layout as the kit's texture draws, so the vertex stage's
    // code matches too.
    const float quad[24] = {-1, -1, 0, 1, 0, 1, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &quad_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_DYNAMIC_DRAW);
    pointQuadAttributes();
    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    glViewport(0, 0, 8, 8);
}

// Waits for the window's thread to lend the driver; skipped when stopping.
void ProgramWorker::warmUp(const Job& job, GLuint program) {
    // A stop while waiting returns before any draw, and build still records the program.
    if (!waitForDriver()) return;
    makeDrawingObjects();
    // In a pipeline the program is not made current by glUseProgram, so its sampler uniforms are
    // set with glProgramUniform1i.
    const bool separate = job.vertexProgram != 0;
    GLuint pipeline = 0;
    if (separate) {
        glGenProgramPipelines(1, &pipeline);
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, job.vertexProgram);
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, program);
        glBindProgramPipeline(pipeline);
    } else {
        glUseProgram(program);
    }
    for (const auto& [name, unit] : job.samplers) {
        const GLint loc = glGetUniformLocation(program, name.c_str());
        // A sampler name the program lacks (location -1) is skipped.
        if (loc < 0) continue;
        if (separate)
            glProgramUniform1i(program, loc, unit);
        else
            glUniform1i(loc, unit);
    }
    // Only a whole program gets the matrix: a separate vertex program's uniforms belong to the
    // window's thread.
    if (!separate) {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const GLint mvp = glGetUniformLocation(program, "modelViewProjectionMatrix");
        if (mvp >= 0) glUniformMatrix4fv(mvp, 1, GL_FALSE, identity);
    }
    for (const auto& [unit, texture] : job.textures) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // A texture name already deleted is bound as 0 rather than passed on.
        glBindTexture(GL_TEXTURE_2D, glIsTexture(texture) ? texture : 0);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Nothing of the window's stays bound here once the draw is done.
    for (const auto& [unit, texture] : job.textures) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    if (pipeline != 0) {
        glBindProgramPipeline(0);
        glDeleteProgramPipelines(1, &pipeline);
    }
    // The draw must be finished before endDraw hands the driver back.
    glFinish();
    endDraw();
}

bool ProgramWorker::waitForDriver() {
    bool lent = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Announced and notified, so a window thread in waitForDraw keeps waiting instead of
        // taking the driver back.
        waitingToDraw_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return stopping_ || lent_; });
        waitingToDraw_ = false;
        // drawing_ is set under the same lock that clears waitingToDraw_, so waitForDraw never
        // sees both false between the two.
        lent = drawing_ = !stopping_;
    }
    wake_.notify_all();
    if (lent) traceDriver(DriverStep::DrawBegins, this);
    return lent;
}

void ProgramWorker::endDraw() {
    traceDriver(DriverStep::DrawEnds, this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        drawing_ = false;
    }
    wake_.notify_all();
}

void ProgramWorker::build(Ticket& ticket) {
    const Job& job = ticket.job;
    const bool separate = job.vertexProgram != 0;
    const GLuint program = separate ? buildProgram("", job.fragmentSource, job.label, job.logModule.c_str(), true)
                              : buildProgram(job.vertexSource, job.fragmentSource, job.label, job.logModule.c_str());
    if (program != 0) warmUp(job, program);
    std::lock_guard<std::mutex> lock(mutex_);
    building_ = false;
    // Dropped while building: the program is deleted here, since the owner gave it up.
    if (ticket.state == 3) {
        if (program != 0) glDeleteProgram(program);
        return;
    }
    ticket.program = program;
    // A program of 0 means the build failed, giving state 2.
    ticket.state = program != 0 ? 1 : 2;
}

}  // namespace kit::gl
