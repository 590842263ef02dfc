// The settings tab driven headless: inputs and their collision rule, MIDI
// device, processing size, text scale, window boxes, the start-up settings
// dialogs and the merge and mutation tools.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PanelHarness.h"
#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "kit/core/random.h"
#include "kit/midi/MidiBackend.h"
#include "kit/video/FakeCapture.h"
#include "panel/PanelStatics.h"
#include "panel/SettingsWidgets.h"
#include "support/TestSupport.h"
#include "support/Unprivileged.h"

using panelharness::inPanel;
using panelharness::PanelHarness;
using panelharness::Path;

namespace {

// Returns a path inside the settings tab of the global tab bar.
Path inTab(std::initializer_list<std::string> rest) {
    Path p = inPanel({"GLOBALTAB", "settings"});
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}
// Returns a path inside the save-initial-settings popup of the settings tab.
Path inSaveInit(std::initializer_list<std::string> rest) {
    Path p = inTab({"popup:save initial settings"});
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

// The texts the panel rendered in one frame (labels, texts, box contents as
// "{ ... }"; items on one line are joined by a blank), through Dear ImGui's own text capture. The capture ends where
// the first top-level window ends: with a popup open, that is the popup, so its own texts and everything drawn before
// it are caught.
class FrameText {
public:
    // Takes over the context's clipboard setter, keeping the old one and its data for the
    // destructor. Logging to the clipboard hands the frame's text to that setter, so text_
    // receives it instead of a real clipboard.
    explicit FrameText(ImGuiContext& context) : context_(context) {
        ImGuiIO& io = context_.IO;
        oldSetClipboard_ = io.SetClipboardTextFn;
        oldUserData_ = io.ClipboardUserData;
        // A lambda without captures converts to the plain function pointer ImGui stores; the
        // object arrives through ClipboardUserData.
        io.SetClipboardTextFn = [](void* self, const char* text) { static_cast<FrameText*>(self)->text_ = text; };
        io.ClipboardUserData = this;
        ImGuiContextHook begin;
        begin.Type = ImGuiContextHookType_NewFramePost;
        begin.UserData = this;
        // Runs after each NewFrame: drops the previous frame's text and starts a new capture, so
        // text_ only ever holds one frame.
        begin.Callback = [](ImGuiContext*, ImGuiContextHook* hook) {
            static_cast<FrameText*>(hook->UserData)->text_.clear();
            ImGui::LogToClipboard();
        };
        id_ = ImGui::AddContextHook(&context_, &begin);
    }
    // Undoes the constructor: the hook first, then the saved clipboard setter and its data. The
    // context must still exist here, which is why the fixture resets text before the harness.
    ~FrameText() {
        ImGui::RemoveContextHook(&context_, id_);
        context_.IO.SetClipboardTextFn = oldSetClipboard_;
        context_.IO.ClipboardUserData = oldUserData_;
    }
    bool has(const std::string& fragment) const { return text_.find(fragment) != std::string::npos; }
    const std::string& text() const { return text_; }

private:
    ImGuiContext& context_;
    ImGuiID id_ = 0;
    void (*oldSetClipboard_)(void*, const char*) = nullptr;
    void* oldUserData_ = nullptr;
    // Last text delivered through the clipboard setter; empty from the start of each frame until
    // that frame's capture ends.
    std::string text_;
};

struct SettingsTab : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    // midi is declared before midiFactory, which is built from it. The app, harness and capture
    // stay null until start runs, so every test calls start first.
    std::shared_ptr<kit::midi::FakeMidiSystem> midi = std::make_shared<kit::midi::FakeMidiSystem>();
    kit::midi::ScopedBackendFactory midiFactory{kit::midi::FakeMidiSystem::factory(midi)};
    kit::ScopedFakeCapture capture;
    std::unique_ptr<GuiApp> app;
    std::unique_ptr<PanelHarness> h;
    std::unique_ptr<FrameText> text;

    // Fills the fake cameras and MIDI ports, then builds the app and lets it list devices,
    // start-up files and presets. The harness and frame capture come next, and one frame is drawn
    // before the settings tab is selected; the console is cleared last, so tests see only their
    // own lines.
    void start(const std::vector<std::string>& cameras = {"cam A", "cam B"},
               const std::vector<std::string>& midiPorts = {"knobs", "faders"}) {
        for (const std::string& c : cameras) capture->devices.push_back({c});
        midi->setPorts(midiPorts);
        app = std::make_unique<GuiApp>();
        app->indexVideoDevices();
        app->indexMidiDevices();
        app->indexInitFiles();
        app->indexPresetDirectories();
        app->reindexAllPresetNames();
        h = std::make_unique<PanelHarness>(*app);
        text = std::make_unique<FrameText>(h->context());
        h->frame();
        h->selectTab(inPanel({"GLOBALTAB", "settings"}));
        console.clear();
    }
    void TearDown() override {
        // Destroys in reverse dependency order: the capture uses the harness's context, and the
        // harness refers to the app.
        text.reset();
        h.reset();
        app.reset();
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(root.path() / relative); }
    nlohmann::json readJson(const std::string& relative) const { return nlohmann::json::parse(root.read(relative)); }
    ImGuiWindow* windowOf(const Path& path) const {
        // FindWindowByName searches the current context, so the harness's context is made current
        // first.
        ImGui::SetCurrentContext(&h->context());
        return ImGui::FindWindowByName(h->windowOf(path).c_str());
    }
};

// ---------------------------------------------------------------------------
// Inputs
// ---------------------------------------------------------------------------

TEST_F(SettingsTab, CombosAndTheTextScaleWriteTheirFields) {
    start();
    h->selectCombo(inTab({"##input1 device ID"}), 1, "cam B");
    EXPECT_EQ(app->input1DeviceId, 1);
    h->selectCombo(inTab({"##input2 device ID"}), 1, "cam B");
    EXPECT_EQ(app->input2DeviceId, 1);
    // Resolution item 4 is "1920 x 1080", item 6 is "3840 x 2160" and item 7 is "custom", as the
    // label checks show.
    h->selectCombo(inTab({"##input1 resolution"}), 4, "1920 x 1080");
    EXPECT_EQ(app->input1ResSelect, 4);
    h->selectCombo(inTab({"##input2 resolution"}), 6, "3840 x 2160");
    EXPECT_EQ(app->input2ResSelect, 6);
    // A combo choice only stores the id; an input is reopened through the change buttons.
    EXPECT_EQ(app->input1ChangeRequest, 0) << "a choice alone reopens nothing";

    // The text scale buttons store 1, 2 and 3 for 100, 150 and 200 percent. The font scale follows
    // on the next frame, 1.5 for 2.
    h->click(inTab({"150 %"}));
    EXPECT_EQ(app->guiScale, 2);
    h->frame();
    EXPECT_FLOAT_EQ(h->fontScale(), 1.5f);
    h->click(inTab({"100 %"}));
    EXPECT_EQ(app->guiScale, 1);
    h->click(inTab({"200 %"}));
    EXPECT_EQ(app->guiScale, 3);
}

TEST_F(SettingsTab, CustomSizeBoxesShowTheCurrentSizeOnlyForCustom) {
    start();
    // Item 7, "custom", brings up the size boxes; "{ 640 }" and "{ 480 }" are the boxes' contents
    // in the captured text.
    EXPECT_FALSE(text->has("input resolution Selection"));
    h->selectCombo(inTab({"##input1 resolution"}), 7, "custom");
    h->frame();
    EXPECT_TRUE(text->has("input resolution Selection"));
    EXPECT_TRUE(text->has("{ 640 }"));
    EXPECT_TRUE(text->has("{ 480 }"));
    EXPECT_EQ(app->input1CustomXRes, 640);
    EXPECT_EQ(app->input1CustomYRes, 480);
}

// A number box on the settings tab: its label and the GuiApp field it edits.
struct NumberBox {
    const char* label;
    int GuiApp::*field;
};
// All fourteen number boxes: the custom sizes of both inputs, the processing size, and the width,
// height and position of the gui and app windows.
const NumberBox kNumberBoxes[] = {
    {"x resolution ##input1", &GuiApp::input1CustomXRes},   {"y resolution ##input1", &GuiApp::input1CustomYRes},
    {"x resolution ##input2", &GuiApp::input2CustomXRes},   {"y resolution ##input2", &GuiApp::input2CustomYRes},
    {"##x resolution processing", &GuiApp::processingXRes}, {"##y resolution ##processing", &GuiApp::processingYRes},
    {"##gui width windowsize", &GuiApp::guiWidth},          {"##gui Height windowsize", &GuiApp::guiHeight},
    {"##gui x position windowsize", &GuiApp::guiXPosition}, {"##gui y position windowsize", &GuiApp::guiYPosition},
    {"##app width windowsize", &GuiApp::appWidth},          {"##app Height windowsize", &GuiApp::appHeight},
    {"##app x position windowsize", &GuiApp::appXPosition}, {"##app y position windowsize", &GuiApp::appYPosition},
};

TEST_F(SettingsTab, NumberBoxesKeepAnyStoredValueJustByBeingDrawn) {
    start();
    // Item 7 (custom) makes the custom-size boxes drawn, so all fourteen are in the frame.
    app->input1ResSelect = 7;
    app->input2ResSelect = 7;
    // Includes values far longer than the boxes' typing limit and both int extremes; drawing alone
    // must not clip or parse them.
    const int stored[] = {-1280, 12345, INT_MIN, INT_MAX, 0};
    for (int value : stored) {
        for (const NumberBox& b : kNumberBoxes) {
            // The window sizes stay as they are: the harness needs its tall display.
            if (b.field == &GuiApp::guiWidth || b.field == &GuiApp::guiHeight) continue;
            app.get()->*(b.field) = value;
        }
        h->frame(3);
        for (const NumberBox& b : kNumberBoxes) {
            if (b.field == &GuiApp::guiWidth || b.field == &GuiApp::guiHeight) continue;
            EXPECT_EQ(app.get()->*(b.field), value) << b.label;
        }
        // The stored value is shown in full, so a box holds more than it lets be typed.
        EXPECT_TRUE(text->has("{ " + std::to_string(value) + " }")) << value;
    }
}

TEST_F(SettingsTab, TypingIntoANumberBoxSetsItsField) {
    start();
    app->input1ResSelect = 7;
    app->input2ResSelect = 7;
    h->frame();
    struct Typed {
        const char* typed;
        int expected;
    };
    // Each text is typed into a box and sets the field. Only four characters are taken ("12345"
    // gives 1234), and a leading sign counts ("+7" gives 7). Reading stops at a non-digit ("1.9"
    // gives 1), and a bare sign or a text starting with "*" gives 0.
    const Typed typedCases[] = {{"12345", 1234}, {"-40", -40}, {"+7", 7}, {"1.9", 1}, {"-", 0}, {"*3", 0}};
    for (const NumberBox& b : kNumberBoxes) {
        if (b.field == &GuiApp::guiWidth || b.field == &GuiApp::guiHeight) continue;
        for (const Typed& t : typedCases) {
            h->type(inTab({b.label}), t.typed);
            EXPECT_EQ(app.get()->*(b.field), t.expected) << b.label << " <- " << t.typed;
        }
    }
    // Focusing a box and leaving it changes nothing, even for a value longer
    // than the typing limit.
    app->appXPosition = -1280;
    h->frame();
    h->type(inTab({"##app x position windowsize"}), "");
    EXPECT_EQ(app->appXPosition, -1280);
    // Blanks are not typed at all.
    h->type(inTab({"##app x position windowsize"}), "1 2");
    EXPECT_EQ(app->appXPosition, 12);
}

TEST_F(SettingsTab, NoTypingMakesABoxLongerThanFourCharactersWhateverItsStoredValue) {
    start();
    const Path box = inTab({"##app x position windowsize"});
    const struct {
        int stored;
        const char* typed;
        int expected;
    } cases[] = {{-1280, "12345", 1234}, {-1280, "-40000", -400}, {12345, "98765", 9876}, {INT_MIN, "123456", 1234}};
    for (const auto& c : cases) {
        app->appXPosition = c.stored;
        h->frame();
        h->type(box, c.typed);
        EXPECT_EQ(app->appXPosition, c.expected) << c.stored << " <- " << c.typed;
    }

    // A longer stored value can be shortened but never lengthened.
    app->appXPosition = -1280;
    h->frame();
    h->focus(box);
    // -1280 has five characters, so an appended '5' is refused and the value stays. One backspace
    // gives -128 and a second gives -12; after that, '5' fits and '6' does not, leaving -125.
    h->pressKey(ImGuiKey_End);  // the cursor after the text, nothing selected
    ImGui::GetIO().AddInputCharacter('5');
    h->frame();
    EXPECT_EQ(app->appXPosition, -1280);
    h->pressKey(ImGuiKey_Backspace);
    EXPECT_EQ(app->appXPosition, -128);
    h->pressKey(ImGuiKey_Backspace);
    ImGui::GetIO().AddInputCharacter('5');
    ImGui::GetIO().AddInputCharacter('6');
    h->frame();
    EXPECT_EQ(app->appXPosition, -125);
    h->unfocus();

    // A paste over the whole text keeps its first four characters.
    ImGui::GetIO().GetClipboardTextFn = [](void*) { return "98765"; };
    app->appXPosition = -1280;
    h->frame();
    h->focus(box);
    // The paste replaces the whole text; "98765" keeps its first four characters, 9876.
    h->pressKey(ImGuiKey_V, true);
    h->unfocus();
    EXPECT_EQ(app->appXPosition, 9876);
}

TEST_F(SettingsTab, ResetVideoInputsRaisesBothRequestsAndListsTheDevicesAgain) {
    start({"cam A", "cam B"});
    // Both inputs start on the same device; the reset below raises both requests regardless.
    ASSERT_EQ(app->input1DeviceId, app->input2DeviceId);
    h->frame();
    EXPECT_EQ(app->input1ChangeRequest, 0);
    // The new camera appears only after the reset lists the devices again, giving three names with
    // cam C at index 2.
    capture->devices.push_back({"cam C"});
    h->click(inTab({"reset video inputs"}));
    EXPECT_EQ(app->input1ChangeRequest, 1);
    EXPECT_EQ(app->input2ChangeRequest, 1);
    EXPECT_EQ(app->videoDeviceNames.size(), 3u);
    EXPECT_EQ(app->videoDeviceNameList[2], "cam C");
    h->frame();
    // Requests are one-frame signals: raised by the button, lowered by the next frame.
    EXPECT_EQ(app->input1ChangeRequest, 0);
    EXPECT_EQ(app->input2ChangeRequest, 0);
}

TEST_F(SettingsTab, ChangingAnInputToTheOtherInputsDeviceOpensTheCollisionPopup) {
    start({"cam A", "cam B", "cam C", "cam D"});
    app->input1DeviceId = 2;
    app->input2DeviceId = 2;
    h->frame();
    const Path popup = inTab({"popup:video input collision"});
    // With both ids at 2, either change button opens the collision popup and raises no request.
    for (const char* button : {"change input 1", "change input 2"}) {
        h->click(inTab({button}));
        EXPECT_EQ(app->input1ChangeRequest, 0) << button;
        EXPECT_EQ(app->input2ChangeRequest, 0) << button;
        EXPECT_TRUE(h->popupOpen(popup)) << button;
        h->frame();
        EXPECT_TRUE(text->has("input collision, try again"));
        ImGuiWindow* w = windowOf(popup);
        ASSERT_NE(w, nullptr);
        // The popup is drawn at a window font scale of 1.25.
        EXPECT_FLOAT_EQ(w->FontWindowScale, 1.25f);
        ImGui::SetCurrentContext(&h->context());
        // The popup is closed directly on the harness's context, made current first, so the next
        // button starts with no popup open.
        ImGui::ClosePopupToLevel(0, false);
        h->frame();
    }

    // Once input 2 is on device 3, the ids differ and each change button raises its own request.
    h->selectCombo(inTab({"##input2 device ID"}), 3, "cam D");
    h->click(inTab({"change input 2"}));
    EXPECT_EQ(app->input2ChangeRequest, 1);
    EXPECT_FALSE(h->popupOpen(popup));
    h->click(inTab({"change input 1"}));
    EXPECT_EQ(app->input1ChangeRequest, 1);
    EXPECT_EQ(app->input2ChangeRequest, 0) << "lowered at the top of the tab";
}

TEST_F(SettingsTab, WithFewerThanTwoDevicesTheSecondInputRowIsAHint) {
    const std::string hint =
        "you don't have more than 1 video input identified rn.  plug another usb video device in or install some "
        "kind of virtual camera device & reset video inputs to use multiple inputs";
    start({"only cam"});
    h->frame();
    // With one camera, the second input's row is replaced by the hint. Once a second camera
    // appears, resetting the inputs brings the row back.
    EXPECT_TRUE(text->has(hint));
    EXPECT_FALSE(text->has("input2 video device"));
    EXPECT_TRUE(text->has("input1 video device"));
    // Both ids are 0: input 1 refuses, and no popup can show.
    h->click(inTab({"change input 1"}));
    EXPECT_EQ(app->input1ChangeRequest, 0);
    h->frame();
    EXPECT_FALSE(text->has("input collision, try again"));

    capture->devices.push_back({"second cam"});
    h->click(inTab({"reset video inputs"}));
    h->frame();
    EXPECT_FALSE(text->has(hint));
    EXPECT_TRUE(text->has("input2 video device"));
}

TEST_F(SettingsTab, ADeviceIdOutsideTheListShowsAPlaceholder) {
    start();
    // Ids past the end and below zero are kept as they are; the combo shows "none found" instead.
    app->input1DeviceId = 57;
    app->input2DeviceId = -3;
    h->frame(2);
    EXPECT_EQ(app->input1DeviceId, 57);
    EXPECT_EQ(app->input2DeviceId, -3);
    EXPECT_TRUE(text->has("none found"));
}

// ---------------------------------------------------------------------------
// MIDI
// ---------------------------------------------------------------------------

TEST_F(SettingsTab, ChoosingAMidiDeviceTakesEffectOnlyWithChangeMidiInput) {
    start({"cam A", "cam B"}, {"knobs", "faders"});
    h->click(inTab({"select midi input"}));
    const Path popup = inTab({"popup:select midi input #popup"});
    ASSERT_TRUE(h->popupOpen(popup));
    h->frame();
    EXPECT_TRUE(text->has("current Detected midi inputs"));
    EXPECT_TRUE(text->has("faders"));
    h->click(inTab({"popup:select midi input #popup", "#1", "faders"}));
    // Picking a port only stores its index and closes the popup. The name stays the default, and
    // no port is opened until Change Midi input.
    EXPECT_EQ(app->selectedMidiDeviceIndex, 1);
    EXPECT_FALSE(h->popupOpen(popup));
    h->frame();
    EXPECT_EQ(app->selectedMidiDeviceName, "default midi device name");
    EXPECT_TRUE(text->has("current midi controller is default midi device name"));
    EXPECT_EQ(midi->openCalls(), 0);

    h->click(inTab({"Change Midi input"}));
    EXPECT_EQ(app->selectedMidiDeviceName, "faders");
    // Change Midi input takes the name at the stored index and opens that port on the fake MIDI
    // system.
    EXPECT_EQ(midi->openPortName(), "faders");
    h->frame();
    EXPECT_TRUE(text->has("current midi controller is faders"));
}

TEST_F(SettingsTab, ResetMidiDevicesListsThePortsAgainAndAStaleChoiceReadsNothing) {
    start({"cam A", "cam B"}, {"knobs", "faders"});
    app->selectedMidiDeviceIndex = 1;
    // The port list shrinks to one after index 1 was chosen, so the stored index points past the
    // new list.
    midi->setPorts({"pads"});
    h->click(inTab({"select midi input"}));
    h->click(inTab({"popup:select midi input #popup", "reset midi devices"}));
    EXPECT_EQ(app->midiDeviceNameString, std::vector<std::string>{"pads"});
    EXPECT_EQ(app->midiDeviceCount, 1);
    h->frame();
    EXPECT_TRUE(text->has("pads"));
    EXPECT_FALSE(text->has("faders"));

    h->click(inTab({"Change Midi input"}));
    // With the stale index, nothing is opened and the name stays the default.
    EXPECT_EQ(app->selectedMidiDeviceName, "default midi device name");
    EXPECT_EQ(midi->openCalls(), 0);
}

TEST_F(SettingsTab, WithoutMidiPortsThePopupSaysSoAndNothingOpens) {
    start({"cam A", "cam B"}, {});
    h->click(inTab({"select midi input"}));
    h->frame();
    EXPECT_TRUE(text->has("no midi devices detected"));
    h->click(inTab({"Change Midi input"}));
    // With no ports, the name becomes its no-device text and no port is opened.
    EXPECT_EQ(app->selectedMidiDeviceName, "no midi nothing detected");
    EXPECT_EQ(midi->openCalls(), 0);
}

TEST_F(SettingsTab, TheMidiLatchBoxSetsTheTakeOverDistanceInTheSameFrame) {
    start();
    // With latch on, the take-over distance is 0.05. Unticking the box sets it to 1.0 in the
    // click's frame, and ticking it again restores 0.05.
    EXPECT_FLOAT_EQ(app->latchThreshold, 0.05f);
    h->click(inTab({"midi latch"}));
    EXPECT_FALSE(app->midiLatchEnabled);
    EXPECT_FLOAT_EQ(app->latchThreshold, 1.0f);
    h->click(inTab({"midi latch"}));
    EXPECT_TRUE(app->midiLatchEnabled);
    EXPECT_FLOAT_EQ(app->latchThreshold, 0.05f);
}

// ---------------------------------------------------------------------------
// Processing size and windows
// ---------------------------------------------------------------------------

TEST_F(SettingsTab, SizesReachTheEngineAndTheWindowsOnlyThroughTheirButtons) {
    start();
    // Typing writes the field at once, but the engine learns of it only when the button raises
    // processingSizeChangeRequest, which the next frame lowers.
    h->type(inTab({"##x resolution processing"}), "640");
    h->frame();
    EXPECT_EQ(app->processingXRes, 640);
    EXPECT_FALSE(app->processingSizeChangeRequest);
    h->click(inTab({"change processing resolution"}));
    EXPECT_TRUE(app->processingSizeChangeRequest);
    h->frame();
    EXPECT_FALSE(app->processingSizeChangeRequest);

    h->type(inTab({"##app width windowsize"}), "800");
    h->frame();
    EXPECT_EQ(app->appWidth, 800);
    EXPECT_FALSE(app->appWindowReshapeRequest);
    h->click(inTab({"change app width and position"}));
    EXPECT_TRUE(app->appWindowReshapeRequest);
    h->frame();
    EXPECT_FALSE(app->appWindowReshapeRequest);

    // The harness records window calls; they are cleared so only the calls of the gui button are
    // compared.
    h->window().calls.clear();
    h->type(inTab({"##gui x position windowsize"}), "25");
    h->type(inTab({"##gui y position windowsize"}), "-30");
    h->frame();
    EXPECT_TRUE(h->window().calls.empty()) << "typing moves no window";
    h->click(inTab({"change gui width and position"}));
    EXPECT_TRUE(app->guiWindowReshapeRequest);
    // The gui button sends the stored gui width and height first, then the typed position 25, -30.
    const std::vector<std::string> expected = {
        "setWindowShape " + std::to_string(app->guiWidth) + " " + std::to_string(app->guiHeight),
        "setWindowPosition 25 -30"};
    EXPECT_EQ(h->window().calls, expected);
    h->frame();
    EXPECT_FALSE(app->guiWindowReshapeRequest);
}

// ---------------------------------------------------------------------------
// Start-up settings dialogs
// ---------------------------------------------------------------------------

struct InitDialogs : SettingsTab {
    std::string liveBefore;
    void SetUp() override {
        // A file on disk that differs from the running set-up.
        std::filesystem::create_directories(root.path() / "initFiles");
        root.write("initFiles/live.json",
                   R"({"app height":480,"app width":640,"load on default":false,"processing x res":320})");
        // The file's text before any save, used to check the backup and the refused saves.
        liveBefore = root.read("initFiles/live.json");
        start();
        app->input2DeviceId = 1;
        app->processingXRes = 1000;
        h->frame();
    }
    void openSaveDialog() {
        h->click(inTab({"save initial settings"}));
        ASSERT_TRUE(h->popupOpen(inTab({"popup:save initial settings"})));
    }
    void rename(const std::string& name) {
        h->click(inSaveInit({"rename"}));
        // The rename box sits in its own modal; its ok marks the rename as confirmed.
        h->type(inSaveInit({"modal:rename initial setting", "new name ##initSettings"}), name);
        h->click(inSaveInit({"modal:rename initial setting", "ok"}));
    }
    void confirmSave() {
        // Save opens a confirm modal; the file is written only on that modal's ok.
        h->click(inSaveInit({"save ##initSettings"}));
        ASSERT_TRUE(h->popupOpen(inSaveInit({"modal:confirm save ##initSettings"})));
        h->click(inSaveInit({"modal:confirm save ##initSettings", "ok"}));
    }
};

TEST_F(InitDialogs, SavingWithoutARenameKeepsABackupAndOverwritesTheChosenFile) {
    ASSERT_EQ(app->initSettingItems[0], "live");
    openSaveDialog();
    h->click(inSaveInit({"set as default"}));
    EXPECT_TRUE(app->setAsDefault);
    h->click(inSaveInit({"save ##initSettings"}));
    h->frame();
    // With no confirmed rename, the confirm modal names the chosen file as both source and target.
    EXPECT_TRUE(text->has("save live as live"));
    h->click(inSaveInit({"modal:confirm save ##initSettings", "ok"}));

    // The old contents go to the backup folder under the file's name plus "backup" (for live,
    // initFiles/backup/livebackup.json) before the file is overwritten.
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), liveBefore);
    const nlohmann::json live = readJson("initFiles/live.json");
    EXPECT_EQ(live["load on default"], true);
    EXPECT_EQ(live["processing x res"], 1000);
    h->frame();
    EXPECT_TRUE(text->has("current default init is live"));
    EXPECT_TRUE(h->popupOpen(inTab({"popup:save initial settings"}))) << "the dialog stays open";
    h->click(inSaveInit({"exit"}));
    EXPECT_FALSE(h->popupOpen(inTab({"popup:save initial settings"})));
}

