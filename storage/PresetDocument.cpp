/*
 * Maps the control state held in GuiApp to JSON documents and back, for presets and for start-up
 * settings, and checks candidate names against file-name limits. The fill functions write fields
 * listed in shared tables (kMacroSlots, kGroups, kDiscreteArrays, the IntMember arrays). The apply
 * functions walk the same tables, so a value written by a fill is read back by the matching apply
 * under the same key and index. When applying, each missing or mistyped value is skipped and its
 * field keeps its old value. Each skip is counted in an ApplyReport, which keeps the path of the
 * first one.
 */
#include "storage/PresetDocument.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/files/ofJson.h"
#include "storage/PresetSchema.h"

namespace storage {

// Lives for the whole process; fillPresetDocument assigns into this object in place rather than
// building a fresh one per save.
nlohmann::json presetJson;

// Counts every call but keeps only the first location: the post-increment compares the count from
// before this call with zero, so first is set once and later calls leave it alone.
void ApplyReport::note(const std::string& where) {
    if (problems++ == 0) first = where;
}

namespace {

using json = nlohmann::json;

std::string blockKey(PresetBlock b) { return std::string(presetBlockKey(b)); }

// One JSON number per float, each widened to double, so {0.5f, -1.0f} gives [0.5, -1.0]; a count
// of 0 gives an empty array.
json floatArray(const float* values, int count) {
    json::array_t a;
    a.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) a.emplace_back(static_cast<double>(values[k]));
    return json(std::move(a));
}

// The element `i` of member `key` of `object`, or nullptr (and noted).
const json* element(const json* object, std::string_view key, std::size_t i, const std::string& where,
                    ApplyReport& report) {
    // A missing object, a missing member and an index past the array's end all yield nullptr, and
    // the location is noted exactly once here; the read helpers then skip a nullptr silently, so
    // it is not counted twice.
    const json* array = object ? kit::jsonMember(*object, key) : nullptr;
    const json* value = array ? kit::jsonElement(*array, i) : nullptr;
    if (value == nullptr) report.note(where);
    return value;
}

// A nullptr was already noted by its caller, so it returns without noting; a value of the wrong
// type is noted here and the field keeps its earlier value. readInt and readBool follow the same
// rule.
void readFloat(const json* value, float& field, const std::string& where, ApplyReport& report) {
    if (value == nullptr) return;
    if (auto v = kit::jsonAsFloat(*value))
        field = *v;
    else
        report.note(where);
}

void readInt(const json* value, int& field, const std::string& where, ApplyReport& report) {
    if (value == nullptr) return;
    if (auto v = kit::jsonAsInt(*value))
        field = *v;
    else
        report.note(where);
}

void readBool(const json* value, bool& field, const std::string& where, ApplyReport& report) {
    if (value == nullptr) return;
    if (auto v = kit::jsonAsBool(*value))
        field = *v;
    else
        report.note(where);
}

// Start-up settings members held in int fields, in the writer's order.
struct IntMember {
    // The member name written to and read from the settings document.
    std::string_view key;
    // Pointer to the GuiApp int member holding the value, reached as gui.*field.
    int GuiApp::*field;
};
// The 18 int members written before the MIDI device name. With that name, the 3 members below and
// the queue, the settings document has 23 members. Fill and apply both walk these arrays, so a row
// added here is saved and loaded alike.
constexpr std::array<IntMember, 18> kInitIntMembersBeforeName = {{
    {"input1 device id", &GuiApp::input1DeviceId},
    {"input1 res select", &GuiApp::input1ResSelect},
    {"input1 custom x res", &GuiApp::input1CustomXRes},
    {"input1 custom y res", &GuiApp::input1CustomYRes},
    {"input2 device id", &GuiApp::input2DeviceId},
    {"input2 res select", &GuiApp::input2ResSelect},
    {"input2 custom x res", &GuiApp::input2CustomXRes},
    {"input2 custom y res", &GuiApp::input2CustomYRes},
    {"processing x res", &GuiApp::processingXRes},
    {"processing y res", &GuiApp::processingYRes},
    {"gui x position", &GuiApp::guiXPosition},
    {"gui y position", &GuiApp::guiYPosition},
    {"gui width", &GuiApp::guiWidth},
    {"gui height", &GuiApp::guiHeight},
    {"app x position", &GuiApp::appXPosition},
    {"app y position", &GuiApp::appYPosition},
    {"app width", &GuiApp::appWidth},
    {"app height", &GuiApp::appHeight},
}};
constexpr std::string_view kMidiNameKey = "selectedMidiDeviceName";
constexpr std::array<IntMember, 3> kInitIntMembersAfterName = {{
    {"currentPresetDirectoryIndex", &GuiApp::currentPresetDirectoryIndex},
    {"currentPresetIndex", &GuiApp::currentPresetIndex},
    {"guiScale", &GuiApp::guiScale},
}};
constexpr std::string_view kQueueKey = "preset queue";

}  // namespace

