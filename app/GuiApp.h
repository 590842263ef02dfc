#pragma once
// GuiApp: the control window's application and the one record of the whole
// control state. The panel, MIDI and file code write it; the engine (ofApp)
// only reads it, and hears from it only through one-frame request flags.
//
// The data is plain and public. Behaviour lives in the folder that owns it:
// app/ (defaults, resets, mutation, set-up), midi/, storage/, panel/, and the
// capture device listing in engine/capture/.
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ParameterGroup.h"
#include "kit/core/app.h"
#include "kit/gui/ofxImGui.h"
#include "kit/midi/ofxMidi.h"

// The sixteen knob values in -1..1 from the MIDI controller (process-wide).
extern float midiCC[16];

class GuiApp : public ofBaseApp, public ofxMidiListener {
public:
    GuiApp();
    ~GuiApp() override;

    // ---- lifecycle hooks -------------------------------------------------
    void setup() override;   // app/GuiApp.cpp
    void update() override;  // midi/
    void draw() override;    // panel/
    void exit() override;    // midi/
    void newMidiMessage(ofxMidiMessage& message) override;  // midi/ (MIDI input thread)

    // ---- resets and mutation (app/Resets.cpp) ----------------------------
    void resetAllParameterGroups();
    void resetBlock1Inputs();
    void resetFb1Groups();
    void resetBlock2Input();
    void resetFb2Groups();
    void resetBlock3();
    void resetAll();
    void mutateParameters(float probability, float amount);
    void mutateValue(float probability, float amount, float& value);

    // ---- MIDI and macros (midi/) -----------------------------------------
    void fillParameterLabels();
    void indexMidiDevices();
    void openMidiPort(std::string deviceName);
    void processMidiMessages();
    void keepOverflowValue(const ofxMidiMessage& message);  // under midiMessagesMutex
    void applyMidiLatch(bool latch[16], float values[16], bool active);
    void applyMacro(int m);
    void clearMacroAssignments();
    void drawMacroSelectPopup(int k);
    // Closes the port and stops deliveries to this object; safe to repeat.
    void shutdownMidiInput();
    // Label of element k (0..15) of group g (0..44), or of a delay time
    // (1 = feedback 1, 2 = feedback 2); an empty text outside those ranges.
    const std::string& parameterLabel(int g, int k) const;
    const std::string& delayTimeLabel(int feedback) const;
    // The macro section's per-frame work, for the panel to call while the
    // "midi macro" section is open, right after its three checkboxes: the
    // reset requests, then the take-over of the macro values (with
    // macrosOn), then the sixteen binders in order.
    void applyMacroResetRequests();
    void updateMacros();
    // The settings tab's MIDI buttons. "Change Midi input": opens the entry at
    // selectedMidiDeviceIndex (an index outside the list is reported and
    // changes nothing). "reset midi devices": empties the list and re-indexes.
    void changeMidiInput();
    void resetMidiDevices();

    // ---- capture devices (engine/capture/) -------------------------------
    void indexVideoDevices();

