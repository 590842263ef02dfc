// Every reader of a data file keeps to one limit: a file of exactly 16 MB is
// read whole, one byte more is refused with one line and nothing taken from
// it, and a sparse file of many gigabytes never reaches memory. The files are
// padded with NUL bytes, which a JSON reader ignores after the first value.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FileNodes.h"
#include "StorageTestSupport.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/files/ofFileUtils.h"
#include "kit/files/ofJson.h"
#include "storage/InitSettings.h"
#include "storage/PresetDocument.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDataRoot;

static_assert(kit::kMaxReadFileBytes == filenodes::kLimit);

// What one reader made of the file.
struct Outcome {
    bool took = false;                    // its contents arrived where the reader puts them
    std::string problem;                  // anything else that went wrong, e.g. a neighbour not read
    std::vector<std::string> complaints;  // what it said about the file beyond its routine lines
};

struct Reader {
    const char* name;
    const char* file;                            // relative to the data root
    std::function<std::string()> head;           // what the file holds before its padding
    std::string refusalBefore, refusalAfter;     // the refusal line around the size phrase
    std::vector<std::string> routine;            // lines holding one of these are routine, not complaints
    std::function<void(const TempDataRoot&)> neighbours;  // other files the reader needs
    // Reads with a fresh control state (made before the console is captured).
    std::function<Outcome(const TempDataRoot&, GuiApp&)> read;
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

std::string sizePhrase(std::uintmax_t size) {
    return "it is " + std::to_string(size) + " bytes, more than the 16777216 bytes a file read whole may hold";
}

std::string preset(const std::string& slot, const std::string& name) {
    return "{\"slot\":" + slot + ",\"NAME\":\"" + name + "\"}";
}

std::string settings(int input2Device) {
    return "{\"input2 device id\":" + std::to_string(input2Device) + ",\"load on default\":true}";
}

// A whole preset document, every stored value distinct, and those values.
struct FullPreset {
    std::string text;
    std::vector<double> values;
};

const FullPreset& fullPreset() {
    static const FullPreset made = [] {
        GuiApp gui;
        storagetest::fillDistinct(gui, 5);
        nlohmann::json document;
        storage::fillPresetDocument(gui, document, 0, "p");
        return FullPreset{document.dump(), storagetest::storedValues(gui)};
    }();
    return made;
}

// A control state that knows slot 0 of "basics" as "p", with other values.
void knowPresetP(GuiApp& gui) {
    gui.presetDirectoryNames[0] = "basics";
    gui.presetNameTable[0][0] = "p";
    storagetest::fillDistinct(gui, 9);
}

Outcome fromJsonRead(const kit::JsonReadResult& r, const nlohmann::json& expected) {
    Outcome o;
    o.took = r.status == kit::JsonReadStatus::Ok && r.document == expected;
    if (r.status == kit::JsonReadStatus::Ok) return o;
    o.complaints.push_back(r.error);
    if (r.status != kit::JsonReadStatus::Unreadable || !r.document.is_null())
        o.problem = "not refused as unreadable with a null document";
    return o;
}

std::uintmax_t sizeOf(const TempDataRoot& root, const std::string& relative) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(root.path() / relative, ec);
    return ec ? 0 : size;
}