// Builds "MACRO0", "MACRO1", … once, on the first call, and returns a reference that stays valid
// for the whole run. m must lie in 0..kMacroCount-1; it is used as an index without a check.
const std::string& macroObjectKey(int m) {
    static const std::array<std::string, kMacroCount> keys = [] {
        std::array<std::string, kMacroCount> k;
        for (int i = 0; i < kMacroCount; ++i) k[static_cast<std::size_t>(i)] = "MACRO" + std::to_string(i);
        return k;
    }();
    return keys[static_cast<std::size_t>(m)];
}

// The key is "selectMacro", then the macro number, then the slot's keySuffix. All keys are built
// once for every macro and every entry of kMacroSlots, stored at index s.slot. Both m and slot
// must be in range.
const std::string& macroSelectorKey(int m, int slot) {
    static const std::array<std::array<std::string, kMacroSlotCount>, kMacroCount> keys = [] {
        std::array<std::array<std::string, kMacroSlotCount>, kMacroCount> k;
        for (int i = 0; i < kMacroCount; ++i)
            for (const auto& s : kMacroSlots)
                k[static_cast<std::size_t>(i)][static_cast<std::size_t>(s.slot)] =
                    "selectMacro" + std::to_string(i) + std::string(s.keySuffix);
        return k;
    }();
    return keys[static_cast<std::size_t>(m)][static_cast<std::size_t>(slot)];
}

namespace {

// Whatever the file name form, the same two reasons.
std::string fileNameProblem(std::string_view name, std::size_t otherBytes) {
    // NUL is part of the searched set only because the string_view is given an explicit length of
    // 3; built from the literal alone, the view would end at that NUL.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return "the name holds a slash, a backslash or a NUL character";
    // Subtracting the clamped otherBytes keeps the unsigned difference from wrapping. If the fixed
    // parts alone reach kMaxFileNameBytes, the limit becomes 0 and any non-empty name fails. An
    // empty result means no problem.
    if (name.size() > kMaxFileNameBytes - std::min(otherBytes, kMaxFileNameBytes))
        return "its file name would be " + std::to_string(name.size() + otherBytes) + " bytes, more than the " +
               std::to_string(kMaxFileNameBytes) + " a file name can hold";
    return std::string();
}

constexpr std::string_view kJsonExtension = ".json";
// Shown in full up to this many bytes; longer names would flood the console.
constexpr std::size_t kPrintableNameBytes = 64;

}  // namespace

// For slot 42 the fixed parts are 6 bytes of "slot_" and "_", 2 digits and 5 bytes of ".json".
// That reserves 13 bytes, so the name may use up to kMaxFileNameBytes - 13.
std::string presetNameProblem(std::string_view name, int slotIndex) {
    // "slot_" + slot + "_" ... ".json"
    return fileNameProblem(name, 6 + std::to_string(slotIndex).size() + kJsonExtension.size());
}

// Checks the name with ".json" first, then against the 11-byte backup suffix. Since that suffix is
// the longer one, the second check sets the tighter length limit.
std::string settingsNameProblem(std::string_view name) {
    if (std::string problem = fileNameProblem(name, kJsonExtension.size()); !problem.empty()) return problem;
    // The save dialog backs a file up as name + "backup.json" before every
    // save; a name whose backup could not exist could never be saved safely.
    constexpr std::string_view backupSuffix = "backup.json";
    if (name.size() > kMaxFileNameBytes - backupSuffix.size())
        return "the file name of its backup would be " + std::to_string(name.size() + backupSuffix.size()) +
               " bytes, more than the " + std::to_string(kMaxFileNameBytes) + " a file name can hold";
    return std::string();
}