TEST_F(InitDialogs, SetAsDefaultTakesTheMarkOfTheChosenFileSoASaveKeepsIt) {
    // live.json is marked as default and other.json is not; loadDefaultInitSettings then makes
    // live the default name.
    root.write("initFiles/live.json", R"({"load on default":true,"processing x res":320})");
    root.write("initFiles/other.json", R"({"load on default":false})");
    app->indexInitFiles();
    app->loadDefaultInitSettings();
    // Input 2 is set again after loading so the two ids differ, so the save button opens the save
    // dialog and not the collision popup.
    app->input2DeviceId = 1;
    ASSERT_EQ(app->defaultInitName, "live");
    ASSERT_FALSE(app->setAsDefault);
    const auto marked = [this](const std::string& name) {
        return readJson("initFiles/" + name + ".json")["load on default"] == true;
    };

    openSaveDialog();
    // Opening the dialog sets the box from the chosen entry's mark, and each combo choice reads
    // that file's mark again.
    EXPECT_TRUE(app->setAsDefault) << "the chosen entry is the default file";
    h->selectCombo(inSaveInit({"##select an initial setting"}), 1, "other", 1);
    EXPECT_FALSE(app->setAsDefault);
    h->selectCombo(inSaveInit({"##select an initial setting"}), 0, "live", 1);
    EXPECT_TRUE(app->setAsDefault);

    // Saved with the box as it stands: the file stays the default.
    confirmSave();
    EXPECT_TRUE(marked("live"));
    h->frame();
    EXPECT_TRUE(text->has("current default init is live")) << text->text();

    // Unticked: no file is marked any more, and the panel says so.
    h->click(inSaveInit({"set as default"}));
    ASSERT_FALSE(app->setAsDefault);
    confirmSave();
    EXPECT_FALSE(marked("live"));
    EXPECT_FALSE(marked("other"));
    // With the box unticked, the save clears the mark and leaves no default name.
    EXPECT_EQ(app->defaultInitName, "");
    h->click(inSaveInit({"exit"}));
    h->frame();
    EXPECT_TRUE(text->has("current default init is")) << text->text();
    EXPECT_FALSE(text->has("current default init is live")) << text->text();

    // The box shows the mark again on the next opening.
    openSaveDialog();
    EXPECT_FALSE(app->setAsDefault);
}