    // ---- preset and start-up settings files (storage/) --------------------
    // Writers return false when nothing was written (refused name, address
    // out of range, failed write); the file on disk is then as it was.
    nlohmann::json loadJsonFile(const std::string& path) const;
    void indexPresetDirectories();
    void indexPresetNames(const std::string& directoryName);
    void indexPresetNames(int directoryIndex);  // by presetDirectoryNames; out of range: refused
    void reindexAllPresetNames();
    // indexPresetNames on directory d, then its names copied into row d of presetNameTable.
    bool refreshPresetNameRow(int directoryIndex);
    // "presets/<dir>/slot_<s>_<name>.json" from the name tables; empty when out of range.
    std::string presetFilePath(int directoryIndex, int slotIndex) const;
    bool savePreset(int directoryIndex, int slotIndex, std::string presetName);
    // Saving over the current preset: writes the new file first and only then
    // removes the slot's old file (when it is another path).
    bool saveOverCurrentPreset(int directoryIndex, int slotIndex, std::string presetName);
    bool loadPresetSlot(int directoryIndex, int slotIndex);
    nlohmann::json loadPresetJson(int directoryIndex, int slotIndex) const;
    void indexInitFiles();
    bool saveInitSettings(std::string settingName, bool loadOnDefault);
    bool loadInitSettings(std::string settingName);
    void loadDefaultInitSettings();
    // "initFiles/backup/" + name + "backup.json".
    static std::string initSettingsBackupPath(const std::string& name);
    // The save dialog's confirmation: backup of the chosen file, the save,
    // with a confirmed rename the chosen file removed once the new one is
    // written, then the list indexed again and defaultInitName set to the
    // file the next launch applies (empty when none is marked).
    bool saveInitSettingsFromDialog(const std::string& oldName, const std::string& targetName, bool loadOnDefault,
                                    bool renameConfirmed);

    // ---- preset merge (storage/) -----------------------------------------
    void mergePresets(int firstDirectory, int firstSlot, int secondDirectory, int secondSlot, int targetDirectory,
                      int targetSlot, std::string presetName, int macroSource);
    // The merge dialog's choosers, drawn inside a popup the caller has begun:
    // one selectable line per entry (per slot "slot " + i + ":-- " + name);
    // the result is the line clicked in this frame, else `current`.
    int chooseFromList(int count, const std::string* entries, int current);
    int choosePresetSlot(int count, int directoryIndex, const std::array<std::array<std::string, 128>, 3>& names,
                         int current);

    // ---- group table access ----------------------------------------------
    // Group g in group order (0..44); see app/GroupTable.h.
    ParameterGroup& group(int g);
    const ParameterGroup& group(int g) const;

    // =====================================================================
    // Capture, processing and window settings
    // =====================================================================
    int input1ResSelect = 0;
    int input1ChangeRequest = 1;
    int input1DeviceId = 0;
    int input1CustomXRes = 640;
    int input1CustomYRes = 480;
    int input2ResSelect = 0;
    int input2ChangeRequest = 1;
    int input2DeviceId = 0;
    int input2CustomXRes = 640;
    int input2CustomYRes = 480;
    int videoDeviceCount = 0;
    std::array<std::string, 20> videoDeviceNameList;
    std::vector<std::string> videoDeviceNames;
    int processingXRes = 1280;
    int processingYRes = 720;
    bool processingSizeChangeRequest = true;
    int guiScale = 3;
    int guiXPosition = 0;
    int guiYPosition = 40;
    int guiWidth = 640;
    int guiHeight = 480;
    bool guiWindowReshapeRequest = true;
    int appXPosition = 0;
    int appYPosition = 40;
    int appWidth = 640;
    int appHeight = 480;
    bool appWindowReshapeRequest = true;
    int settingsItemWidth = 80;
    bool firstFrame = true;
    bool fullScreenToggleRequest = false;

    ofxImGui::Gui panelGui;

    // =====================================================================
    // Parameter state, in declaration order
    // =====================================================================
    int ch1Source = 0;
    ParameterGroup ch1Adjust;
    int ch1GeoOverflow = 0;
    bool ch1HMirror = false, ch1VMirror = false, ch1HueInvert = false, ch1SaturationInvert = false,
         ch1BrightInvert = false, ch1HFlip = false, ch1VFlip = false, ch1RGBInvert = false, ch1Solarize = false;
    ParameterGroup ch1AdjustLfo;

    int ch2Source = 1;
    ParameterGroup ch2MixAndKey;
    int ch2KeyOrder = 0, ch2MixType = 0, ch2MixOverflow = 0, ch2KeyMode = 0;
    ParameterGroup ch2MixAndKeyLfo;
    ParameterGroup ch2Adjust;
    int ch2GeoOverflow = 0;
    bool ch2HMirror = false, ch2VMirror = false, ch2HueInvert = false, ch2SaturationInvert = false,
         ch2BrightInvert = false, ch2HFlip = false, ch2VFlip = false, ch2RGBInvert = false, ch2Solarize = false;
    ParameterGroup ch2AdjustLfo;

