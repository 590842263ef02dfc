// CPU time of one GuiApp::draw, headless, with the panel's largest sections
// open: the preset queue, the macro header, the load dialog's 128-slot list
// and a 16-slider group sub-panel. The panel must leave the frame budget of
// 30 frames per second to the engine; the goal is under 1 ms per frame.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "PanelHarness.h"
#include "app/GroupTable.h"
#include "kit/core/log.h"

using panelharness::inPanel;
using panelharness::PanelHarness;

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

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

}  // namespace

int main() {
    kit::ConsoleCapture quiet;
    GuiApp app;
    for (auto& row : app.presetNameTable)
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = "preset name " + std::to_string(i);
    app.presetDirectoryNames = {"dirA", "dirB", "dirC"};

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
    h.frame(2);
    h.click(inPanel({"preset queue"}));
    h.click(inPanel({"midi macro"}));
    h.click(inPanel({"load preset ##newPresets"}));
    h.click(inPanel({"popup:load preset ##newPresets", "choose preset to load ##button"}));
    h.frame(30);

    const int frames = 2000;
    std::vector<double> ms;
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const double t0 = threadCpuMs();
        app.draw();
        ms.push_back(threadCpuMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    const bool listOpen =
        h.popupOpen(inPanel({"popup:load preset ##newPresets", "popup:choose preset to load ##newPresets"}));
    std::printf("GuiApp::draw, headless, queue + macro header + 128-slot list (%s) + 16-slider group open\n",
                listOpen ? "open" : "NOT open");
    std::printf("median %.3f ms, 90th percentile %.3f ms, max %.3f ms over %d frames (goal: median under 1 ms)\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), frames);
    return 0;
}
