// Runs the two-window loop with empty hooks at the program's frame rate of 30
// and prints the rate it held. Needs a display (run it under xvfb-run).
//   bench_loop [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/support/ProgramWindows.h"
#include "kit/core/app.h"

namespace {
class EmptyApp : public ofBaseApp {
public:
    explicit EmptyApp(double seconds) : seconds_(seconds) {}
    void setup() override { start_ = std::chrono::steady_clock::now(); }
    void update() override {
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (elapsed >= seconds_) ofExit();
    }
    int frames = 0;
    double elapsed = 0;

private:
    double seconds_;
    std::chrono::steady_clock::time_point start_;
};
}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const bench::ProgramWindows windows = bench::openProgramWindows();
    auto app = std::make_shared<EmptyApp>(seconds);
    ofRunApp(windows.control, std::make_shared<ofBaseApp>());
    ofRunApp(windows.output, app);
    ofSetFrameRate(30);
    ofRunMainLoop();
    double fps = app->frames / app->elapsed;
    std::printf("two-window loop, empty hooks: %d frames in %.2f s = %.2f fps (target 30, %s)\n", app->frames,
                app->elapsed, fps, (fps >= 29.0 && fps <= 31.0) ? "held" : "NOT held");
    return 0;
}
