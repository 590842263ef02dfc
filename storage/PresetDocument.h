#pragma once
// The preset document in memory: filling it from the control state and
// applying one back. File names, console lines and the name tables live in
// the GuiApp methods (PresetFiles.cpp); these two only map values.
#include <string>

#include <nlohmann/json.hpp>

#include "kit/files/ofJson.h"

class GuiApp;

namespace storage {

// The document of a read, or the null document with one console line saying
// why not (missing: path + "doesn't seem to exist"; unreadable; malformed).
nlohmann::json documentOrReport(const std::string& path, kit::JsonReadResult result);

// The process-wide working document of the preset writer: null until the
// first save, then the content of the most recent one.
extern nlohmann::json presetJson;

// Sets every member of a preset document from the control state: the macro
// values and selectors, the 45 groups, the 20 discrete arrays, "slot" and
// "NAME". Each member's whole value is replaced, so a reused document holds
// nothing of an earlier fill. Floats are widened to double.
void fillPresetDocument(const GuiApp& gui, nlohmann::json& document, int slotIndex, const std::string& presetName);

// What a document lacked while it was applied.
struct ApplyReport {
    int problems = 0;      // values missing or of the wrong type, each skipped
    std::string first;     // where the first one was, e.g. "BLOCK_1/ch1Adjust/3"
    void note(const std::string& where);
};

// Reads every stored value of a preset document into its field; a value that
// is missing or of the wrong type is skipped and counted, the rest load.
// Writes nothing else ("NAME" and "slot" are not read; the two macro delay
// values are the caller's). A document that is no object is all missing.
void applyPresetDocument(GuiApp& gui, const nlohmann::json& document, ApplyReport& report);

// The start-up settings document: the writer's 23 settings members (not "load on default").
void fillInitSettingsDocument(const GuiApp& gui, nlohmann::json& document);
void applyInitSettingsDocument(GuiApp& gui, const nlohmann::json& document, ApplyReport& report);

}  // namespace storage