TEST_F(InitDialogs, SavingWithAConfirmedRenameMovesTheChosenFileToTheNewName) {
    openSaveDialog();
    rename("stage");
    // The ok in the rename modal sets initRenameConfirmed, and the save below consumes it.
    EXPECT_TRUE(app->initRenameConfirmed);
    h->frame();
    EXPECT_TRUE(text->has("new name =  stage"));  // items on one line are joined by a blank
    confirmSave();
    EXPECT_TRUE(exists("initFiles/stage.json"));
    EXPECT_FALSE(exists("initFiles/live.json"));
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), liveBefore);
    // The list's first entry now names the renamed file.
    EXPECT_EQ(app->initSettingItems[0], "stage");
    EXPECT_EQ(app->initSettingItems[1], "blah blah");
    EXPECT_FALSE(app->initRenameConfirmed);
}

TEST_F(InitDialogs, ARenameToTheSameNameKeepsTheFile) {
    openSaveDialog();
    rename("live");
    confirmSave();
    EXPECT_TRUE(exists("initFiles/live.json"));
    // The file under the same name is rewritten, not deleted, and holds the running processing
    // width 1000.
    EXPECT_EQ(readJson("initFiles/live.json")["processing x res"], 1000);
}

TEST_F(InitDialogs, ARenameHoldingASlashIsRefusedAndTheChosenFileStays) {
    openSaveDialog();
    rename("a/b");
    confirmSave();
    // A slash in the new name is refused. The chosen file keeps its text, and the rename flag is
    // cleared.
    EXPECT_TRUE(console.contains("refused to save start-up settings"));
    EXPECT_EQ(root.read("initFiles/live.json"), liveBefore);
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), liveBefore);
    EXPECT_FALSE(exists("initFiles/a"));
    EXPECT_FALSE(app->initRenameConfirmed);
    EXPECT_EQ(app->initSettingItems[0], "live");
}

