// Per-frame cost of the MIDI work on the main thread: the control-change pass
// over a full message list, the soft take-over of one block, the sixteen
// macro binders, and one frame's worth of all of them together.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/GuiApp.h"
#include "kit/midi/MidiBackend.h"
#include "midi/MacroSlots.h"

namespace {

std::unique_ptr<GuiApp> makeApp(const std::shared_ptr<kit::midi::FakeMidiSystem>& system) {
    kit::midi::ScopedBackendFactory factory(kit::midi::FakeMidiSystem::factory(system));
    auto app = std::make_unique<GuiApp>();
    app->fillParameterLabels();
    system->setPorts({"Knobs"});
    app->openMidiPort("Knobs");
    for (int i = 0; i < 10; ++i)
        system->deliver({0xB0, static_cast<unsigned char>(i < 5 ? 16 + i : 120 + i), static_cast<unsigned char>(i * 9)});
    return app;
}

// Every macro with a group target, a few with delay targets: the binders' worst
// realistic frame (the popup gives one group target per macro).
void assignMacros(GuiApp& app) {
    for (int m = 0; m < 16; ++m) {
        app.selectMacro[m][macroSelectorSlot(m * 2)] = 1 + m % 6;
        app.macroData[m] = 0.1f * static_cast<float>(m % 7) - 0.3f;
    }
    app.selectMacro[3][kFb1DelaySlot] = 1;
    app.selectMacro[4][kFb2DelaySlot] = 1;
}

void BM_UpdateWithTenMessages(benchmark::State& state) {
    auto system = std::make_shared<kit::midi::FakeMidiSystem>();
    auto app = makeApp(system);
    for (auto _ : state) {
        app->update();
        benchmark::DoNotOptimize(midiCC);
    }
}
BENCHMARK(BM_UpdateWithTenMessages);

void BM_LatchOneGroup(benchmark::State& state) {
    auto system = std::make_shared<kit::midi::FakeMidiSystem>();
    auto app = makeApp(system);
    app->update();
    ParameterGroup& g = app->fb1Geo1;
    g.midiGui = true;
    for (auto _ : state) {
        app->applyMidiLatch(g.latch, g.values, g.midiGui);
        benchmark::DoNotOptimize(g.values);
    }
}
BENCHMARK(BM_LatchOneGroup);

void BM_SixteenBinders(benchmark::State& state) {
    auto system = std::make_shared<kit::midi::FakeMidiSystem>();
    auto app = makeApp(system);
    assignMacros(*app);
    for (auto _ : state) {
        for (int m = 0; m < 16; ++m) app->applyMacro(m);
        benchmark::DoNotOptimize(app->macroLabels);
    }
}
BENCHMARK(BM_SixteenBinders);

// One frame with the macro section and a group section open: the pass, the
// macro take-over, the sixteen binders and the take-over of three groups
// (the open section plus groups shown at tab level).
void BM_FrameMidiWork(benchmark::State& state) {
    auto system = std::make_shared<kit::midi::FakeMidiSystem>();
    auto app = makeApp(system);
    assignMacros(*app);
    app->macrosOn = true;
    ParameterGroup* groups[3] = {&app->ch1Adjust, &app->fb1Geo1, &app->matrixMix};
    for (ParameterGroup* g : groups) g->midiGui = true;
    for (auto _ : state) {
        app->update();
        app->applyMidiLatch(app->macroLatch, app->macroData, app->macrosOn);
        for (int m = 0; m < 16; ++m) app->applyMacro(m);
        for (ParameterGroup* g : groups) app->applyMidiLatch(g->latch, g->values, g->midiGui);
        benchmark::DoNotOptimize(app->macroLabels);
    }
}
BENCHMARK(BM_FrameMidiWork);

// The MIDI input thread's share: parse, dispatch and one append with trimming.
void BM_DeliverOneMessage(benchmark::State& state) {
    auto system = std::make_shared<kit::midi::FakeMidiSystem>();
    auto app = makeApp(system);
    const std::vector<unsigned char> bytes = {0xB0, 16, 100};
    for (auto _ : state) system->deliver(bytes);
}
BENCHMARK(BM_DeliverOneMessage);

}  // namespace
