// The preset address space: directories under "presets" and, per directory,
// the name of every slot read from the files' own "slot" and "NAME".
#include <string>

#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "storage/PresetDocument.h"
#include "storage/PresetSchema.h"

namespace {
// Placeholder for each directory entry that no subdirectory of "presets" filled.
constexpr const char* kNoDirectory = "dummy name";
// Placeholder for each file-order entry whose file gave no string NAME.
constexpr const char* kNoFile = "blah blah";
// Placeholder for each slot that no indexed file claims.
constexpr const char* kNoPreset = "no preset found";
}  // namespace

// Fills presetDirectoryNames with subdirectories of "presets" in sorted order, skipping plain
// files. Directories beyond the array's size are ignored, and unused entries keep kNoDirectory.
void GuiApp::indexPresetDirectories() {
    ofDirectory dir;
    dir.listDir("presets");
    dir.sort();
    presetDirectoryNames.fill(kNoDirectory);
    std::size_t stored = 0;
    for (std::size_t i = 0; i < dir.size() && stored < presetDirectoryNames.size(); ++i) {
        if (!dir.isDirectory(i)) continue;
        presetDirectoryNames[stored++] = dir.getName(i);
    }
}

void GuiApp::indexPresetNames(int directoryIndex) {
    if (directoryIndex < 0 || directoryIndex >= storage::kPresetDirectoryCount) {
        kit::consoleLine("index preset names: no preset directory " + std::to_string(directoryIndex) +
                         " (directories 0..2), nothing done");
        return;
    }
    indexPresetNames(presetDirectoryNames[static_cast<std::size_t>(directoryIndex)]);
}

// Resets both tables, then reads NAME and slot from every .json file in sorted order. A string
// NAME enters presetNamesByFileOrder at the file's listing index. It enters presetNamesBySlot only
// when slot is in range and the name passes presetNameProblem. When two files claim one slot, the
// later one in sorted order wins.
void GuiApp::indexPresetNames(const std::string& directoryName) {
    presetNamesByFileOrder.fill(kNoFile);
    presetNamesBySlot.fill(kNoPreset);

    ofDirectory dir("presets/" + directoryName);
    dir.allowExt("json");
    dir.listDir();
    dir.sort();
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const std::string path = dir.getPath(i);
        kit::log(OF_LOG_NOTICE, path, "");
        // Files past the file-order table's size are reported and skipped.
        if (i >= presetNamesByFileOrder.size()) {
            kit::consoleLine(" can't load " + dir.getName(i) + "at i = " + std::to_string(i));
            continue;
        }
        // A malformed or vanished file loses only its own entries. Only two
        // members matter here, so the rest of the file is checked, not built.
        nlohmann::json document =
            storage::documentOrReport(path, kit::readJsonTopMembers(path, {storage::kNameKey, storage::kSlotKey}));
        if (document.is_null()) continue;

        const nlohmann::json* nameValue = kit::jsonMember(document, storage::kNameKey);
        const nlohmann::json* slotValue = kit::jsonMember(document, storage::kSlotKey);
        std::optional<std::string> name = nameValue ? kit::jsonAsString(*nameValue) : std::nullopt;
        std::optional<int> slot = slotValue ? kit::jsonAsInt(*slotValue) : std::nullopt;
        if (!name || !slot) {
            kit::consoleLine(path + " is not indexed: it needs a string \"NAME\" and a number \"slot\"");
            if (name) presetNamesByFileOrder[i] = *name;
            continue;
        }
        presetNamesByFileOrder[i] = *name;
        if (*slot < 0 || *slot >= storage::kPresetSlotCount) {
            kit::consoleLine(path + " is not indexed: its \"slot\" " + std::to_string(*slot) +
                             " lies outside 0..127");
            continue;
        }
        if (const std::string problem = storage::presetNameProblem(*name, *slot); !problem.empty()) {
            kit::consoleLine(path + " is not indexed by its \"NAME\": " + problem);
            continue;
        }
        presetNamesBySlot[static_cast<std::size_t>(*slot)] = *name;
    }
}

// presetNamesBySlot is scratch that indexPresetNames refills, so each row must be copied right
// after its own call, before the next directory overwrites it.
void GuiApp::reindexAllPresetNames() {
    kit::consoleLine("B E G I N N I N G ** T H E ** B E T T E R ** PPRESSETT INDEXING");
    for (std::size_t d = 0; d < presetNameTable.size(); ++d) {
        indexPresetNames(presetDirectoryNames[d]);
        presetNameTable[d] = presetNamesBySlot;
    }
    kit::consoleLine(" F I N I SHE DDD  ** T H E ** B E T T E R ** PPRESSETT INDEXING");
}

// One step of reindexAllPresetNames with a bounds check; false means no row changed.
bool GuiApp::refreshPresetNameRow(int directoryIndex) {
    if (directoryIndex < 0 || directoryIndex >= storage::kPresetDirectoryCount) {
        kit::consoleLine("index preset names: no preset directory " + std::to_string(directoryIndex) +
                         " (directories 0..2), nothing done");
        return false;
    }
    auto d = static_cast<std::size_t>(directoryIndex);
    indexPresetNames(presetDirectoryNames[d]);
    presetNameTable[d] = presetNamesBySlot;
    return true;
}
