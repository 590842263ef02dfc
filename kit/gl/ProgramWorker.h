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
// frame. Only programs cross between the two contexts, and the window's
// context never uses a program before the worker has handed it over.
#include <GL/glew.h>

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
    // Ends the thread and its context; jobs still waiting stay unanswered.
    // Also run for every worker by the main loop before the window system
    // shuts down.
    void stop();

    std::shared_ptr<Ticket> submit(Job job);
    // 0 waiting, 1 ready (program set), 2 failed.
    int poll(const std::shared_ptr<Ticket>& ticket, GLuint& program);
    void drop(const std::shared_ptr<Ticket>& ticket);

private:
    void run();
    void build(Ticket& ticket);

    GLFWwindow* window_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Ticket>> queue_;
    bool stopping_ = false;
    // The worker's own drawing objects (its context only).
    GLuint vao_ = 0, quad_ = 0, target_ = 0, framebuffer_ = 0;
};

// Stops every running worker (the main loop's end, before GLFW terminates).
void stopProgramWorkers();

}  // namespace kit::gl