TEST_F(InitDialogs, ASaveWhoseBackupFailsChangesNothingAndKeepsTheRename) {
    // A plain file where the backup folder goes makes the backup fail.
    root.write("initFiles/backup", "a file where the backup folder should be");
    openSaveDialog();
    rename("stage");
    console.clear();
    confirmSave();
    // The failure gives exactly one console line; rfind at position 0 checks that the line starts
    // with the given text.
    ASSERT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_EQ(
        console.lines()[0].rfind("start-up settings not saved, nothing changed: the backup of initFiles/live.json", 0),
        0u)
        << console.lines()[0];
    EXPECT_EQ(root.read("initFiles/live.json"), liveBefore);
    EXPECT_FALSE(exists("initFiles/stage.json"));
    EXPECT_EQ(root.read("initFiles/backup"), "a file where the backup folder should be");
    EXPECT_EQ(app->initSettingItems[0], "live");
    EXPECT_TRUE(app->initRenameConfirmed) << "\"ok\" again retries the same save";

    // Once the backup can be taken, the same confirmation goes through.
    std::filesystem::remove(root.path() / "initFiles/backup");
    // Same flag, same dialog: confirming again now moves live to stage and writes the backup.
    confirmSave();
    EXPECT_TRUE(exists("initFiles/stage.json"));
    EXPECT_FALSE(exists("initFiles/live.json"));
    EXPECT_EQ(root.read("initFiles/backup/livebackup.json"), liveBefore);
    EXPECT_FALSE(app->initRenameConfirmed);
}