    bool clearFb1DelayRequest = false;
    ParameterGroup fb1MixAndKey;
    int fb1KeyOrder = 0, fb1MixType = 0, fb1MixOverflow = 0, fb1KeyMode = 0;
    int fb1DelayTime = 1;
    ParameterGroup fb1Geo1;
    int fb1GeoOverflow = 0;
    bool fb1HMirror = false, fb1VMirror = false, fb1HFlip = false, fb1VFlip = false, fb1RotateMode = false;
    ParameterGroup fb1Color1;
    bool fb1HueInvert = false, fb1SaturationInvert = false, fb1BrightInvert = false;
    ParameterGroup fb1Filters;
    ParameterGroup fb1MixAndKeyLfo;
    ParameterGroup fb1Geo1Lfo1;
    ParameterGroup fb1Geo1Lfo2;
    ParameterGroup fb1Color1Lfo1;

    bool b1Hypercube = false;
    float hypercubeSize = 1.0f;
    float hypercubeThetaRate = 0.01f;
    float hypercubePhiRate = 0.01f;
    bool b1DancingLine = false, b1Septagram = false, b1LissajousBall = false;
    int drawSelection = 3;

    int block2InputSource = 2;
    ParameterGroup block2InputAdjust;
    int block2InputGeoOverflow = 0;
    bool block2InputHMirror = false, block2InputVMirror = false, block2InputHueInvert = false,
         block2InputSaturationInvert = false, block2InputBrightInvert = false, block2InputHFlip = false,
         block2InputVFlip = false, block2InputRGBInvert = false, block2InputSolarize = false;
    ParameterGroup block2InputAdjustLfo;

    bool clearFb2DelayRequest = false;
    ParameterGroup fb2MixAndKey;
    int fb2KeyOrder = 0, fb2MixType = 0, fb2MixOverflow = 0, fb2KeyMode = 0;
    int fb2DelayTime = 1;
    ParameterGroup fb2Geo1;
    int fb2GeoOverflow = 0;
    bool fb2HMirror = false, fb2VMirror = false, fb2HFlip = false, fb2VFlip = false, fb2RotateMode = false;
    ParameterGroup fb2Color1;
    bool fb2HueInvert = false, fb2SaturationInvert = false, fb2BrightInvert = false;
    ParameterGroup fb2Filters;
    ParameterGroup fb2MixAndKeyLfo;
    ParameterGroup fb2Geo1Lfo1;
    ParameterGroup fb2Geo1Lfo2;
    ParameterGroup fb2Color1Lfo1;
    bool b2Hypercube = false, b2DancingLine = false, b2Septagram = false, b2LissajousBall = false;

    ParameterGroup block1Geo;
    int block1GeoOverflow = 0;
    bool block1HMirror = false, block1VMirror = false, block1HFlip = false, block1VFlip = false,
         block1RotateMode = false;
    ParameterGroup block1Colorize;
    bool block1ColorizeSwitch = false, block1ColorizeHSB_RGB = false;
    ParameterGroup block1Filters;
    ParameterGroup block1Geo1Lfo1;
    ParameterGroup block1Geo1Lfo2;
    ParameterGroup block1ColorizeLfo1;
    ParameterGroup block1ColorizeLfo2;
    ParameterGroup block1ColorizeLfo3;

