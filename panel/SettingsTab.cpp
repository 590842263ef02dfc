// The settings tab: capture inputs, MIDI device, processing resolution, text
// scale and both windows' geometry; then the start-up settings dialogs
// (SettingsInitFiles.cpp) and the merge and mutation tools (SettingsMerge.cpp).
#include <imgui.h>

#include <algorithm>

#include "app/GuiApp.h"
#include "app/ProcessingSizeInForce.h"
#include "kit/core/app.h"
#include "panel/PanelStyle.h"
#include "panel/SettingsWidgets.h"
#include "panel/SubPanels.h"

namespace panel {

namespace {

// The combo's index is the entry's position; index 7, "custom", opens the x and y boxes instead of
// a fixed size.
const char* const kResolutionItems[8] = {"320 x 240",   "640 x 480",   "800 x 600",   "1280 x 720",
                                         "1920 x 1080", "2304 x 1296", "3840 x 2160", "custom"};
constexpr int kCustomResolution = 7;

constexpr const char* kNoDeviceHint =
    "you don't have more than 1 video input identified rn.  plug another usb video device in or install some kind "
    "of virtual camera device & reset video inputs to use multiple inputs";

void spacings(int n) {
    for (int i = 0; i < n; ++i) ImGui::Spacing();
}

// Returns to a single column; every multi-column row below ends with this.
void endColumns() {
    ImGui::Columns(1, nullptr, true);
}

// Refuses to put both inputs on one device: opens the collision popup instead.
void requestInputChange(GuiApp& app, int& request) {
    // Compares the devices as already set, not the one just picked. The change is refused while
    // both inputs name one device, and the collision popup's content is drawn in input2Row.
    if (app.input1DeviceId == app.input2DeviceId)
        ImGui::OpenPopup(kCollisionPopup);
    else
        request = 1;
}

void input1Row(GuiApp& app) {
    ImGui::Columns(3, "input1select", false);
    // An index outside the device list, as when none were found, shows "none found" in the
    // preview.
    dataCombo("##input1 device ID", app.input1DeviceId, app.videoDeviceNameList, "none found");
    ImGui::TextWrapped("input1 video device");
    ImGui::NextColumn();
    // Writes an index from 0 to 7 into input1ResSelect.
    ImGui::Combo("##input1 resolution", &app.input1ResSelect, kResolutionItems, 8);
    ImGui::TextWrapped("input1 resolution");
    if (app.input1ResSelect == kCustomResolution) {
        ImGui::TextUnformatted("input resolution Selection");
        numberBox("x resolution ##input1", app.input1CustomXRes);
        numberBox("y resolution ##input1", app.input1CustomYRes);
    }
    ImGui::NextColumn();
    if (ImGui::Button("change input 1")) requestInputChange(app, app.input1ChangeRequest);
    endColumns();
    ImGui::Separator();
    ImGui::Spacing();
}

void input2Row(GuiApp& app) {
    // With fewer than two devices, the hint replaces the second input's controls.
    if (app.videoDeviceNames.size() < 2) {
        ImGui::TextWrapped("%s", kNoDeviceHint);
        return;
    }
    ImGui::Columns(3, "input2select", false);
    dataCombo("##input2 device ID", app.input2DeviceId, app.videoDeviceNameList, "none found");
    ImGui::TextWrapped("input2 video device");
    ImGui::NextColumn();
    ImGui::Combo("##input2 resolution", &app.input2ResSelect, kResolutionItems, 8);
    if (app.input2ResSelect == kCustomResolution) {
        ImGui::TextUnformatted("input resolution Selection");
        numberBox("x resolution ##input2", app.input2CustomXRes);
        numberBox("y resolution ##input2", app.input2CustomYRes);
    }
    ImGui::TextWrapped("input2 resolution");
    ImGui::NextColumn();
    if (ImGui::Button("change input 2")) requestInputChange(app, app.input2ChangeRequest);
    endColumns();

    // Shown for either input, since both requestInputChange calls open this id.
    if (ImGui::BeginPopup(kCollisionPopup)) {
        ImGui::SetWindowFontScale(1.25f);
        ImGui::TextUnformatted("input collision, try again");
        ImGui::EndPopup();
    }
}

void midiDevicePopup(GuiApp& app) {
    if (!ImGui::BeginPopup("select midi input #popup")) return;
    ImGui::TextUnformatted("current Detected midi inputs");
    if (ImGui::Button("reset midi devices")) app.resetMidiDevices();
    ImGui::Separator();
    if (app.midiDeviceNameString.empty()) {
        ImGui::TextUnformatted("no midi devices detected");
    } else {
        // The count and the list can disagree; neither is read past its end.
        const std::size_t n =
            std::min(app.midiDeviceNameString.size(), static_cast<std::size_t>(std::max(app.midiDeviceCount, 0)));
        for (std::size_t i = 0; i < n; ++i) {
            const int index = static_cast<int>(i);
            // The index is both the widget id and the stored choice, so equal names stay separate
            // rows.
            if (dataSelectable(index, app.midiDeviceNameString[i], index == app.selectedMidiDeviceIndex))
                app.selectedMidiDeviceIndex = index;
        }
    }
    // Three empty lines pad the end of the popup.
    for (int i = 0; i < 3; ++i) ImGui::TextUnformatted("");
    ImGui::EndPopup();
}

void midiRow(GuiApp& app) {
    ImGui::Separator();
    spacings(4);
    ImGui::Separator();
    spacings(2);
    plainTextWrapped("current midi controller is " + app.selectedMidiDeviceName);
    spacings(2);

    ImGui::Columns(3, "midiinputs", false);
    if (ImGui::Button("select midi input")) ImGui::OpenPopup("select midi input #popup");
    midiDevicePopup(app);
    ImGui::NextColumn();
    if (ImGui::Button("Change Midi input")) app.changeMidiInput();
    ImGui::NextColumn();
    ImGui::Checkbox("midi latch", &app.midiLatchEnabled);
    // Recomputed from the checkbox every frame: 0.05 while latch is on, 1.0 otherwise.
    app.latchThreshold = app.midiLatchEnabled ? 0.05f : 1.0f;
    endColumns();
    ImGui::Separator();
    spacings(4);
    ImGui::Separator();
    spacings(2);
}

void processingRow(GuiApp& app) {
    // The engine kept its size instead of the one asked for: the fields show
    // the size in force again, so that what they say is what runs (0 and 0
    // when there is none: no other size is allocated either).
    if (processingSizeInForce.askedSizeNotTaken) {
        app.processingXRes = processingSizeInForce.width;
        app.processingYRes = processingSizeInForce.height;
        // Cleared so the fields are reset only once; edits made after that stand until the next
        // refusal.
        processingSizeInForce.askedSizeNotTaken = false;
    }
    ImGui::TextWrapped("internal processing resolution selection");
    spacings(2);
    ImGui::Columns(3, "internalprocessingresolution", false);
    numberBox("##x resolution processing", app.processingXRes);
    ImGui::TextWrapped("x resolution");
    ImGui::NextColumn();
    numberBox("##y resolution ##processing", app.processingYRes);
    ImGui::TextWrapped("y resolution");
    ImGui::NextColumn();
    // False every frame and true only on the frame the button is pressed, so whoever reads it must
    // do so in that frame.
    app.processingSizeChangeRequest = false;
    if (ImGui::Button("change processing resolution")) app.processingSizeChangeRequest = true;
    endColumns();
}

void textScaleRow(GuiApp& app) {
    ImGui::Separator();
    spacings(4);
    ImGui::Separator();
    ImGui::TextWrapped("gui text scaling");
    // guiScale takes 1, 2 or 3 for 100, 150 and 200 percent.
    ImGui::RadioButton("100 %", &app.guiScale, 1);
    ImGui::SameLine();
    ImGui::RadioButton("150 %", &app.guiScale, 2);
    ImGui::SameLine();
    ImGui::RadioButton("200 %", &app.guiScale, 3);
    ImGui::Separator();
    spacings(4);
    ImGui::Separator();
}

// A box id, the GuiApp field it edits through a member pointer, and its caption; one table per
// window drives windowBoxes.
struct WindowBox {
    const char* box;
    int GuiApp::*field;
    const char* label;
};

void windowBoxes(GuiApp& app, const char* columnsId, const WindowBox (&boxes)[4]) {
    ImGui::Columns(4, columnsId, false);
    for (int i = 0; i < 4; ++i) {
        numberBox(boxes[i].box, app.*(boxes[i].field));
        ImGui::TextWrapped("%s", boxes[i].label);
        // There is no NextColumn after the fourth box; endColumns closes the row.
        if (i < 3) ImGui::NextColumn();
    }
    endColumns();
}

void windowRows(GuiApp& app) {
    // Every box in both windows' rows takes this width, and PopItemWidth at the end must stay
    // paired with it.
    ImGui::PushItemWidth(static_cast<float>(app.settingsItemWidth));

    ImGui::TextUnformatted("set gui size & position");
    ImGui::Spacing();
    // Built once; the member pointers hold no object, so one table serves any GuiApp.
    static const WindowBox guiBoxes[4] = {
        {"##gui width windowsize", &GuiApp::guiWidth, "gui width"},
        {"##gui Height windowsize", &GuiApp::guiHeight, "gui height"},
        {"##gui x position windowsize", &GuiApp::guiXPosition, "gui x position"},
        {"##gui y position windowsize", &GuiApp::guiYPosition, "gui y position"},
    };
    windowBoxes(app, "guiSizeAndPosition", guiBoxes);
    ImGui::Spacing();
    // The same one-frame pulse as the processing request.
    app.guiWindowReshapeRequest = false;
    if (ImGui::Button("change gui width and position")) {
        app.guiWindowReshapeRequest = true;
        // The panel draws with the control window current: it moves at once.
        ofSetWindowShape(app.guiWidth, app.guiHeight);
        ofSetWindowPosition(app.guiXPosition, app.guiYPosition);
    }

    spacings(2);
    ImGui::TextUnformatted("Set app Size and position");
    spacings(2);
    static const WindowBox appBoxes[4] = {
        {"##app width windowsize", &GuiApp::appWidth, "app width"},
        {"##app Height windowsize", &GuiApp::appHeight, "app height"},
        {"##app x position windowsize", &GuiApp::appXPosition, "app x position"},
        {"##app y position windowsize", &GuiApp::appYPosition, "app y position"},
    };
    windowBoxes(app, "appSizeAndPosition", appBoxes);
    spacings(2);
    app.appWindowReshapeRequest = false;
    // Unlike the control window, the app window is not moved here; only the request flag is
    // raised.
    if (ImGui::Button("change app width and position")) app.appWindowReshapeRequest = true;

    ImGui::PopItemWidth();
    spacings(2);
    ImGui::Separator();
    spacings(4);
}

}  // namespace

void drawInputsAndWindowsSection(GuiApp& app) {
    spacings(2);
    // Both change requests start every frame at 0, so a 1 lasts for one frame only.
    app.input1ChangeRequest = 0;
    app.input2ChangeRequest = 0;
    if (ImGui::Button("reset video inputs")) {
        app.input1ChangeRequest = 1;
        app.input2ChangeRequest = 1;
        // Called with both requests raised and before the rows draw, so the rows that follow read
        // the device lists after it.
        app.indexVideoDevices();
    }
    spacings(2);
    input1Row(app);
    input2Row(app);
    midiRow(app);
    processingRow(app);
    textScaleRow(app);
    windowRows(app);
}

void drawSettingsTab(GuiApp& app) {
    drawInputsAndWindowsSection(app);
    drawInitSettingsSection(app);
    drawMergeAndMutateSection(app);
}

}  // namespace panel