TEST_F(InitDialogs, ARenameKeepsAChosenFileTheUserMayNotWrite) {
    // Leaves only read bits on live.json, so an unprivileged user cannot overwrite it.
    std::filesystem::permissions(root.path() / "initFiles/live.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    testsupport::runUnprivileged(
        [&] {
            openSaveDialog();
            rename("stage");
            console.clear();
            confirmSave();
            EXPECT_EQ(root.read("initFiles/live.json"), liveBefore);
            EXPECT_FALSE(std::filesystem::exists(root.path() / "initFiles/stage.json"));
            // Counts the refusal line, which must appear exactly once for one save.
            int refused = 0;
            for (const auto& line : console.lines())
                refused += line ==
                           "refused to save over initFiles/live.json: the user may not write it, so it is kept as it is";
            EXPECT_EQ(refused, 1) << console.text();
            EXPECT_EQ(app->initSettingItems[0], "live");
        },
        {root.path()});
}

TEST_F(InitDialogs, BlanksCannotBeTypedIntoTheNewName) {
    openSaveDialog();
    h->click(inSaveInit({"rename"}));
    // Tab and space are dropped as typed, so the buffer and newInitSettingName hold "mynewname";
    // cancel leaves the rename unconfirmed.
    h->type(inSaveInit({"modal:rename initial setting", "new name ##initSettings"}), "my\tnew name");
    EXPECT_STREQ(panel::newInitNameBuffer, "mynewname");
    EXPECT_EQ(app->newInitSettingName, "mynewname");
    h->click(inSaveInit({"modal:rename initial setting", "cancel"}));
    EXPECT_FALSE(app->initRenameConfirmed);
}

