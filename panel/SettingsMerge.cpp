// The settings tab's last part: the merge dialog (two stored presets, a
// destination, a name and the macros' source) and the random mutation of
// the live parameters. Also the two choosers the merge dialog's popups draw.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/GuiApp.h"
#include "panel/PanelStatics.h"
#include "panel/PanelStyle.h"
#include "panel/PresetBar.h"
#include "panel/SettingsWidgets.h"

// Returns `current` unless an entry is clicked this frame, in which case it returns that entry's
// index; `entries` must hold at least `count` strings, since nothing here checks it.
int GuiApp::chooseFromList(int count, const std::string* entries, int current) {
    int choice = current;
    for (int i = 0; i < count; ++i)
        if (panel::dataSelectable(i, entries[i], i == current)) choice = i;
    return choice;
}

int GuiApp::choosePresetSlot(int count, int directoryIndex, const std::array<std::array<std::string, 128>, 3>& names,
                             int current) {
    // A directory outside the table still lists its rows, each showing the placeholder, so a slot
    // can be picked before a valid directory is.
    const bool directoryValid = directoryIndex >= 0 && static_cast<std::size_t>(directoryIndex) < names.size();
    // Held to the inner array's 128 entries: a count of 200 lists 128 rows, and a negative count
    // lists none.
    const int slots = std::clamp(count, 0, 128);
    int choice = current;
    for (int i = 0; i < slots; ++i) {
        // The conditional yields a std::string value, so each row works on a copy that the
        // reference keeps alive for that iteration.
        const std::string& name = directoryValid
                                      ? names[static_cast<std::size_t>(directoryIndex)][static_cast<std::size_t>(i)]
                                      : std::string(panel::kNoPresetPlaceholder);
        // A row reads like "slot 5:-- name"; passing the index as the id keeps rows with equal
        // names distinct.
        if (panel::dataSelectable(i, "slot " + std::to_string(i) + ":-- " + name, i == current)) choice = i;
    }
    return choice;
}