// Shows at most the first 64 bytes, writing each NUL as the two characters \0. A longer name is
// followed by its full byte count: a 100-byte name prints 64 bytes, then "... (100 bytes)". The
// reserve leaves room for that tail.
std::string printableName(std::string_view name) {
    const std::string_view shown = name.substr(0, kPrintableNameBytes);
    std::string out;
    out.reserve(shown.size() + 32);
    for (char c : shown) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    if (shown.size() < name.size()) out += "... (" + std::to_string(name.size()) + " bytes)";
    return out;
}

// A non-object document is replaced by an empty object; an object keeps every member the tables do
// not name. Order of writing: the macro values under kMacrosKey, then each macro's selectors under
// their slot's block, then per block its groups and discrete arrays, and last the slot and the
// name.
void fillPresetDocument(const GuiApp& gui, json& document, int slotIndex, const std::string& presetName) {
    if (!document.is_object()) document = json::object();

    document[std::string(kMacrosKey)][std::string(kMacroDataKey)] = floatArray(gui.macroData, kMacroCount);

    // Existing macro objects and the block objects inside them are kept; only their selector
    // members are assigned.
    for (int m = 0; m < kMacroCount; ++m) {
        json& macro = document[macroObjectKey(m)];
        if (!macro.is_object()) macro = json::object();
        for (const auto& s : kMacroSlots)
            macro[blockKey(s.block)][macroSelectorKey(m, s.slot)] =
                gui.selectMacro[m][static_cast<std::size_t>(s.slot)];
    }

    for (PresetBlock b : kPresetBlocks) {
        json& block = document[blockKey(b)];
        if (!block.is_object()) block = json::object();
        // Each group is written as exactly 16 floats from its values array, whatever else the
        // block already held under that key.
        for (const auto& g : kGroups)
            if (g.block == b) block[std::string(g.key)] = floatArray((gui.*(g.member)).values, 16);
        for (const auto& a : kDiscreteArrays) {
            if (a.block != b) continue;
            json::array_t values;
            values.reserve(static_cast<std::size_t>(a.count));
            for (int i = 0; i < a.count; ++i) {
                const DiscreteField& f = a.fields[static_cast<std::size_t>(i)];
                // A field with an intField is written as an integer; any other is taken to have a
                // boolField and written as true or false.
                if (f.intField)
                    values.emplace_back(gui.*(f.intField));
                else
                    values.emplace_back(gui.*(f.boolField));
            }
            block[std::string(a.key)] = std::move(values);
        }
    }

    document[std::string(kSlotKey)] = slotIndex;
    document[std::string(kNameKey)] = presetName;
}

// Nothing is cleared first, so a field whose value is skipped keeps what it held before the call.
// A document missing whole sections still loads the rest.
void applyPresetDocument(GuiApp& gui, const json& document, ApplyReport& report) {
    const json* macros = kit::jsonMember(document, kMacrosKey);
    for (int m = 0; m < kMacroCount; ++m) {
        // For m = 2 this is "MACROS/macroData/2".
        std::string where = "MACROS/macroData/" + std::to_string(m);
        readFloat(element(macros, kMacroDataKey, static_cast<std::size_t>(m), where, report), gui.macroData[m], where,
                  report);
    }

    for (int m = 0; m < kMacroCount; ++m) {
        const json* macro = kit::jsonMember(document, macroObjectKey(m));
        for (const auto& s : kMacroSlots) {
            const json* block = macro ? kit::jsonMember(*macro, presetBlockKey(s.block)) : nullptr;
            const std::string& key = macroSelectorKey(m, s.slot);
            const json* value = block ? kit::jsonMember(*block, key) : nullptr;
            // A missing selector is noted as the macro key, a slash and the selector key; the
            // block level is not part of that path.
            if (value == nullptr) {
                report.note(macroObjectKey(m) + "/" + key);
                continue;
            }
            // Kept as stored, even beyond 16: the macros treat such a value as no target.
            readInt(value, gui.selectMacro[m][static_cast<std::size_t>(s.slot)], macroObjectKey(m) + "/" + key,
                    report);
        }
    }

    for (PresetBlock b : kPresetBlocks) {
        const json* block = kit::jsonMember(document, presetBlockKey(b));
        const std::string bk = blockKey(b);
        for (const auto& g : kGroups) {
            if (g.block != b) continue;
            float* values = (gui.*(g.member)).values;
            // Exactly 16 elements are read per group, whatever the stored array's length. A
            // shorter array notes each missing index; a longer one has its extra elements ignored.
            for (std::size_t k = 0; k < 16; ++k) {
                std::string where = bk + "/" + std::string(g.key) + "/" + std::to_string(k);
                readFloat(element(block, g.key, k, where, report), values[k], where, report);
            }
        }
        for (const auto& a : kDiscreteArrays) {
            if (a.block != b) continue;
            for (int i = 0; i < a.count; ++i) {
                const DiscreteField& f = a.fields[static_cast<std::size_t>(i)];
                std::string where = bk + "/" + std::string(a.key) + "/" + std::to_string(i);
                const json* value = element(block, a.key, static_cast<std::size_t>(i), where, report);
                // readInt for an int field and readBool otherwise, matching how fillPresetDocument
                // wrote it.
                if (f.intField)
                    readInt(value, gui.*(f.intField), where, report);
                else
                    readBool(value, gui.*(f.boolField), where, report);
            }
        }
    }
}