TEST_F(InitDialogs, BothInputsOnOneDeviceOpenTheCollisionPopupInstead) {
    // Equal device ids make the save button open the collision popup and not the save dialog.
    app->input2DeviceId = app->input1DeviceId;
    h->frame();
    h->click(inTab({"save initial settings"}));
    EXPECT_FALSE(h->popupOpen(inTab({"popup:save initial settings"})));
    EXPECT_TRUE(h->popupOpen(inTab({"popup:video input collision"})));
}

TEST_F(InitDialogs, LoadingAFileAppliesItAndRaisesTheInputRequests) {
    root.write("initFiles/other.json", R"({"input1 device id":1,"input2 device id":0,"processing x res":512})");
    app->indexInitFiles();
    h->click(inTab({"load initial settings"}));
    const Path load = inTab({"popup:load initial settings"});
    // Item 1 is other.json, indexed above. Its input ids and processing width replace the running
    // values on the modal's ok, and both input requests are raised.
    h->selectCombo(inTab({"popup:load initial settings", "##select an initial load setting"}), 1, "other", 1);
    EXPECT_EQ(panel::loadInitChoice, 1);
    h->click(inTab({"popup:load initial settings", "load"}));
    h->frame();
    EXPECT_TRUE(text->has("loading other"));
    h->click(inTab({"popup:load initial settings", "modal:confirm load", "ok ##loadInit"}));
    EXPECT_EQ(app->input1DeviceId, 1);
    EXPECT_EQ(app->processingXRes, 512);
    EXPECT_EQ(app->input1ChangeRequest, 1);
    EXPECT_EQ(app->input2ChangeRequest, 1);
    EXPECT_FALSE(h->popupOpen(inTab({"popup:load initial settings", "modal:confirm load"})));
    (void)load;
}

