#pragma once
// The shape of a preset document, as data: its block objects, the discrete
// and extra arrays with the field behind every element, and the keys of the
// macro selectors. The writer, the loader and the merge all walk these tables
// (with kGroups for the parameter groups and kMacroSlots for the selectors),
// so a key or an element order is written down exactly once.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/MacroSlots.h"

namespace storage {

// One element of a discrete array: an int field or a switch.
struct DiscreteField {
    int GuiApp::*intField = nullptr;
    bool GuiApp::*boolField = nullptr;
};

inline constexpr int kMaxDiscreteElements = 10;

struct DiscreteArray {
    std::string_view key;
    PresetBlock block;
    int count;
    std::array<DiscreteField, kMaxDiscreteElements> fields;
};

namespace schema_detail {
inline constexpr DiscreteField I(int GuiApp::*f) { return {f, nullptr}; }
inline constexpr DiscreteField B(bool GuiApp::*f) { return {nullptr, f}; }
using G = GuiApp;

// In file order within each block; the mix-and-key arrays hold the overflow
// mode at element 2 and the key mode at element 3.
inline constexpr std::array<DiscreteArray, 20> kDiscreteArrayTable = {{
    {"ch1AdjustDiscrete", PresetBlock::Block1, 10,
     {I(&G::ch1GeoOverflow), B(&G::ch1HMirror), B(&G::ch1VMirror), B(&G::ch1HueInvert), B(&G::ch1SaturationInvert),
      B(&G::ch1BrightInvert), B(&G::ch1HFlip), B(&G::ch1VFlip), B(&G::ch1RGBInvert), B(&G::ch1Solarize)}},
    {"ch2MixAndKeyDiscrete", PresetBlock::Block1, 4,
     {I(&G::ch2KeyOrder), I(&G::ch2MixType), I(&G::ch2MixOverflow), I(&G::ch2KeyMode)}},
    {"ch2AdjustDiscrete", PresetBlock::Block1, 10,
     {I(&G::ch2GeoOverflow), B(&G::ch2HMirror), B(&G::ch2VMirror), B(&G::ch2HueInvert), B(&G::ch2SaturationInvert),
      B(&G::ch2BrightInvert), B(&G::ch2HFlip), B(&G::ch2VFlip), B(&G::ch2RGBInvert), B(&G::ch2Solarize)}},
    {"fb1MixAndKeyDiscrete", PresetBlock::Block1, 4,
     {I(&G::fb1KeyOrder), I(&G::fb1MixType), I(&G::fb1MixOverflow), I(&G::fb1KeyMode)}},
    {"fb1Geo1Discrete", PresetBlock::Block1, 6,
     {I(&G::fb1GeoOverflow), B(&G::fb1HMirror), B(&G::fb1VMirror), B(&G::fb1HFlip), B(&G::fb1VFlip),
      B(&G::fb1RotateMode)}},
    {"fb1Color1Discrete", PresetBlock::Block1, 3,
     {B(&G::fb1HueInvert), B(&G::fb1SaturationInvert), B(&G::fb1BrightInvert)}},
    {"b1GeometricalAnimations", PresetBlock::Block1, 4,
     {B(&G::b1Hypercube), B(&G::b1DancingLine), B(&G::b1Septagram), B(&G::b1LissajousBall)}},
    {"b1_extraWhatever", PresetBlock::Block1, 3, {I(&G::fb1DelayTime), I(&G::ch1Source), I(&G::ch2Source)}},

    {"block2InputAdjustDiscrete", PresetBlock::Block2, 10,
     {I(&G::block2InputGeoOverflow), B(&G::block2InputHMirror), B(&G::block2InputVMirror),
      B(&G::block2InputHueInvert), B(&G::block2InputSaturationInvert), B(&G::block2InputBrightInvert),
      B(&G::block2InputHFlip), B(&G::block2InputVFlip), B(&G::block2InputRGBInvert), B(&G::block2InputSolarize)}},
    {"fb2MixAndKeyDiscrete", PresetBlock::Block2, 4,
     {I(&G::fb2KeyOrder), I(&G::fb2MixType), I(&G::fb2MixOverflow), I(&G::fb2KeyMode)}},
    {"fb2Geo1Discrete", PresetBlock::Block2, 6,
     {I(&G::fb2GeoOverflow), B(&G::fb2HMirror), B(&G::fb2VMirror), B(&G::fb2HFlip), B(&G::fb2VFlip),
      B(&G::fb2RotateMode)}},
    {"fb2Color1Discrete", PresetBlock::Block2, 3,
     {B(&G::fb2HueInvert), B(&G::fb2SaturationInvert), B(&G::fb2BrightInvert)}},
    {"b2GeometricalAnimations", PresetBlock::Block2, 4,
     {B(&G::b2Hypercube), B(&G::b2DancingLine), B(&G::b2Septagram), B(&G::b2LissajousBall)}},
    {"b2_extraWhatever", PresetBlock::Block2, 2, {I(&G::fb2DelayTime), I(&G::block2InputSource)}},

    // The geometry arrays of block 3 carry "Geo1" although their groups do not.
    {"block1Geo1Discrete", PresetBlock::Block3, 6,
     {I(&G::block1GeoOverflow), B(&G::block1HMirror), B(&G::block1VMirror), B(&G::block1HFlip),
      B(&G::block1VFlip), B(&G::block1RotateMode)}},
    {"block1ColorizeDiscrete", PresetBlock::Block3, 2, {B(&G::block1ColorizeSwitch), B(&G::block1ColorizeHSB_RGB)}},
    {"block2Geo1Discrete", PresetBlock::Block3, 6,
     {I(&G::block2GeoOverflow), B(&G::block2HMirror), B(&G::block2VMirror), B(&G::block2HFlip),
      B(&G::block2VFlip), B(&G::block2RotateMode)}},
    {"block2ColorizeDiscrete", PresetBlock::Block3, 2, {B(&G::block2ColorizeSwitch), B(&G::block2ColorizeHSB_RGB)}},
    {"matrixMixDiscrete", PresetBlock::Block3, 2, {I(&G::matrixMixType), I(&G::matrixMixOverflow)}},
    {"finalMixAndKeyDiscrete", PresetBlock::Block3, 4,
     {I(&G::finalKeyOrder), I(&G::finalMixType), I(&G::finalMixOverflow), I(&G::finalKeyMode)}},
}};
}  // namespace schema_detail

inline constexpr const std::array<DiscreteArray, 20>& kDiscreteArrays = schema_detail::kDiscreteArrayTable;

inline constexpr std::array<PresetBlock, 3> kPresetBlocks = {PresetBlock::Block1, PresetBlock::Block2,
                                                             PresetBlock::Block3};

// "MACRO" + m.
const std::string& macroObjectKey(int m);
// "selectMacro" + m + the slot's key suffix.
const std::string& macroSelectorKey(int m, int slot);

// Preset file and document keys.
inline constexpr std::string_view kMacrosKey = "MACROS";
inline constexpr std::string_view kMacroDataKey = "macroData";
inline constexpr std::string_view kNameKey = "NAME";
inline constexpr std::string_view kSlotKey = "slot";

inline constexpr int kPresetDirectoryCount = 3;
inline constexpr int kPresetSlotCount = 128;

// The longest file name the system can hold, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Names become part of file names: a preset's "slot_" + slot + "_" + name +
// ".json", a start-up settings file's name + ".json" and its backup's name +
// "backup.json". A name that holds a slash, a backslash or a NUL character,
// or whose file name would be longer than the system allows, can never be a
// file of its own. These say why (to finish a console line such as "refused
// to save ...: "), or are empty when the name can be used.
std::string presetNameProblem(std::string_view name, int slotIndex);
std::string settingsNameProblem(std::string_view name);
// The name as it can be shown on one console line: NUL shown as \0, and a
// long name cut to its start and its length in bytes.
std::string printableName(std::string_view name);

}  // namespace storage
