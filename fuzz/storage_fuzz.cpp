// libFuzzer target: arbitrary bytes through the JSON reading path, the preset
// index and loader, the start-up settings loader and writer, and the preset
// merge. Any crash, leak or sanitizer report is a fault.
//
// The merge takes two documents: the input split at its first NUL byte, which
// JSON text can never hold (an input without one is merged with itself).
// Every file goes to the run's own temporary folder: the names written are
// fixed here, never taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <unistd.h>

#include "app/GuiApp.h"
#include "kit/core/datapath.h"
#include "kit/core/log.h"
#include "kit/files/JsonScan.h"
#include "kit/files/ofJson.h"
#include "kit/midi/MidiBackend.h"
#include "storage/PresetDocument.h"
#include "storage/PresetMerge.h"

namespace {

namespace fs = std::filesystem;

struct World {
    fs::path root;
    GuiApp* gui = nullptr;

    World() {
        root = fs::temp_directory_path() / ("videosynth-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "presets/f");
        fs::create_directories(root / "initFiles");
        kit::setDataRoot(root);
        // No MIDI system in a fuzz run.
        kit::midi::setBackendFactory(
            [](const std::string&) { return std::make_unique<kit::midi::NullMidiBackend>(); });
        gui = new GuiApp();
        kit::ConsoleCapture quiet;
        gui->indexPresetDirectories();
        gui->indexInitFiles();
        // Every preset file below is written into this one folder.
        if (gui->presetDirectoryNames[0] != "f") __builtin_trap();
    }
};

World& world() {
    // Kept alive to the end of the process; only its folder is removed then.
    static World* w = [] {
        auto* made = new World();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(world().root, ec);
        });
        return made;
    }();
    return *w;
}

void writeFile(const fs::path& p, const uint8_t* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void typedReads(const nlohmann::json& v, int depth) {
    (void)kit::jsonAsInt(v);
    (void)kit::jsonAsFloat(v);
    (void)kit::jsonAsBool(v);
    (void)kit::jsonAsString(v);
    if (depth > 3) return;
    if (v.is_object() || v.is_array())
        for (const auto& e : v) typedReads(e, depth + 1);
}

// The two documents of a merge input.
std::pair<std::string_view, std::string_view> splitAtNul(std::string_view input) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return {input, input};
    return {input.substr(0, nul), input.substr(nul + 1)};
}

// The merge on its own, with each macro source, then through GuiApp with the
// two documents as preset files of the fuzz folder.
void mergeBoth(World& w, GuiApp& gui, std::string_view first, std::string_view second) {
    const auto a = kit::parseJsonPrefix(first);
    const auto b = kit::parseJsonPrefix(second);
    if (a.status == kit::JsonReadStatus::Ok && b.status == kit::JsonReadStatus::Ok &&
        a.document.is_object() && b.document.is_object()) {
        for (int macroSource : {0, 1, 2}) {
            const storage::MergeResult merged =
                storage::buildMergedPreset(a.document, b.document, "m", 3, macroSource);
            if (!merged.document.is_null()) (void)merged.document.dump();
        }
    }

    writeFile(w.root / "presets/f/slot_1_a.json", reinterpret_cast<const uint8_t*>(first.data()), first.size());
    writeFile(w.root / "presets/f/slot_2_b.json", reinterpret_cast<const uint8_t*>(second.data()), second.size());
    auto& names = gui.presetNameTable[0];
    names[1] = "a";
    names[2] = "b";
    names[3] = "m";  // the merge replaces this file
    gui.mergePresets(0, 1, 0, 2, 0, 3, "m", static_cast<int>((first.size() + second.size()) % 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    World& w = world();
    GuiApp& gui = *w.gui;
    kit::ConsoleCapture quiet;

    // The JSON reading path on its own.
    auto parsed = kit::parseJsonPrefix(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.status == kit::JsonReadStatus::Ok) {
        typedReads(parsed.document, 0);
        (void)parsed.document.dump();
        nlohmann::json copy = parsed.document;
        storage::ApplyReport report;
        storage::applyPresetDocument(gui, copy, report);
        storage::applyInitSettingsDocument(gui, copy, report);
    }

    // The index's fast scanner must give the library's verdict and members.
    auto fast = kit::scanJsonTopMembers(std::string_view(reinterpret_cast<const char*>(data), size), {"NAME", "slot"});
    if ((fast.status == kit::JsonReadStatus::Ok) != (parsed.status == kit::JsonReadStatus::Ok)) __builtin_trap();
    if (parsed.status == kit::JsonReadStatus::Ok) {
        if (fast.document.type() != parsed.document.type()) __builtin_trap();
        for (const char* key : {"NAME", "slot"}) {
            const nlohmann::json* a = kit::jsonMember(parsed.document, key);
            const nlohmann::json* b = kit::jsonMember(fast.document, key);
            if ((a == nullptr) != (b == nullptr)) __builtin_trap();
            if (a && a->is_primitive() && *a != *b) __builtin_trap();
            if (a && a->type() != b->type()) __builtin_trap();
        }
    }

    // The same bytes as a preset file: indexed, then loaded by its address.
    writeFile(w.root / "presets/f/slot_0_p.json", data, size);
    gui.indexPresetNames(std::string("f"));
    gui.presetNameTable[0] = gui.presetNamesBySlot;
    gui.presetNameTable[0][0] = "p";
    gui.loadPresetSlot(0, 0);
    (void)gui.loadPresetJson(0, 0);

    // And as a start-up settings file: loaded, marked default, then rewritten
    // by a save that clears the marks before it.
    writeFile(w.root / "initFiles/a.json", data, size);
    gui.initSettingNames.fill("blah blah");
    gui.initSettingNames[0] = "a";
    gui.loadInitSettings("a");
    gui.loadDefaultInitSettings();
    gui.saveInitSettings("b", true);

    const auto [first, second] = splitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    mergeBoth(w, gui, first, second);
    return 0;
}