// ---------------------------------------------------------------------------
// Merge and mutation
// ---------------------------------------------------------------------------

struct MergeDialog : SettingsTab {
    void SetUp() override {
        for (const char* d : {"presets/dirA", "presets/dirB", "presets/dirC"})
            std::filesystem::create_directories(root.path() / d);
        // Writes two presets through a separate app before start, so the app that start builds
        // finds them when it indexes the directories. They are directory 0 slot 7 "seven", with
        // fb1Geo1 element 0 at 0.25 and macro 0.5, and directory 1 slot 3 "three", with 0.5 and
        // -0.5.
        GuiApp writer;
        writer.indexPresetDirectories();
        writer.fb1Geo1.values[0] = 0.25f;
        writer.macroData[0] = 0.5f;
        ASSERT_TRUE(writer.savePreset(0, 7, "seven"));
        writer.fb1Geo1.values[0] = 0.5f;
        writer.macroData[0] = -0.5f;
        ASSERT_TRUE(writer.savePreset(1, 3, "three"));
        start();
    }
    // Opens a chooser with its button, then clicks the item by its "#line" id and label.
    void choose(const char* button, const char* popup, int line, const std::string& text) {
        h->click(inTab({button}));
        h->click(inTab({std::string("popup:") + popup, "#" + std::to_string(line), text}));
    }
};

TEST_F(MergeDialog, StartsOnTheFirstSlotsAndTheRenamePlaceholder) {
    h->frame();
    // Before any choice, every pick is an empty slot 0 of directory 0, so each name reads "no
    // preset found"; both mutate sliders start at 0.25.
    EXPECT_TRUE(text->has("{ type_here_to_rename }"));
    EXPECT_TRUE(
        text->has("you are merging no preset foundwith no preset found and saving as no preset found in "
                  "directory dirA and slot 0"));
    EXPECT_FLOAT_EQ(panel::mutateProbability, 0.25f);
    EXPECT_FLOAT_EQ(panel::mutateAmount, 0.25f);
}

