#pragma once
// A thread that builds programs away from the frame loop. It owns a hidden
// context that shares objects with the window whose context was current at
// start(), compiles and links there, and draws each program once into a
// small framebuffer with the textures the caller names, bound on the same
// units, before handing it over.
//
// The software renderer turns a program into machine code at its first draw,
// for the texture formats it is drawn with; that code is kept in the
// driver's shader cache. The worker's draw pays for it, so the window's
// first draw with the same textures finds it ready instead of stalling a
// frame. The fragment stage's code is found there again; the vertex stage's
// is made afresh in each context, which is why a job may name a separate
// vertex program that the window already draws with.
//
// What crosses between the two contexts:
// - Programs, made here and handed over: the window's context never uses a
//   program before the worker has handed it over, and the worker never
//   touches one afterwards.
// - A job's separate vertex program, made by the window and drawn with by
//   both: the worker binds it in a pipeline of its own and sets none of its
//   uniforms, which the window keeps setting meanwhile; a value read here
//   half changed only changes the unseen picture below.
// - The window's live textures, read here: a job names textures the window
//   still renders into, resizes and deletes while the worker draws with
//   them. The worker only ever reads them, for a draw whose picture nobody
//   looks at (it goes to the worker's own small framebuffer), so a frame
//   half written, or another texture that took a deleted one's name, can
//   only change that unseen picture; a texture deleted while bound here
//   lives on until the worker unbinds it after the draw, and a name already
//   gone is bound as nothing. Nothing else of the window's is used here: the
//   worker's vertex array, quad, target and framebuffer are its own.
//
// The draw itself waits until the window's thread lends the driver, to one
// worker at a time: in turns while it sleeps between frames
// (lendDriverToWorkers), or, when no main loop runs, during a poll. The
// software renderer, binding a texture for a draw, walks the recent work of
// every context in the process without holding that context's lock, while
// the context's own thread may be freeing it when it starts a new batch of
// work; two contexts that draw at the same time can read freed memory.
// Compiling and linking walk nothing, so they run at any time.
#include <GL/glew.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct GLFWwindow;

namespace kit::gl {

class ProgramWorker {
public:
    // What one job needs: the sources, the names it logs under, each
    // sampler uniform's unit and the texture bound on each unit.
    struct Job {
        std::string vertexSource, fragmentSource, label, logModule;
        std::vector<std::pair<std::string, int>> samplers;
        std::vector<std::pair<int, GLuint>> textures;
        // Nonzero: the fragment source alone is built, as a separate program
        // drawn in a pipeline after this vertex program, which the worker
        // only binds (its uniforms belong to the window's thread).
        GLuint vertexProgram = 0;
    };
    // A job as both threads see it. state: 0 waiting, 1 ready, 2 failed,
    // 3 dropped by its owner (the worker then deletes what it made).
    struct Ticket {
        Job job;
        int state = 0;
        GLuint program = 0;
    };

    ProgramWorker() = default;
    ~ProgramWorker();
    ProgramWorker(const ProgramWorker&) = delete;
    ProgramWorker& operator=(const ProgramWorker&) = delete;

    // Makes the hidden context and starts the thread (on the main thread,
    // with the sharing window's context current). False when no context can
    // be made: callers then build on their own thread.
    bool start();
    bool running() const { return thread_.joinable(); }
    // Ends the thread and its context once the build in flight, if any, is
    // finished (a draw under way included; one still waiting for the driver
    // is left out); jobs still waiting stay unanswered. Run by an owner
    // before it deletes anything a job names, and for every worker by the
    // main loop before the window system shuts down.
    void stop();

    std::shared_ptr<Ticket> submit(Job job);
    // 0 waiting, 1 ready (program set), 2 failed. Lends the driver to this
    // worker for a draw that waits or runs, unless a main loop runs (it
    // lends the driver between frames).
    int poll(const std::shared_ptr<Ticket>& ticket, GLuint& program);
    // Withdraws the ticket in one step: a job not finished yet is dropped
    // (the worker deletes what it makes of it), and a program finished but
    // not taken is returned, the caller's to delete in the sharing window's
    // context. 0 when there is nothing to delete.
    GLuint drop(const std::shared_ptr<Ticket>& ticket);
    // No job waiting and none being built: tests wait for it to keep the
    // window's draws apart from the worker's.
    bool idle();

    // The window's thread, staying out of GL until closeDriver returns,
    // lets the worker draw meanwhile. closeDriver waits for a draw that
    // waits or runs. One worker at a time: no other is opened until it
    // returns.
    void openDriver();
    void closeDriver();

private:
    void run();
    void build(Ticket& ticket);
    void makeDrawingObjects();
    void warmUp(const Job& job, GLuint program);
    // The worker's side: waits for the driver (false when stopping), and
    // hands it back once the draw is done.
    bool waitForDriver();
    void endDraw();
    // The window's side, mutex_ held: lends the driver; waits until no draw
    // waits or runs, then takes the driver back.
    void lend();
    void waitForDraw(std::unique_lock<std::mutex>& lock);

    GLFWwindow* window_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Ticket>> queue_;
    bool stopping_ = false;
    // The driver lent by the window's thread; the worker waiting for it or
    // drawing with it.
    bool lent_ = false, waitingToDraw_ = false, drawing_ = false;
    bool building_ = false;
    // The worker's own drawing objects (its context only).
    GLuint vao_ = 0, quad_ = 0, target_ = 0, framebuffer_ = 0;
};

// Stops every running worker (the main loop's end, before GLFW terminates).
void stopProgramWorkers();

// The main loop's sleep until its next frame: the running workers draw
// meanwhile, in short turns, one at a time. Returns no earlier than `until`,
// and once each worker has had a turn.
void lendDriverToWorkers(std::chrono::steady_clock::time_point until);

// For as long as one lives (the main loop's frames), the window's thread
// lends the driver between frames and polls no longer do: a poll then never
// waits for a draw in the middle of a frame.
class LoopLendsDriver {
public:
    LoopLendsDriver();
    ~LoopLendsDriver();
    LoopLendsDriver(const LoopLendsDriver&) = delete;
    LoopLendsDriver& operator=(const LoopLendsDriver&) = delete;
};

// Tests only: each step of the lending, told on the thread that takes it,
// in the order taken. Lent comes before the worker may draw, TakenBack once
// it no longer may; a draw's two steps bracket its GL calls, and no lock of
// the worker's is held between them.
enum class DriverStep { Lent, TakenBack, DrawBegins, DrawEnds };
using DriverTrace = void (*)(DriverStep step, const ProgramWorker* worker);
void traceDriverForTests(DriverTrace trace);  // nullptr: none

}  // namespace kit::gl