    ParameterGroup block2Geo;
    int block2GeoOverflow = 0;
    bool block2HMirror = false, block2VMirror = false, block2HFlip = false, block2VFlip = false,
         block2RotateMode = false;
    ParameterGroup block2Colorize;
    bool block2ColorizeSwitch = false, block2ColorizeHSB_RGB = false;
    ParameterGroup block2Filters;
    ParameterGroup block2Geo1Lfo1;
    ParameterGroup block2Geo1Lfo2;
    ParameterGroup block2ColorizeLfo1;
    ParameterGroup block2ColorizeLfo2;
    ParameterGroup block2ColorizeLfo3;

    ParameterGroup matrixMix;
    int matrixMixType = 0, matrixMixOverflow = 0;
    ParameterGroup finalMixAndKey;
    int finalKeyOrder = 0, finalMixType = 0, finalMixOverflow = 0, finalKeyMode = 0;
    ParameterGroup matrixMixLfo1;
    ParameterGroup matrixMixLfo2;
    ParameterGroup finalMixAndKeyLfo;

    // =====================================================================
    // MIDI control and macros
    // =====================================================================
    // The lock comes before the MIDI input object, so it outlives the input
    // thread's last delivery when the object is destroyed.
    std::mutex midiMessagesMutex;
    std::vector<ofxMidiMessage> midiMessages;
    std::size_t maxMessages = 10;
    // Beside the list, under the same lock: how many of its newest records no
    // frame has read yet, and for each knob the newest value (0..127) of a
    // control change pushed out of the list unread, so a burst of more
    // messages than the list holds never loses a knob's last position.
    std::size_t midiUnreadMessages = 0;
    std::array<std::optional<int>, 16> midiOverflowValues;
    ofxMidiIn midiIn{"ofxMidiIn Client"};

    float latchThreshold = 0.05f;
    bool midiLatchEnabled = true;
    int selectedMidiDeviceIndex = 0;
    int midiDeviceCount = 0;
    std::vector<std::string> midiDeviceNameString;
    std::string selectedMidiDeviceName = "default midi device name";

    bool macrosOn = false;
    bool macroReset = false;
    bool macroResetAssignments = false;
    float macroData[16] = {};
    bool macroLatch[16] = {};
    std::string macroLabels[16];
    float fb1DelayTimeMacroValue = 0.0f;
    float fb2DelayTimeMacroValue = 0.0f;
    int selectMacro[16][47] = {};
    static constexpr int macroGroupCounts[45] = {15, 6,  15, 16, 6,  16, 6,  10, 11, 9,  6,  8,  10, 6,  15,
                                                 16, 6,  10, 11, 9,  6,  8,  10, 6,  10, 15, 5,  8,  10, 12,
                                                 12, 6,  10, 15, 5,  8,  10, 12, 12, 6,  9,  6,  12, 6,  6};
    // 16 labels per group in group order (45 x 16), then "fb1 delay time" and
    // "fb2 delay time".
    std::vector<std::string> parameterLabels;

    // =====================================================================
    // Start-up settings files
    // =====================================================================
    nlohmann::json initSettings;
    std::array<std::string, 8> initSettingNames;
    std::array<std::string, 8> initSettingItems;
    std::string newInitSettingName;
    bool initRenameConfirmed = false;
    bool setAsDefault = false;
    std::string defaultInitName;

    // =====================================================================
    // Presets
    // =====================================================================
    std::string presetSaveName = "defaultName00";
    std::string currentPresetName = "defaultCurrentPresetName";
    std::string saveDirectoryName = "defaultnewDirectorySaveName";
    std::string loadDirectoryName = "defaultNewDirectoryLoadName";
    std::array<std::string, 3> presetDirectoryNames;
    std::array<std::string, 128> presetNamesByFileOrder;
    std::array<std::string, 128> presetNamesBySlot;
    std::array<std::array<std::string, 128>, 3> presetNameTable;
    int currentPresetDirectoryIndex = 0;
    int currentPresetIndex = 0;
    std::array<std::pair<int, int>, 8> presetQueue{};

    // =====================================================================
    // Preset merge
    // =====================================================================
    bool mergeRenameConfirmed = false;
};