namespace panel {

namespace {

constexpr int kDirectories = 3;
constexpr int kSlots = 128;

void spacings(int n) {
    for (int i = 0; i < n; ++i) ImGui::Spacing();
}

// Indexes 0 to 2 name a directory; any other index gives the placeholder, which is built once on
// the first call.
const std::string& directoryNameAt(const GuiApp& app, int d) {
    static const std::string none = kNoPresetPlaceholder;
    return d >= 0 && d < kDirectories ? app.presetDirectoryNames[static_cast<std::size_t>(d)] : none;
}

// One row's widget ids plus pointers to the file-scope values it edits, so the three rows share
// one drawing routine.
struct PresetChoice {
    const char* columnsId;
    const char* directoryButton;
    const char* directoryPopup;
    const char* slotButton;
    const char* slotPopup;
    int* directory;
    int* slot;
};

// One row of the dialog: directory chooser, slot chooser, the chosen name.
void presetChoiceRow(GuiApp& app, const PresetChoice& c) {
    ImGui::Columns(3, c.columnsId, true);
    if (ImGui::Button(c.directoryButton)) ImGui::OpenPopup(c.directoryPopup);
    if (ImGui::BeginPopup(c.directoryPopup)) {
        *c.directory = app.chooseFromList(kDirectories, app.presetDirectoryNames.data(), *c.directory);
        ImGui::EndPopup();
    }
    ImGui::NextColumn();
    if (ImGui::Button(c.slotButton)) ImGui::OpenPopup(c.slotPopup);
    if (ImGui::BeginPopup(c.slotPopup)) {
        *c.slot = app.choosePresetSlot(kSlots, *c.directory, app.presetNameTable, *c.slot);
        ImGui::EndPopup();
    }
    ImGui::NextColumn();
    plainTextWrapped(presetNameAt(app, *c.directory, *c.slot));
    ImGui::Columns(1, nullptr, true);
    ImGui::Separator();
    ImGui::Spacing();
}

void mergeDialog(GuiApp& app) {
    ImGui::TextUnformatted("merge Presets!");
    presetChoiceRow(app, {"mergePreset1", "choose preset1 directory", "choose preset1 directory ##merge",
                          "choose preset1", "choose preset1 ##merge", &mergeFirstDir, &mergeFirstSlot});
    presetChoiceRow(app, {"mergePreset2", "choose preset2 directory", "choose preset2 directory ##merge",
                          "choose preset2", "choose preset2 ##merge", &mergeSecondDir, &mergeSecondSlot});
    presetChoiceRow(app, {"mergeDestination", "choose destination directory", "choose destination directory ##merge",
                          "choose destination", "choose destination ##merge", &mergeTargetDir, &mergeTargetSlot});

    // Confirming only sets a flag: from then on the buffer is read as the destination name, until
    // a merge clears the flag.
    ImGui::Columns(3, "renameMerge", true);
    ImGui::TextUnformatted("rename");
    ImGui::NextColumn();
    ImGui::InputText("##renameMerge", mergeRenameBuffer, sizeof mergeRenameBuffer, ImGuiInputTextFlags_CharsNoBlank);
    ImGui::NextColumn();
    if (ImGui::Button("confirm rename ##merge")) app.mergeRenameConfirmed = true;
    ImGui::Columns(1, nullptr, true);
    ImGui::Separator();
    ImGui::Spacing();

    // Read anew each frame, so the radio labels and the summary follow any change of directory or
    // slot at once.
    const std::string firstName = presetNameAt(app, mergeFirstDir, mergeFirstSlot);
    const std::string secondName = presetNameAt(app, mergeSecondDir, mergeSecondSlot);
    const std::string destinationName =
        app.mergeRenameConfirmed ? std::string(mergeRenameBuffer) : presetNameAt(app, mergeTargetDir, mergeTargetSlot);

    ImGui::Columns(3, "macrosMerging", true);
    ImGui::TextWrapped("choose macros to copy");
    ImGui::NextColumn();
    // Ids 0 and 1 keep the two buttons apart even when both presets share a name; the chosen one
    // stores 0 or 1 in mergeMacroSource.
    dataRadioButton(0, firstName, mergeMacroSource, 0);
    ImGui::NextColumn();
    dataRadioButton(1, secondName, mergeMacroSource, 1);
    ImGui::Columns(1, nullptr, true);
    ImGui::Separator();
    ImGui::Spacing();

    plainTextWrapped("you are merging " + firstName + "with " + secondName + " and saving as " + destinationName +
                     " in directory " + directoryNameAt(app, mergeTargetDir) + " and slot " +
                     std::to_string(mergeTargetSlot));
    ImGui::Spacing();
    if (ImGui::Button("merge em ##merge")) {
        // The addresses are passed as chosen, with no range check here.
        app.mergePresets(mergeFirstDir, mergeFirstSlot, mergeSecondDir, mergeSecondSlot, mergeTargetDir,
                         mergeTargetSlot, destinationName, mergeMacroSource);
        // Later merges fall back to the destination's own name unless the rename is confirmed
        // again; the buffer's text is kept.
        app.mergeRenameConfirmed = false;
    }
    ImGui::Separator();
    spacings(4);
    ImGui::Separator();
    ImGui::Spacing();
}

void mutateSection(GuiApp& app) {
    ImGui::TextUnformatted("mutate parameters!");
    ImGui::Spacing();
    ImGui::Columns(2, "mutate", false);
    // Both values live in file-scope statics, so they persist between frames and are passed to the
    // button as they stand.
    ImGui::SliderFloat("mutate probability", &mutateProbability, 0.0f, 1.0f, "%.3f", ImGuiSliderFlags_None);
    ImGui::NextColumn();
    ImGui::SliderFloat("mutate amount", &mutateAmount, 0.0f, 1.0f, "%.3f", ImGuiSliderFlags_None);
    ImGui::Columns(1, nullptr, true);
    ImGui::Spacing();
    if (ImGui::Button("mutate controls!")) app.mutateParameters(mutateProbability, mutateAmount);
    ImGui::Spacing();
}

}  // namespace

void drawMergeAndMutateSection(GuiApp& app) {
    mergeDialog(app);
    mutateSection(app);
}

}  // namespace panel
