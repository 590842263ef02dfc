// CPU time of one GuiApp::draw, headless, with the panel's largest sections
// open: the preset queue, the macro header, the load dialog's 128-slot list
// and a 16-slider group sub-panel; then BLOCK_3's colour equaliser grid from
// the panel's own tables. The panel must leave the frame budget of
// 30 frames per second to the engine; the goal is under 1 ms per frame.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "PanelHarness.h"
#include "app/GroupTable.h"
#include "kit/core/log.h"

using panelharness::inPanel;
using panelharness::PanelHarness;

namespace {

// CPU time of the calling thread in milliseconds, so time spent waiting or on other threads is
// left out; for example 2 s and 500000 ns give 2000.5 ms.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A sixteen-slider LFO sub-panel, the largest group the panel shows, built by hand with its "##b"
// labels.
panel::GroupPanelSpec largestGroup() {
    static const char* const labels[16] = {"x <-> a ##b", "x <-> r ##b", "y <-> a ##b",  "y <-> r ##b",
                                           "z <-> a ##b", "z <-> r ##b", "rotate a ##b", "rotate r ##b",
                                           "hue a ##b",   "hue r ##b",   "sat a ##b",    "sat r ##b",
                                           "bri a ##b",   "bri r ##b",   "kaleid a ##b", "kaleid r ##b"};
    panel::GroupPanelSpec s;
    s.kind = panel::PanelKind::Lfo;
    s.group = 3;  // ch1AdjustLfo: 16 elements
    s.midiGuiLabel = "midi/gui ##b";
    s.resetLabel = "reset ##b";
    for (int k = 0; k < 16; ++k) s.sliders[static_cast<std::size_t>(k)] = labels[k];
    return s;
}

constexpr int kFrames = 2000;

// Times kFrames draws and returns them sorted, so callers read the median at size / 2 and the 90th
// percentile at size * 9 / 10: indices 1000 and 1800 for 2000 frames.
std::vector<double> timeFrames(GuiApp& app) {
    std::vector<double> ms;
    ms.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double t0 = threadCpuMs();
        app.draw();
        ms.push_back(threadCpuMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

}  // namespace

int main() {
    // Log output is captured while it is in scope, so printing to the terminal does not land in
    // the timed draws.
    kit::ConsoleCapture quiet;
    GuiApp app;
    // Every slot of every preset row gets a name, so the 128-slot list draws full-length text.
    for (auto& row : app.presetNameTable)
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = "preset name " + std::to_string(i);
    app.presetDirectoryNames = {"dirA", "dirB", "dirC"};

    // These specs are static so that the pointers handed to setBlockTabsForTesting stay valid for
    // every frame the panel draws with them.
    static const panel::GroupPanelSpec group = largestGroup();
    static const panel::SubTabEntry entries[] = {{.kind = panel::EntryKind::TabLevelPanel, .panel = &group}};
    static const panel::SubTabSpec subs[] = {{"lfo", entries}};
    static const panel::BlockTabSpec tab{.label = "BLOCK_1",
                                         .block = 1,
                                         .colors = panel::kBlock1Colors,
                                         .subTabBarId = "BLOCK1_subfolders",
                                         .subTabs = subs};
    static const panel::BlockTabSet tabs{{&tab, nullptr, nullptr}};

    PanelHarness h(app, 1280, 2000);
    panel::setBlockTabsForTesting(&tabs);
    app.guiScale = 1;
    app.group(3).midiGui = true;
    // The panel is drawn before the clicks, so that the items the clicks name by path have been
    // laid out.
    h.frame(2);
    h.click(inPanel({"preset queue"}));
    h.click(inPanel({"midi macro"}));
    h.click(inPanel({"load preset ##newPresets"}));
    // The click opens the list from inside the load dialog's popup, whose path it names.
    h.click(inPanel({"popup:load preset ##newPresets", "choose preset to load ##button"}));
    // Thirty frames let the opened sections settle before the timing starts.
    h.frame(30);

    std::vector<double> ms = timeFrames(app);
    // Checked after the timing, so the printed line tells whether the list really stayed open; a
    // closed list would give lower times.
    const bool listOpen =
        h.popupOpen(inPanel({"popup:load preset ##newPresets", "popup:choose preset to load ##newPresets"}));
    std::printf("GuiApp::draw, headless, queue + macro header + 128-slot list (%s) + 16-slider group open\n",
                listOpen ? "open" : "NOT open");
    std::printf("median %.3f ms, 90th percentile %.3f ms, max %.3f ms over %d frames (goal: median under 1 ms)\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), kFrames);

    // The panel's own tables: BLOCK_3's colour equaliser, the largest grid
    // (fifteen sliders in bordered columns and four switches), on MIDI.
    {
        // Clearing the test tab set makes the second app draw the panel's own block tables.
        panel::setBlockTabsForTesting(nullptr);
        GuiApp app3;
        PanelHarness h3(app3, 1280, 6000);
        app3.guiScale = 1;
        app3.group(25).midiGui = true;
        h3.frame(2);
        h3.click(inPanel({"preset queue"}));
        h3.click(inPanel({"midi macro"}));
        // Builds a path under BLOCK_3's "B_1 parameters" sub-tab and appends the given items to
        // it.
        const auto b3 = [](std::initializer_list<std::string> rest) {
            panelharness::Path p = inPanel({"GLOBALTAB", "BLOCK_3", "BLOCK_3 subfolders", "B_1 parameters"});
            p.insert(p.end(), rest.begin(), rest.end());
            return p;
        };
        h3.selectTab(inPanel({"GLOBALTAB", "BLOCK_3"}));
        h3.selectTab(b3({}));
        h3.click(b3({"B_1 color eq"}));
        h3.frame(30);
        // The second measurement reuses ms, so the first results must be printed before this line.
        ms = timeFrames(app3);
        std::printf("GuiApp::draw, headless, queue + macro header + BLOCK_3 colour eq grid (%s)\n",
                    panel::openTreeNode == 22 ? "open" : "NOT open");
        std::printf("median %.3f ms, 90th percentile %.3f ms, max %.3f ms over %d frames (goal: median under 1 ms)\n",
                    ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), kFrames);
    }
    return 0;
}
