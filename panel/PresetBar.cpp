/*
 * Draws the preset bar: a load dialog, a save dialog and a reset button in three columns, plus the
 * collapsible preset queue. The dialogs keep their picks in the panel statics across frames. Every
 * name lookup goes through presetNameAt, which answers an out-of-range address with a shared
 * placeholder. Loading moves the current directory and slot indices. confirmSave writes the file,
 * re-reads that directory's names into presetNameTable and makes the saved slot current.
 * drawPresetBar rebuilds currentPresetName from the current indices each frame.
 */
#include "panel/PresetBar.h"

#include <imgui.h>

#include "kit/core/log.h"
#include "kit/files/ofFileUtils.h"
#include "panel/PanelStatics.h"
#include "panel/PanelStyle.h"

namespace panel {

namespace {

// Directories 0..2 and slots 0..127, the ranges the log messages quote; presetAddressValid checks
// against both.
constexpr int kDirectories = 3;
constexpr int kSlots = 128;

// A function-local static, so the reference it hands out stays valid for the whole run and is
// built only on first use.
const std::string& placeholder() {
    static const std::string text = kNoPresetPlaceholder;
    return text;
}

// A directory out of range gets the placeholder instead of indexing past the three directory
// names.
const std::string& directoryNameAt(const GuiApp& app, int directory) {
    if (directory < 0 || directory >= kDirectories) return placeholder();
    return app.presetDirectoryNames[static_cast<std::size_t>(directory)];
}

// The body of a slot list popup for directory d: picking a slot sets `slot`.
void slotList(const GuiApp& app, int d, int& slot) {
    ImGui::TextUnformatted("looking in directory named ");
    ImGui::SameLine();
    plainText(directoryNameAt(app, d));
    ImGui::Separator();
    ImGui::Separator();
    for (int i = 0; i < kSlots; ++i) {
        // Example: slot 5 holding "foo" is listed as "slot 5:-- foo". Passing i to dataSelectable
        // keeps the 128 rows separate and shows names that hold "##" in full.
        const std::string label = "slot " + std::to_string(i) + ":-- " + presetNameAt(app, d, i);
        if (dataSelectable(i, label, i == slot)) slot = i;
    }
}

void loadDialog(GuiApp& app) {
    ImGui::SetNextWindowPos(ImVec2(40, 40));
    if (ImGui::Button("load preset ##newPresets")) ImGui::OpenPopup("load preset ##newPresets");
    if (!ImGui::BeginPopup("load preset ##newPresets")) return;

    if (ImGui::Button("choose directory ##buttonLoad")) ImGui::OpenPopup("choose load directory ##newPresetsLoad");
    if (ImGui::BeginPopup("choose load directory ##newPresetsLoad")) {
        for (int i = 0; i < kDirectories; ++i)
            if (dataSelectable(i, app.presetDirectoryNames[static_cast<std::size_t>(i)], loadDir == i)) loadDir = i;
        ImGui::EndPopup();
    }
    // Refreshed every frame the popup is open, because the confirmation text and the file path
    // below are built from it.
    app.loadDirectoryName = directoryNameAt(app, loadDir);
    ImGui::SameLine();
    plainText(app.loadDirectoryName);

    if (ImGui::Button("choose preset to load ##button")) ImGui::OpenPopup("choose preset to load ##newPresets");
    if (ImGui::BeginPopup("choose preset to load ##newPresets")) {
        slotList(app, loadDir, loadSlot);
        ImGui::EndPopup();
    }
    const std::string name = presetNameAt(app, loadDir, loadSlot);
    ImGui::SameLine();
    plainText("selected " + name);

    if (ImGui::Button("ok ##newPresetsload", ImVec2(120, 0))) ImGui::OpenPopup("confirm load ##newPresets");
    if (ImGui::BeginPopupModal("confirm load ##newPresets", nullptr)) {
        plainText("we are loading preset " + name + " in directory " + app.loadDirectoryName);
        if (ImGui::Button("ok ##newPresetsload", ImVec2(120, 0))) {
            // A pick out of range is logged, nothing is loaded and the modal stays open.
            if (!presetAddressValid(loadDir, loadSlot)) {
                kit::consoleLine("load preset: no preset at directory " + std::to_string(loadDir) + ", slot " +
                                 std::to_string(loadSlot) + " (directories 0..2, slots 0..127), nothing loaded");
            } else {
                // Example: directory "mine", slot 7 and name "foo" give
                // presets/mine/slot_7_foo.json; a missing file is logged and the modal stays open.
                const std::string path =
                    "presets/" + app.loadDirectoryName + "/slot_" + std::to_string(loadSlot) + "_" + name + ".json";
                if (ofFile::doesFileExist(path)) {
                    app.loadPresetSlot(loadDir, loadSlot);
                    // The current indices follow the load, so drawPresetBar names the loaded
                    // preset from the next frame on.
                    app.currentPresetDirectoryIndex = loadDir;
                    app.currentPresetIndex = loadSlot;
                    ImGui::CloseCurrentPopup();
                } else {
                    kit::consoleLine("i don't think this file exists");
                }
            }
        }
        if (ImGui::Button("cancel ##newPresetsload", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    if (ImGui::Button("add to queue ##newPresetsload")) ImGui::OpenPopup("add to queue ##newPresets");
    if (ImGui::BeginPopupModal("add to queue ##newPresets", nullptr)) {
        // Eight queue entries in two rows of four: skipping SameLine after entry 3 breaks the row.
        // A click stores the current load pick as that entry's (directory, slot) pair.
        for (int i = 0; i < 8; ++i) {
            auto& entry = app.presetQueue[static_cast<std::size_t>(i)];
            if (ImGui::Button(("queue " + std::to_string(i)).c_str())) entry = {loadDir, loadSlot};
            ImGui::SameLine();
            plainText(presetNameAt(app, entry.first, entry.second));
            if (i != 3) ImGui::SameLine();
        }
        ImGui::TextUnformatted("");
        if (ImGui::Button("exit ##newPresetsqueue", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    if (ImGui::Button("exit ##newPresetsload", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void saveDialog(GuiApp& app) {
    if (ImGui::Button("save preset ##newPresets")) ImGui::OpenPopup("save preset ##newPresets");
    if (!ImGui::BeginPopup("save preset ##newPresets")) return;

    plainText("Current Preset = " + app.currentPresetName);
    ImGui::PushItemWidth(256);
    // Ticked again every frame: a click unticks it for that frame only.
    presetRenameChecked = true;
    ImGui::Checkbox("check to rename", &presetRenameChecked);
    ImGui::TextUnformatted("make sure to enter something in rename every time for now");
    ImGui::InputText("rename ##newPresets", presetRenameBuffer, sizeof presetRenameBuffer,
                     ImGuiInputTextFlags_CharsNoBlank);
    // The box is re-ticked every frame, so the save name is normally the buffer's text, which
    // CharsNoBlank keeps free of spaces and tabs.
    app.presetSaveName = presetRenameChecked ? std::string(presetRenameBuffer) : app.currentPresetName;

    if (ImGui::Button("choose directory ##button")) ImGui::OpenPopup("choose directory ##newPresets");
    if (ImGui::BeginPopup("choose directory ##newPresets")) {
        // Starts at 1, so directory 0 cannot be picked as a save target here.
        for (int i = 1; i < kDirectories; ++i)
            if (dataSelectable(i, app.presetDirectoryNames[static_cast<std::size_t>(i)], saveDir == i)) saveDir = i;
        ImGui::EndPopup();
    }
    app.saveDirectoryName = directoryNameAt(app, saveDir);
    ImGui::SameLine();
    plainText(app.saveDirectoryName);

    if (ImGui::Button("choose preset slot ##button")) ImGui::OpenPopup("choose preset slot ##newPresets");
    if (ImGui::BeginPopup("choose preset slot ##newPresets")) {
        slotList(app, saveDir, saveSlot);
        ImGui::EndPopup();
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("slot number ");
    ImGui::SameLine();
    ImGui::Text("%d", saveSlot);

    if (ImGui::Button("ok ##newPresets", ImVec2(120, 0))) ImGui::OpenPopup("confirm save ##newPresets");
    if (ImGui::BeginPopup("confirm save ##newPresets")) {
        plainText("you are saving " + app.presetSaveName + " in slot # " + std::to_string(saveSlot) + " in directory " +
                  app.saveDirectoryName);
        plainText(", overwriting " + presetNameAt(app, saveDir, saveSlot));
        if (ImGui::Button("ok! ##confirmSave")) {
            // confirmSave reads saveDir, saveSlot and the presetSaveName that was set earlier this
            // frame.
            confirmSave(app);
            ImGui::CloseCurrentPopup();
        }
        if (ImGui::Button("exit ##confirmSave")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    if (ImGui::Button("exit ##newPresets", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::PopItemWidth();
    ImGui::EndPopup();
}

}  // namespace

// Lower bounds are inclusive and upper bounds exclusive: (2, 127) is valid, while (3, 0), (0, 128)
// and any negative value are not.
bool presetAddressValid(int directory, int slot) {
    return directory >= 0 && directory < kDirectories && slot >= 0 && slot < kSlots;
}

const std::string& presetNameAt(const GuiApp& app, int directory, int slot) {
    if (!presetAddressValid(directory, slot)) return placeholder();
    // Reached only for a valid address, so the table is indexed only within its 3 by 128 range.
    return app.presetNameTable[static_cast<std::size_t>(directory)][static_cast<std::size_t>(slot)];
}

void confirmSave(GuiApp& app) {
    // Checked first, so a pick out of range writes no file and changes no current index.
    if (!presetAddressValid(saveDir, saveSlot)) {
        kit::consoleLine("save preset: no slot at directory " + std::to_string(saveDir) + ", slot " +
                         std::to_string(saveSlot) + " (directories 0..2, slots 0..127), nothing saved");
        return;
    }
    // Saving over the preset that is currently loaded goes through saveOverCurrentPreset; any
    // other slot goes through savePreset.
    if (saveDir == app.currentPresetDirectoryIndex && saveSlot == app.currentPresetIndex) {
        // Writes the new file first; the old one goes only once that worked.
        app.saveOverCurrentPreset(saveDir, saveSlot, app.presetSaveName);
    } else {
        kit::consoleLine("hey we shouldn't delete the original");
        app.savePreset(saveDir, saveSlot, app.presetSaveName);
    }
    kit::consoleLine(" RE INDEXING THE PRESETS AFTER SAVING");
    // Re-reads the saved directory's names into presetNamesBySlot, then copies all 128 into that
    // directory's row, so slot lists and names show the new file at once; the rows of the other
    // directories are left unchanged.
    app.indexPresetNames(app.saveDirectoryName);
    kit::consoleLine("loooking in directory " + app.saveDirectoryName);
    auto& row = app.presetNameTable[static_cast<std::size_t>(saveDir)];
    for (int i = 0; i < kSlots; ++i) {
        row[static_cast<std::size_t>(i)] = app.presetNamesBySlot[static_cast<std::size_t>(i)];
        kit::consoleLine("added " + row[static_cast<std::size_t>(i)] +
                         " to (directory , slot )  = " + std::to_string(saveDir) + " , " + std::to_string(i));
    }
    // The saved slot becomes current; the next drawPresetBar re-derives the name from the
    // refreshed table at these indices.
    app.currentPresetName = app.presetSaveName;
    app.currentPresetDirectoryIndex = saveDir;
    app.currentPresetIndex = saveSlot;
}

void drawPresetBar(GuiApp& app) {
    // Rebuilt every frame from the indices, so a pair out of range shows the placeholder.
    app.currentPresetName = presetNameAt(app, app.currentPresetDirectoryIndex, app.currentPresetIndex);
    plainTextWrapped("current preset is " + app.currentPresetName);
    ImGui::Columns(3, "presets", false);
    loadDialog(app);
    ImGui::NextColumn();
    saveDialog(app);
    ImGui::NextColumn();
    const int grey = pushColorSet(kGreyButtonColors);
    if (ImGui::Button("reset all")) app.resetAll();
    ImGui::PopStyleColor(grey);
    ImGui::Columns(1, nullptr, true);
}

void drawPresetQueue(GuiApp& app) {
    if (!ImGui::CollapsingHeader("preset queue")) return;
    for (int half = 0; half < 2; ++half) {
        // Before the second row of four, Columns(1) ends the first column set, so the two rows are
        // laid out separately.
        if (half == 1) ImGui::Columns(1, nullptr, true);
        ImGui::Columns(4, nullptr, true);
        for (int i = half * 4; i < half * 4 + 4; ++i) {
            const auto entry = app.presetQueue[static_cast<std::size_t>(i)];
            ImGui::Separator();
            // Labels count from 1: button "queue 1" uses presetQueue[0], which the load dialog
            // lists as queue 0.
            if (ImGui::Button(("queue " + std::to_string(i + 1)).c_str())) {
                // An entry out of range is logged, nothing is loaded and the current preset stays
                // as it was.
                if (presetAddressValid(entry.first, entry.second)) {
                    app.loadPresetSlot(entry.first, entry.second);
                    app.currentPresetDirectoryIndex = entry.first;
                    app.currentPresetIndex = entry.second;
                } else {
                    kit::consoleLine("preset queue " + std::to_string(i + 1) + ": no preset at directory " +
                                     std::to_string(entry.first) + ", slot " + std::to_string(entry.second) +
                                     " (directories 0..2, slots 0..127), nothing loaded");
                }
            }
            plainTextWrapped(presetNameAt(app, entry.first, entry.second));
            ImGui::NextColumn();
        }
    }
    ImGui::Columns(1, nullptr, true);
}

}  // namespace panel