void fillInitSettingsDocument(const GuiApp& gui, json& document) {
    if (!document.is_object()) document = json::object();
    for (const auto& m : kInitIntMembersBeforeName) document[std::string(m.key)] = gui.*(m.field);
    document[std::string(kMidiNameKey)] = gui.selectedMidiDeviceName;
    for (const auto& m : kInitIntMembersAfterName) document[std::string(m.key)] = gui.*(m.field);
    json::array_t queue;
    // The queue array is rebuilt from scratch, so it holds exactly gui.presetQueue's entries, each
    // as an object with "first" and "second".
    for (const auto& entry : gui.presetQueue) queue.push_back(json{{"first", entry.first}, {"second", entry.second}});
    document[std::string(kQueueKey)] = std::move(queue);
}

void applyInitSettingsDocument(GuiApp& gui, const json& document, ApplyReport& report) {
    // A missing member is noted under its bare key and a wrong-typed one by readInt; either way
    // the field is left as it was.
    auto readMember = [&](std::string_view key, int& field) {
        const json* value = kit::jsonMember(document, key);
        if (value == nullptr) {
            report.note(std::string(key));
            return;
        }
        readInt(value, field, std::string(key), report);
    };
    for (const auto& m : kInitIntMembersBeforeName) readMember(m.key, gui.*(m.field));

    // A missing name and a non-string name are noted under the same key, so the report does not
    // tell them apart.
    const json* midiName = kit::jsonMember(document, kMidiNameKey);
    if (midiName == nullptr) {
        report.note(std::string(kMidiNameKey));
    } else if (auto name = kit::jsonAsString(*midiName)) {
        gui.selectedMidiDeviceName = *name;
    } else {
        report.note(std::string(kMidiNameKey));
    }

    for (const auto& m : kInitIntMembersAfterName) readMember(m.key, gui.*(m.field));

    // A missing or non-array queue counts as one problem and ends the apply; every member above
    // has already been read by then.
    const json* queue = kit::jsonMember(document, kQueueKey);
    if (queue == nullptr || !queue->is_array()) {
        report.note(std::string(kQueueKey));
        return;
    }
    // The loop runs over gui.presetQueue's own size, so stored entries past it are ignored, and
    // each index the stored array lacks is noted once. A queue of 4 with 2 stored entries notes
    // "preset queue/2" and "preset queue/3".
    for (std::size_t i = 0; i < gui.presetQueue.size(); ++i) {
        std::string where = std::string(kQueueKey) + "/" + std::to_string(i);
        const json* entry = kit::jsonElement(*queue, i);
        if (entry == nullptr) {
            report.note(where);
            continue;
        }
        const json* first = kit::jsonMember(*entry, "first");
        const json* second = kit::jsonMember(*entry, "second");
        // A missing first or second is noted here because readInt returns silently on nullptr.
        if (first == nullptr) report.note(where + "/first");
        if (second == nullptr) report.note(where + "/second");
        readInt(first, gui.presetQueue[i].first, where + "/first", report);
        readInt(second, gui.presetQueue[i].second, where + "/second", report);
    }
}

}  // namespace storage
