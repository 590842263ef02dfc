// Merging two stored presets into a third. The document is built completely
// in memory before any file is touched, so a source that cannot be merged
// leaves every preset file and the name tables as they were; the merged file
// is written before the slot's old file is removed.
#include "storage/PresetMerge.h"

#include <string>
#include <string_view>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/FileAccess.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "midi/MacroSlots.h"
#include "storage/PresetSchema.h"

namespace storage {

namespace {

using json = nlohmann::json;

// Every group holds 16 values, as fillPresetDocument writes them.
constexpr int kGroupElements = 16;

// Records which source (1 or 2) failed and why; mergeElement adds where. Returning nullopt_t lets
// each rule write return fail(...) as its empty optional.
std::nullopt_t fail(MergeProblem& problem, int source, const char* what) {
    problem.source = source;
    problem.what = what;
    return std::nullopt;
}

// The element at block/key/index of a source, or nullptr.
const json* elementAt(const json* block, std::string_view key, std::size_t index) {
    const json* array = block ? kit::jsonMember(*block, key) : nullptr;
    return array ? kit::jsonElement(*array, index) : nullptr;
}

std::string where(PresetBlock b, std::string_view key, std::size_t index) {
    return std::string(presetBlockKey(b)) + "/" + std::string(key) + "/" + std::to_string(index);
}

// Runs one rule on the two sources' elements at the same block/key/index and stores the result at
// out[index], so out must already have at least index + 1 entries. On failure it sets
// problem.where, completing the problem the rule began.
bool mergeElement(std::optional<json> (*rule)(const json*, const json*, MergeProblem&), const json* firstBlock,
                  const json* secondBlock, json::array_t& out, PresetBlock b, std::string_view key, std::size_t index,
                  MergeProblem& problem) {
    std::optional<json> value = rule(elementAt(firstBlock, key, index), elementAt(secondBlock, key, index), problem);
    if (!value) {
        problem.where = where(b, key, index);
        return false;
    }
    out[index] = std::move(*value);
    return true;
}

}  // namespace

// Adds the two values in float and clamps the sum to -1..1. For example, 0.75 and 0.5 give 1.25,
// stored as 1.0, while -0.3 and 0.1 give about -0.2. Both values must be present and numeric.
std::optional<json> mergeContinuous(const json* first, const json* second, MergeProblem& problem) {
    // The second is read first, as the rule reads them.
    if (second == nullptr) return fail(problem, 2, "missing");
    std::optional<float> b = kit::jsonAsFloat(*second);
    if (!b) return fail(problem, 2, "not a number");
    if (first == nullptr) return fail(problem, 1, "missing");
    std::optional<float> a = kit::jsonAsFloat(*first);
    if (!a) return fail(problem, 1, "not a number");

    // Single precision throughout: the stored result is the float sum, widened.
    float limited = *b + *a;
    if (limited > 1.0f)
        limited = 1.0f;
    else if (limited < -1.0f)
        limited = -1.0f;
    return json(static_cast<double>(limited));
}

// Keeps the larger of the two stored integers; on a tie, 3 and 3, the second source's value is
// kept.
std::optional<json> mergeInteger(const json* first, const json* second, MergeProblem& problem) {
    if (second == nullptr) return fail(problem, 2, "missing");
    std::optional<int> b = kit::jsonAsInt(*second);
    if (!b) return fail(problem, 2, "not an integer");
    if (first == nullptr) return fail(problem, 1, "missing");
    std::optional<int> a = kit::jsonAsInt(*first);
    if (!a) return fail(problem, 1, "not an integer");
    // The winner is copied as stored (a float stays a float), never rebuilt.
    return *a > *b ? *first : *second;
}

// A logical OR that reads the second source only when the first is false. First true with second
// missing still gives true; first false with second missing fails on source 2.
std::optional<json> mergeSwitch(const json* first, const json* second, MergeProblem& problem) {
    if (first == nullptr) return fail(problem, 1, "missing");
    std::optional<bool> a = kit::jsonAsBool(*first);
    if (!a) return fail(problem, 1, "not a boolean");
    if (*a) return json(true);
    if (second == nullptr) return fail(problem, 2, "missing");
    std::optional<bool> b = kit::jsonAsBool(*second);
    if (!b) return fail(problem, 2, "not a boolean");
    return json(*b);
}

// Each block's section is built fresh and then replaces merged[blockKey] whole, so no earlier
// content of that block survives. Returns false at the first element that fails; merged may then
// already hold some blocks, and buildMergedPreset drops it.
bool mergeBlockSections(const json& first, const json& second, json& merged, MergeProblem& problem) {
    if (!merged.is_object()) merged = json::object();
    for (PresetBlock b : kPresetBlocks) {
        const std::string blockKey(presetBlockKey(b));
        const json* firstBlock = kit::jsonMember(first, blockKey);
        const json* secondBlock = kit::jsonMember(second, blockKey);
        json section = json::object();

        // Element by element across the groups, so the first problem met is
        // the lowest element index of any group.
        for (const GroupInfo& g : kGroups)
            if (g.block == b) section[std::string(g.key)] = json::array_t(kGroupElements);
        // Every group array is sized first so mergeElement can assign by index. Then index 0 of
        // all groups is merged, then index 1, and so on. If group A fails at index 5 and group B
        // at index 2, B's index 2 is reported.
        for (std::size_t i = 0; i < kGroupElements; ++i) {
            for (const GroupInfo& g : kGroups) {
                if (g.block != b) continue;
                auto& out = section[std::string(g.key)].get_ref<json::array_t&>();
                if (!mergeElement(mergeContinuous, firstBlock, secondBlock, out, b, g.key, i, problem)) return false;
            }
        }

        for (const DiscreteArray& a : kDiscreteArrays) {
            if (a.block != b) continue;
            // Discrete arrays are merged one array at a time in table order: an int field uses
            // mergeInteger, any other field uses mergeSwitch.
            json::array_t out(static_cast<std::size_t>(a.count));
            for (int n = 0; n < a.count; ++n) {
                const DiscreteField& f = a.fields[static_cast<std::size_t>(n)];
                auto rule = f.intField != nullptr ? mergeInteger : mergeSwitch;
                if (!mergeElement(rule, firstBlock, secondBlock, out, b, a.key, static_cast<std::size_t>(n), problem))
                    return false;
            }
            section[std::string(a.key)] = std::move(out);
        }
        merged[blockKey] = std::move(section);
    }
    return true;
}

// Copies one source's macro values and selectors verbatim, with no type checks; each missing one
// becomes null in merged and is counted. A source with no macros member already gives kMacroCount
// nulls from the values alone.
int copyMacroSection(const json& source, json& merged) {
    if (!merged.is_object()) merged = json::object();
    int nulls = 0;
    auto copyOf = [&nulls](const json* value) {
        if (value != nullptr) return *value;
        ++nulls;
        return json();
    };

    const json* macros = kit::jsonMember(source, kMacrosKey);
    const json* data = macros ? kit::jsonMember(*macros, kMacroDataKey) : nullptr;
    json::array_t values;
    values.reserve(kMacroCount);
    for (std::size_t i = 0; i < kMacroCount; ++i) values.push_back(copyOf(data ? kit::jsonElement(*data, i) : nullptr));
    merged[std::string(kMacrosKey)] = json{{std::string(kMacroDataKey), std::move(values)}};

    for (int m = 0; m < kMacroCount; ++m) {
        const json* macro = kit::jsonMember(source, macroObjectKey(m));
        json out = json::object();
        for (const MacroSlot& s : kMacroSlots) {
            const std::string blockKey(presetBlockKey(s.block));
            const json* block = macro ? kit::jsonMember(*macro, blockKey) : nullptr;
            const std::string& key = macroSelectorKey(m, s.slot);
            out[blockKey][key] = copyOf(block ? kit::jsonMember(*block, key) : nullptr);
        }
        merged[macroObjectKey(m)] = std::move(out);
    }
    return nulls;
}

// Name and slot are set first, then the block sections. On a block failure it returns before
// document is assigned, with problem filled in. macroSource 0 copies macros from the first source
// and 1 from the second; any other value writes no macro section and leaves macroNulls as
// constructed.
MergeResult buildMergedPreset(const json& first, const json& second, const std::string& presetName, int targetSlot,
                              int macroSource) {
    MergeResult result;
    json merged = json::object();
    merged[std::string(kNameKey)] = presetName;
    merged[std::string(kSlotKey)] = targetSlot;
    if (!mergeBlockSections(first, second, merged, result.problem)) return result;
    if (macroSource == 0) result.macroNulls = copyMacroSection(first, merged);
    if (macroSource == 1) result.macroNulls = copyMacroSection(second, merged);
    result.document = std::move(merged);
    return result;
}

}  // namespace storage

