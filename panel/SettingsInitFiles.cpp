// The start-up settings dialogs of the settings tab: save (with an optional
// new name and the default mark) and load. Every save first copies the chosen
// file to its backup (a save whose backup fails changes nothing); a confirmed
// rename removes the chosen file only once the new one is written.
#include <imgui.h>

#include <string>

#include "app/GuiApp.h"
#include "panel/PanelStatics.h"
#include "panel/PanelStyle.h"
#include "panel/SettingsWidgets.h"
#include "storage/InitSettings.h"

namespace panel {

namespace {

constexpr float kDialogButtonWidth = 120.0f;
constexpr ImGuiWindowFlags kModalFlags = ImGuiWindowFlags_AlwaysAutoResize;

void spacings(int n) {
    for (int i = 0; i < n; ++i) ImGui::Spacing();
}

bool dialogButton(const char* label) {
    return ImGui::Button(label, ImVec2(kDialogButtonWidth, 0));
}

const std::string& entryAt(const std::array<std::string, 8>& entries, int i) {
    static const std::string none;
    return i >= 0 && static_cast<std::size_t>(i) < entries.size() ? entries[static_cast<std::size_t>(i)] : none;
}

void renameModal(GuiApp& app) {
    if (!ImGui::BeginPopupModal("rename initial setting", nullptr, kModalFlags)) return;
    ImGui::InputText("new name ##initSettings", newInitNameBuffer, sizeof newInitNameBuffer,
                     ImGuiInputTextFlags_CharsNoBlank);
    app.newInitSettingName = newInitNameBuffer;
    if (dialogButton("ok")) {
        app.initRenameConfirmed = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (dialogButton("cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// "set as default" shows the chosen file's own mark, so a save that leaves
// the box as it stands keeps that mark.
void takeMarkOfChosenFile(GuiApp& app) {
    app.setAsDefault = storage::initSettingsMarked(entryAt(app.initSettingNames, saveInitChoice));
}

void confirmSaveModal(GuiApp& app) {
    if (!ImGui::BeginPopupModal("confirm save ##initSettings", nullptr, kModalFlags)) return;
    const std::string oldName = entryAt(app.initSettingItems, saveInitChoice);
    const std::string target = app.initRenameConfirmed ? std::string(newInitNameBuffer) : oldName;
    plainText("save " + entryAt(app.initSettingNames, saveInitChoice) + " as " + target);
    if (dialogButton("ok")) {
        const storage::DialogSave result =
            storage::saveInitSettingsFromDialog(app, oldName, target, app.setAsDefault, app.initRenameConfirmed);
        // A save stopped before its backup changed nothing, the confirmed
        // rename included: pressing "ok" again retries the same save.
        if (result != storage::DialogSave::NotBackedUp) app.initRenameConfirmed = false;
        // The refreshed list may hold another file at the chosen entry.
        takeMarkOfChosenFile(app);
        ImGui::CloseCurrentPopup();
    }
    if (dialogButton("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void saveDialog(GuiApp& app) {
    if (ImGui::Button("save initial settings")) {
        if (app.input1DeviceId == app.input2DeviceId)
            ImGui::OpenPopup(kCollisionPopup);
        else {
            ImGui::OpenPopup("save initial settings");
            takeMarkOfChosenFile(app);
        }
    }
    if (!ImGui::BeginPopup("save initial settings")) return;
    if (dataCombo("##select an initial setting", saveInitChoice, app.initSettingItems)) takeMarkOfChosenFile(app);

    if (ImGui::Button("rename")) ImGui::OpenPopup("rename initial setting");
    renameModal(app);
    ImGui::TextUnformatted("new name = ");
    ImGui::SameLine();
    plainText(app.newInitSettingName);

    ImGui::Separator();
    ImGui::Checkbox("set as default", &app.setAsDefault);

    if (dialogButton("save ##initSettings")) ImGui::OpenPopup("confirm save ##initSettings");
    confirmSaveModal(app);
    ImGui::SameLine();
    if (dialogButton("exit")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void loadDialog(GuiApp& app) {
    if (ImGui::Button("load initial settings")) ImGui::OpenPopup("load initial settings");
    if (!ImGui::BeginPopup("load initial settings")) return;
    dataCombo("##select an initial load setting", loadInitChoice, app.initSettingItems);
    if (dialogButton("load")) ImGui::OpenPopup("confirm load");
    if (ImGui::BeginPopupModal("confirm load", nullptr, kModalFlags)) {
        const std::string name = entryAt(app.initSettingNames, loadInitChoice);
        plainText("loading " + name);
        if (dialogButton("ok ##loadInit")) {
            app.loadInitSettings(name);
            ImGui::CloseCurrentPopup();
        }
        if (dialogButton("cancel ##loadInit")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

void drawInitSettingsSection(GuiApp& app) {
    plainText("current default init is " + app.defaultInitName);
    spacings(2);
    ImGui::Columns(2, "initFiles", false);
    saveDialog(app);
    ImGui::NextColumn();
    loadDialog(app);
    ImGui::Columns(1, nullptr, true);
    ImGui::Separator();
    spacings(4);
}

}  // namespace panel
