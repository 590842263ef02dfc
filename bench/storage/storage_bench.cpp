// Median times of the preset file operations a performer waits for: saving a
// preset, loading one, and re-indexing three directories of 128 presets.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/datapath.h"
#include "kit/core/log.h"

namespace {

// Runs f(i) for i = 0 .. runs - 1 and returns the middle time. With 101 runs the result is the
// element at index 50 of the sorted list.
template <class F>
double medianMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f(i);
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    // A directory named after the process id keeps runs from colliding, and removing it first
    // clears anything a previous run left behind.
    fs::path root = fs::temp_directory_path() / ("videosynth-bench-storage-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // The data root points at the temporary directory, so every preset is written there.
    kit::setDataRoot(root);

    GuiApp gui;
    // Distinct values for every group and macro slot, so saved files hold varied numbers rather
    // than defaults.
    for (int g = 0; g < kGroupCount; ++g)
        for (int k = 0; k < 16; ++k) gui.group(g).values[k] = 0.013f * static_cast<float>(g * 16 + k) - 0.7f;
    for (int m = 0; m < 16; ++m) gui.macroData[m] = 0.1f * static_cast<float>(m) - 0.8f;

    double save = 0, load = 0, reindex = 0;
    {
        kit::ConsoleCapture quiet;  // the timings measure the files, not the terminal
        for (const char* d : {"a", "b", "c"}) fs::create_directories(root / "presets" / d);
        gui.indexPresetDirectories();
        gui.reindexAllPresetNames();
        // All 384 slots are filled before timing, so loads and re-indexing read full directories.
        for (int d = 0; d < 3; ++d)
            for (int s = 0; s < 128; ++s) gui.savePreset(d, s, "preset" + std::to_string(s));

        // Each save overwrites an existing slot in directory 0, cycling through slots 0 to 127.
        save = medianMs(101, [&](int i) { gui.savePreset(0, i % 128, "preset" + std::to_string(i % 128)); });
        // Names are re-indexed after the saves, before the loads.
        gui.reindexAllPresetNames();
        load = medianMs(101, [&](int i) { gui.loadPresetSlot(1, i % 128); });
        reindex = medianMs(11, [&](int) { gui.reindexAllPresetNames(); });
    }
    std::printf("save preset        median %.3f ms (goal < 2 ms)\n", save);
    std::printf("load preset        median %.3f ms (goal < 2 ms)\n", load);
    std::printf("re-index 3 x 128   median %.3f ms (goal < 150 ms)\n", reindex);

    // The data root is reset before the directory it pointed to is deleted.
    kit::resetDataRoot();
    fs::remove_all(root);
    return 0;
}