const Reader kReaders[] = {
    {"preset_index", "presets/d/a.json", [] { return preset("1", "big"); },
     "presets/d/a.json cannot be read, nothing loaded from it: ", "", {"[notice] "},
     [](const TempDataRoot& root) { root.write("presets/d/e.json", preset("4", "small")); },
     [](const TempDataRoot&, GuiApp& gui) {
         gui.indexPresetNames(std::string("d"));
         Outcome o;
         o.took = gui.presetNamesBySlot[1] == "big";
         if (gui.presetNamesBySlot[4] != "small") o.problem = "the file beside it was not indexed";
         return o;
     }},
    // The list names files without reading them; a file it leaves out is
    // never applied at launch, where the next marked one is.
    {"start_up_settings_index", "initFiles/a.json", [] { return settings(4); }, "initFiles/a.json is not listed: ",
     "", {"[notice] ", "successfully ", " is default", "settings missing or of the wrong type", "presets/"},
     [](const TempDataRoot& root) { root.write("initFiles/b.json", settings(5)); },
     [](const TempDataRoot&, GuiApp& gui) {
         gui.indexInitFiles();
         gui.loadDefaultInitSettings();
         Outcome o;
         o.took = gui.initSettingNames[0] == "a" && gui.input2DeviceId == 4;
         if (!o.took && (gui.initSettingNames[0] != "b" || gui.input2DeviceId != 5))
             o.problem = "the next marked file was not listed and applied";
         return o;
     }},
    {"preset_loader", "presets/basics/slot_0_p.json", [] { return fullPreset().text; },
     "presets/basics/slot_0_p.json cannot be read, nothing loaded from it: ", "", {"loading from "}, nullptr,
     [](const TempDataRoot&, GuiApp& gui) {
         knowPresetP(gui);
         const auto before = storagetest::storedValues(gui);
         Outcome o;
         const bool loaded = gui.loadPresetSlot(0, 0);
         o.took = loaded && storagetest::storedValues(gui) == fullPreset().values;
         if (!loaded && storagetest::storedValues(gui) != before) o.problem = "the control state changed";
         return o;
     }},
    // What the merge reads its two presets with.
    {"preset_document", "presets/basics/slot_0_p.json", [] { return fullPreset().text; },
     "presets/basics/slot_0_p.json cannot be read, nothing loaded from it: ", "", {}, nullptr,
     [](const TempDataRoot&, GuiApp& gui) {
         knowPresetP(gui);
         Outcome o;
         o.took = gui.loadPresetJson(0, 0) == nlohmann::json::parse(fullPreset().text);
         return o;
     }},
    {"start_up_settings_loader", "initFiles/a.json", [] { return settings(4); },
     "initFiles/a.json cannot be read, nothing loaded from it: ", "", {"settings missing or of the wrong type"},
     nullptr,
     [](const TempDataRoot&, GuiApp& gui) {
         Outcome o;
         o.took = gui.loadInitSettings("a") && gui.input2DeviceId == 4;
         if (!o.took && gui.input2DeviceId != 0) o.problem = "a setting was applied";
         return o;
     }},
    // The dialog's save backs the chosen file up first; a file that grew
    // past the limit since it was listed stops the save before anything changes.
    {"dialog_backup", "initFiles/live.json", [] { return settings(9); },
     "start-up settings not saved, nothing changed: the backup of initFiles/live.json to "
     "initFiles/backup/livebackup.json failed (",
     ")", {"[notice] ", "successfully "}, nullptr,
     [](const TempDataRoot& root, GuiApp& gui) {
         gui.input2DeviceId = 1;
         const std::uintmax_t size = sizeOf(root, "initFiles/live.json");
         const storage::DialogSave saved = storage::saveInitSettingsFromDialog(gui, "live", "stage", false, true);
         Outcome o;
         o.took = saved == storage::DialogSave::Saved && sizeOf(root, "initFiles/backup/livebackup.json") == size &&
                  root.read("initFiles/stage.json").find("\"input2 device id\":1") != std::string::npos;
         if (saved != storage::DialogSave::Saved &&
             (saved != storage::DialogSave::NotBackedUp || sizeOf(root, "initFiles/live.json") != size ||
              fs::exists(root.path() / "initFiles/stage.json") || fs::exists(root.path() / "initFiles/backup")))
             o.problem = "refused, but something changed";
         return o;
     }},
    {"json_reader", "a.json", [] { return preset("5", "big"); }, "", "", {}, nullptr,
     [](const TempDataRoot&, GuiApp&) {
         return fromJsonRead(kit::readJsonFile("a.json"), nlohmann::json::parse(preset("5", "big")));
     }},
    {"json_member_scanner", "a.json", [] { return preset("5", "big"); }, "", "", {}, nullptr,
     [](const TempDataRoot&, GuiApp&) {
         return fromJsonRead(kit::readJsonTopMembers("a.json", {"NAME", "slot"}),
                             nlohmann::json::parse(preset("5", "big")));
     }},
    {"file_copy", "a.json", [] { return preset("5", "big"); },
     "[error] ofFile: copyTo(): source file \"a.json\" cannot be read: ", "", {}, nullptr,
     [](const TempDataRoot& root, GuiApp&) {
         const bool copied = ofFile::copyFromTo("a.json", "copy.json", true, true);
         Outcome o;
         o.took = copied && sizeOf(root, "copy.json") == sizeOf(root, "a.json");
         if (!copied && fs::exists(root.path() / "copy.json")) o.problem = "a copy was left";
         return o;
     }},
};

class ReadLimit : public ::testing::TestWithParam<Reader> {
protected:
    TempDataRoot root;

    void placeFile(std::uintmax_t size) {
        const Reader& r = GetParam();
        if (r.neighbours) r.neighbours(root);
        filenodes::makeSparse(root.path() / r.file, r.head(), size);
    }

    // Runs the reader with the console captured: the lines it printed beyond
    // its routine ones are its complaints.
    Outcome read() {
        const Reader& r = GetParam();
        GuiApp gui;
        kit::ConsoleCapture console;
        Outcome o = r.read(root, gui);
        for (const std::string& line : console.lines()) {
            bool routine = false;
            for (const std::string& fragment : r.routine) routine = routine || line.find(fragment) != std::string::npos;
            if (!routine) o.complaints.push_back(line);
        }
        return o;
    }

    // Empty when the file of `size` bytes was refused with its one line and
    // nothing else happened; else what went wrong.
    std::string refusalProblem(std::uintmax_t size) {
        const Reader& r = GetParam();
        const Outcome o = read();
        if (o.took) return "the file was read";
        if (!o.problem.empty()) return o.problem;
        const std::string line = r.refusalBefore + sizePhrase(size) + r.refusalAfter;
        if (o.complaints == std::vector<std::string>{line}) return std::string();
        std::string said;
        for (const std::string& c : o.complaints) said += "\n  " + c;
        return "not the one line \"" + line + "\" but:" + said;
    }
};

TEST_P(ReadLimit, AFileOfExactlyTheLimitIsReadWhole) {
    placeFile(filenodes::kLimit);
    const Outcome o = read();
    EXPECT_TRUE(o.took);
    EXPECT_EQ(o.problem, "");
    EXPECT_EQ(o.complaints, std::vector<std::string>{});
}

TEST_P(ReadLimit, OneByteMoreIsRefusedWithOneLine) {
    placeFile(filenodes::kLimit + 1);
    EXPECT_EQ(refusalProblem(filenodes::kLimit + 1), "");
}

TEST_P(ReadLimit, AHugeSparseFileIsNeverTakenIntoMemory) {
    placeFile(filenodes::kHuge);
    EXPECT_EQ(filenodes::inCappedChild([&] { return refusalProblem(filenodes::kHuge); }), "");
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadLimit, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

}  // namespace