namespace {

bool validAddress(int directoryIndex, int slotIndex) {
    return directoryIndex >= 0 && directoryIndex < storage::kPresetDirectoryCount && slotIndex >= 0 &&
           slotIndex < storage::kPresetSlotCount;
}

std::string address(int directoryIndex, int slotIndex) {
    return "directory " + std::to_string(directoryIndex) + ", slot " + std::to_string(slotIndex);
}

// Directory "live", slot 7 and name "warm" give "presets/live/slot_7_warm.json".
std::string presetPath(const std::string& directoryName, int slotIndex, const std::string& presetName) {
    return "presets/" + directoryName + "/slot_" + std::to_string(slotIndex) + "_" + presetName + ".json";
}

}  // namespace

// Checks run before any write: the name, then all three addresses, then both sources are read and
// checked as objects, then the document is built. Any refusal up to the build prints one console
// line and returns, leaving files and name tables as they were.
void GuiApp::mergePresets(int firstDirectory, int firstSlot, int secondDirectory, int secondSlot, int targetDirectory,
                          int targetSlot, std::string presetName, int macroSource) {
    // Refused before anything is read: the name becomes part of a file name.
    if (const std::string problem = storage::presetNameProblem(presetName, targetSlot); !problem.empty()) {
        kit::consoleLine("refused to merge into the preset \"" + storage::printableName(presetName) + "\": " +
                         problem);
        return;
    }
    const struct {
        const char* role;
        int directory, slot;
    } addresses[] = {{"first preset", firstDirectory, firstSlot},
                     {"second preset", secondDirectory, secondSlot},
                     {"destination", targetDirectory, targetSlot}};
    for (const auto& a : addresses) {
        if (!validAddress(a.directory, a.slot)) {
            kit::consoleLine(std::string("merge presets: the ") + a.role + " " + address(a.directory, a.slot) +
                             " is no preset address (directories 0..2, slots 0..127), nothing merged");
            return;
        }
    }

    const nlohmann::json firstPreset = loadPresetJson(firstDirectory, firstSlot);
    const nlohmann::json secondPreset = loadPresetJson(secondDirectory, secondSlot);
    const std::string firstPath = presetFilePath(firstDirectory, firstSlot);
    const std::string secondPath = presetFilePath(secondDirectory, secondSlot);
    // Pairs of pointers let one loop check both documents with their paths without copying them.
    for (const auto& [document, path] : {std::pair{&firstPreset, &firstPath}, std::pair{&secondPreset, &secondPath}}) {
        // A missing or malformed file has already been reported by the reader.
        if (!document->is_object()) {
            kit::consoleLine("merge presets: " + *path + " holds no preset, nothing merged and no file changed");
            return;
        }
    }

    storage::MergeResult result =
        storage::buildMergedPreset(firstPreset, secondPreset, presetName, targetSlot, macroSource);
    if (result.document.is_null()) {
        // problem.source is 1 or 2 as set by fail; anything but 1 is reported against the second
        // path.
        const std::string& path = result.problem.source == 1 ? firstPath : secondPath;
        kit::consoleLine("merge presets: " + path + " cannot be merged, " + result.problem.where + " is " +
                         result.problem.what + "; nothing merged and no file changed");
        return;
    }
    if (result.macroNulls > 0)
        kit::consoleLine("merge presets: " + std::to_string(result.macroNulls) + " macro values missing in " +
                         (macroSource == 0 ? firstPath : secondPath) + " were stored as null");

    const auto d = static_cast<std::size_t>(targetDirectory);
    const std::string directoryName = presetDirectoryNames[d];
    // The old name comes from the name table as of its last indexing. Removal is considered only
    // when the new path differs and that name passes presetNameProblem.
    const std::string oldName = presetNameTable[d][static_cast<std::size_t>(targetSlot)];
    const std::string removalPath = presetPath(directoryName, targetSlot, oldName);
    const std::string savePath = presetPath(directoryName, targetSlot, presetName);
    const bool replacesOldFile = removalPath != savePath && storage::presetNameProblem(oldName, targetSlot).empty();
    // When kit::refusesToReplaceProtected refuses the old path, the merge ends before writing, so
    // the slot never holds both files.
    if (replacesOldFile && kit::refusesToReplaceProtected(removalPath)) return;

    // The new file first; the old one goes only once its replacement is on disk.
    if (ofSaveJson(savePath, result.document)) {
        // The old file is removed only after the new one is written, only when
        // kit::mayRemoveOldName allows it, and only if the file still exists.
        kit::consoleLine("saved " + presetName);
        // "deleted " only for a name that is gone: a slot saved under its own
        // name, or under a name that leads through the old one, was replaced in
        // place, and an empty slot had no file.
        if (replacesOldFile && kit::mayRemoveOldName(removalPath, savePath) && ofFile::doesFileExist(removalPath) &&
            ofFile::removeFile(removalPath))
            kit::consoleLine("deleted " + removalPath);
    } else {
        kit::consoleLine("merge presets: the merged preset could not be written to " + savePath + ", " + removalPath +
                         " is kept");
    }

    // The target row is reindexed whether or not the write succeeded, so the table is refreshed
    // from disk either way.
    kit::consoleLine(" RE INDEXING THE PRESETS AFTER SAVING");
    indexPresetNames(directoryName);
    kit::consoleLine("loooking in directory " + directoryName);
    // Copies the whole row from presetNamesBySlot, which indexPresetNames just filled, printing
    // one line per slot.
    auto& row = presetNameTable[d];
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = presetNamesBySlot[i];
        kit::consoleLine("added " + row[i] + " to (i , j )  = " + std::to_string(targetDirectory) + " , " +
                         std::to_string(i));
    }
}