TEST_F(MergeDialog, ChoosersSetTheirChoiceAndClose) {
    // Each chooser stores its pick in a panel static and closes its popup.
    choose("choose preset1", "choose preset1 ##merge", 7, "slot 7:-- seven");
    EXPECT_EQ(panel::mergeFirstSlot, 7);
    EXPECT_FALSE(h->popupOpen(inTab({"popup:choose preset1 ##merge"})));
    choose("choose preset2 directory", "choose preset2 directory ##merge", 1, "dirB");
    EXPECT_EQ(panel::mergeSecondDir, 1);
    choose("choose preset2", "choose preset2 ##merge", 3, "slot 3:-- three");
    choose("choose destination directory", "choose destination directory ##merge", 2, "dirC");
    choose("choose destination", "choose destination ##merge", 9, "slot 9:-- no preset found");
    EXPECT_EQ(panel::mergeTargetDir, 2);
    EXPECT_EQ(panel::mergeTargetSlot, 9);
    h->frame();
    EXPECT_TRUE(
        text->has("you are merging sevenwith three and saving as no preset found in directory dirC and "
                  "slot 9"));
}

TEST_F(MergeDialog, MergeEmStoresTheMergedPresetUnderTheConfirmedName) {
    panel::mergeFirstSlot = 7;
    panel::mergeSecondDir = 1;
    panel::mergeSecondSlot = 3;
    panel::mergeTargetDir = 2;
    panel::mergeTargetSlot = 4;
    // The radio button "#1" picks the second preset, here "three", as the source of the macros.
    h->click(inTab({"#1", "three"}));
    EXPECT_EQ(panel::mergeMacroSource, 1);
    // The blank is dropped, leaving "ab"; the name is used only after confirm rename.
    h->type(inTab({"##renameMerge"}), "a b");
    EXPECT_STREQ(panel::mergeRenameBuffer, "ab");
    h->click(inTab({"confirm rename ##merge"}));
    EXPECT_TRUE(app->mergeRenameConfirmed);
    h->frame();
    EXPECT_TRUE(text->has(" and saving as ab in directory dirC and slot 4"));

    h->click(inTab({"merge em ##merge"}));
    // The merge consumes the confirmation, so the next merge falls back to the slot's name.
    EXPECT_FALSE(app->mergeRenameConfirmed);
    ASSERT_TRUE(exists("presets/dirC/slot_4_ab.json"));
    const nlohmann::json merged = readJson("presets/dirC/slot_4_ab.json");
    // Block values are summed: 0.25 from seven plus 0.5 from three gives 0.75. Macros are taken
    // whole from the chosen source, here -0.5.
    EXPECT_EQ(merged["BLOCK_1"]["fb1Geo1"][0].get<double>(), 0.75);
    EXPECT_EQ(merged["MACROS"]["macroData"][0].get<double>(), -0.5) << "macros of the second preset";
    // The slot's entry in the name table is updated, and the summary line reads the name from it
    // afterwards.
    EXPECT_EQ(app->presetNameTable[2][4], "ab");
    h->frame();
    EXPECT_TRUE(text->has(" and saving as ab in directory dirC and slot 4")) << "the slot's new name";

    // Without a fresh confirmation the next merge keeps the slot's name.
    panel::mergeTargetSlot = 5;
    h->frame();
    EXPECT_TRUE(text->has(" and saving as no preset found in directory dirC and slot 5"));
}

TEST_F(MergeDialog, TwoPresetsOfOneNameGiveTwoDistinctRadioButtons) {
    // Both picks are slot 7 of directory 0, so both radio buttons read "seven"; their "#0" and
    // "#1" ids keep them apart.
    panel::mergeFirstSlot = 7;
    panel::mergeSecondSlot = 7;
    h->frame();
    EXPECT_TRUE(text->has("you are merging sevenwith seven"));
    h->click(inTab({"#1", "seven"}));
    EXPECT_EQ(panel::mergeMacroSource, 1);
    h->click(inTab({"#0", "seven"}));
    EXPECT_EQ(panel::mergeMacroSource, 0);
}

// Collects the 16 values of every group, in kGroups order, through each entry's member pointer, so
// two snapshots compare as plain vectors.
std::vector<float> allValues(const GuiApp& app) {
    std::vector<float> out;
    for (const GroupInfo& g : kGroups) out.insert(out.end(), (app.*(g.member)).values, (app.*(g.member)).values + 16);
    return out;
}

TEST_F(MergeDialog, MutateControlsUsesTheTwoSliders) {
    // A fixed seed makes the mutation below repeatable between runs.
    kit::seedRandom(7);
    const std::vector<float> before = allValues(*app);
    h->frame(3);
    EXPECT_EQ(allValues(*app), before) << "the sliders alone mutate nothing";

    // With probability 0 the click changes nothing, and with amount 0 it also changes nothing;
    // only with both above zero do values move.
    panel::mutateProbability = 0.0f;
    panel::mutateAmount = 1.0f;
    h->click(inTab({"mutate controls!"}));
    EXPECT_EQ(allValues(*app), before);

    panel::mutateProbability = 1.0f;
    panel::mutateAmount = 0.0f;
    h->click(inTab({"mutate controls!"}));
    EXPECT_EQ(allValues(*app), before);

    panel::mutateAmount = 0.5f;
    h->click(inTab({"mutate controls!"}));
    EXPECT_NE(allValues(*app), before);
}

}  // namespace
