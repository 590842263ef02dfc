// Preset files: the JSON loader every reader uses, the writer and the loader.
#include <string>

#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/FileAccess.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "storage/PresetDocument.h"
#include "storage/PresetSchema.h"

namespace {

bool validAddress(int directoryIndex, int slotIndex) {
    return directoryIndex >= 0 && directoryIndex < storage::kPresetDirectoryCount && slotIndex >= 0 &&
           slotIndex < storage::kPresetSlotCount;
}

std::string presetPath(const std::string& directoryName, int slotIndex, const std::string& presetName) {
    return "presets/" + directoryName + "/slot_" + std::to_string(slotIndex) + "_" + presetName + ".json";
}

void reportBadAddress(const char* action, int directoryIndex, int slotIndex) {
    kit::consoleLine(std::string(action) + ": no preset address directory " + std::to_string(directoryIndex) +
                     ", slot " + std::to_string(slotIndex) + " (directories 0..2, slots 0..127), nothing done");
}

}  // namespace

namespace {
// A parse error quotes the bytes it stopped at; keep the console line plain.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = '?';
    }
    return out;
}
}  // namespace

nlohmann::json storage::documentOrReport(const std::string& path, kit::JsonReadResult result) {
    switch (result.status) {
        case kit::JsonReadStatus::Ok:
            // Callers take the null document for "nothing to load": say why.
            if (result.document.is_null()) kit::consoleLine(path + " holds only null, nothing loaded from it");
            return std::move(result.document);
        case kit::JsonReadStatus::Missing: kit::consoleLine(path + "doesn't seem to exist"); break;
        case kit::JsonReadStatus::Unreadable:
            kit::consoleLine(path + " cannot be read, nothing loaded from it: " + printable(result.error));
            break;
        case kit::JsonReadStatus::Malformed:
            kit::consoleLine(path + " is not valid JSON, nothing loaded from it: " + printable(result.error));
            break;
    }
    return nlohmann::json();
}

nlohmann::json GuiApp::loadJsonFile(const std::string& path) const {
    return storage::documentOrReport(path, kit::readJsonFile(path));
}

std::string GuiApp::presetFilePath(int directoryIndex, int slotIndex) const {
    if (!validAddress(directoryIndex, slotIndex)) return std::string();
    auto d = static_cast<std::size_t>(directoryIndex);
    return presetPath(presetDirectoryNames[d], slotIndex, presetNameTable[d][static_cast<std::size_t>(slotIndex)]);
}

bool GuiApp::savePreset(int directoryIndex, int slotIndex, std::string presetName) {
    if (const std::string problem = storage::presetNameProblem(presetName, slotIndex); !problem.empty()) {
        kit::consoleLine("refused to save the preset \"" + storage::printableName(presetName) + "\": " + problem);
        return false;
    }
    if (!validAddress(directoryIndex, slotIndex)) {
        reportBadAddress("save preset", directoryIndex, slotIndex);
        return false;
    }
    storage::fillPresetDocument(*this, storage::presetJson, slotIndex, presetName);

    auto d = static_cast<std::size_t>(directoryIndex);
    const std::string path = presetPath(presetDirectoryNames[d], slotIndex, presetName);
    kit::consoleLine("saving to " + path + ", directory no: " + std::to_string(directoryIndex) +
                     ", slot no : " + std::to_string(slotIndex));
    kit::consoleLine("saving over" + presetFilePath(directoryIndex, slotIndex));
    return ofSaveJson(path, storage::presetJson);
}

bool GuiApp::saveOverCurrentPreset(int directoryIndex, int slotIndex, std::string presetName) {
    if (!validAddress(directoryIndex, slotIndex)) {
        reportBadAddress("save preset", directoryIndex, slotIndex);
        return false;
    }
    const std::string& oldName = presetNameTable[static_cast<std::size_t>(directoryIndex)]
                                                [static_cast<std::size_t>(slotIndex)];
    const bool removable =
        storage::presetNameProblem(oldName, slotIndex).empty() && storage::presetNameProblem(presetName, slotIndex).empty();
    const std::string oldPath = presetFilePath(directoryIndex, slotIndex);
    const std::string newPath =
        presetPath(presetDirectoryNames[static_cast<std::size_t>(directoryIndex)], slotIndex, presetName);
    // A rename replaces the old file as a save in place would: one the user
    // may not write is refused before anything is written, so the slot never
    // ends up with two files.
    if (removable && oldPath != newPath && kit::refusesToReplaceProtected(oldPath)) return false;
    kit::consoleLine("we are deleting the save file...");
    // The new file first: the old one goes only once its replacement is on disk.
    if (!savePreset(directoryIndex, slotIndex, presetName)) return false;
    // "deleted " only for a name that is gone. Under its own name, or under a
    // name that leads through the old one, the preset was replaced in place and
    // the old name stays: it is the saved preset.
    if (removable && kit::mayRemoveOldName(oldPath, newPath) && ofFile::doesFileExist(oldPath) &&
        ofFile::removeFile(oldPath))
        kit::consoleLine("deleted " + oldPath);
    return true;
}

bool GuiApp::loadPresetSlot(int directoryIndex, int slotIndex) {
    if (!validAddress(directoryIndex, slotIndex)) {
        reportBadAddress("load preset", directoryIndex, slotIndex);
        return false;
    }
    const std::string path = presetFilePath(directoryIndex, slotIndex);
    kit::consoleLine("loading from " + path + ", directory no: " + std::to_string(directoryIndex) +
                     ", slot no : " + std::to_string(slotIndex));
    nlohmann::json document = loadJsonFile(path);
    if (document.is_null()) return false;
    if (!document.is_object()) {
        kit::consoleLine(path + " does not hold a preset (not a JSON object), nothing loaded from it");
        return false;
    }
    storage::ApplyReport report;
    storage::applyPresetDocument(*this, document, report);
    fb1DelayTimeMacroValue = 0.0f;
    fb2DelayTimeMacroValue = 0.0f;
    if (report.problems > 0)
        kit::consoleLine(path + ": " + std::to_string(report.problems) +
                         " values missing or of the wrong type were skipped (first: " + report.first +
                         "), the rest loaded");
    return true;
}

nlohmann::json GuiApp::loadPresetJson(int directoryIndex, int slotIndex) const {
    if (!validAddress(directoryIndex, slotIndex)) {
        reportBadAddress("read preset", directoryIndex, slotIndex);
        return nlohmann::json();
    }
    return loadJsonFile(presetFilePath(directoryIndex, slotIndex));
}
