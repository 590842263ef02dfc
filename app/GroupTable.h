/*
 * Each row ties a group's position to its preset key, its preset block, how many of its sixteen
 * values are in use and a pointer to the GuiApp member that holds it. GuiApp::group reads a row by
 * position and follows that pointer, and groupIndexByKey finds a row by key. The rows are
 * contiguous by block: 0..13 are BLOCK_1, 14..23 BLOCK_2 and 24..44 BLOCK_3. The index ranges
 * hard-coded in Resets.cpp rely on this order.
 */
#pragma once
// The 45 parameter groups in group order: the one table that the resets,
// mutation, presets, merge, macros, labels, panel and engine all read.
#include <array>
#include <string_view>

#include "app/GuiApp.h"

enum class PresetBlock { Block1, Block2, Block3 };

// One row of the table; it is built at compile time and never changes.
struct GroupInfo {
    // Must equal the row's position. GuiApp::group indexes kGroups by position, while
    // groupIndexByKey returns this field, so the two lookups agree only if they match.
    int index;
    // groupIndexByKey compares keys exactly and returns the first match, so each key must appear
    // only once.
    std::string_view key;    // member name and preset key
    PresetBlock block;       // "BLOCK_1", "BLOCK_2" or "BLOCK_3"
    // Ranges from 5 to 16 and matches GuiApp::macroGroupCounts entry by entry, so the two lists
    // must change together. The elements from `used` up to 15 still exist in values[16]: matrixMix
    // has 9, so values[9..15] carry no parameter.
    int used;                // leading elements that carry a parameter
    // GuiApp::group dereferences this with this->*, so it must name a ParameterGroup member of
    // GuiApp.
    ParameterGroup GuiApp::*member;
};

// Also sizes GuiApp::parameterLabels (45 x 16 + 2 = 722 entries) and the full range cleared by
// resetAllParameterGroups.
inline constexpr int kGroupCount = 45;

inline constexpr std::array<GroupInfo, kGroupCount> kGroups = {{
    {0, "ch1Adjust", PresetBlock::Block1, 15, &GuiApp::ch1Adjust},
    {1, "ch2MixAndKey", PresetBlock::Block1, 6, &GuiApp::ch2MixAndKey},
    {2, "ch2Adjust", PresetBlock::Block1, 15, &GuiApp::ch2Adjust},
    {3, "ch1AdjustLfo", PresetBlock::Block1, 16, &GuiApp::ch1AdjustLfo},
    {4, "ch2MixAndKeyLfo", PresetBlock::Block1, 6, &GuiApp::ch2MixAndKeyLfo},
    {5, "ch2AdjustLfo", PresetBlock::Block1, 16, &GuiApp::ch2AdjustLfo},
    {6, "fb1MixAndKey", PresetBlock::Block1, 6, &GuiApp::fb1MixAndKey},
    {7, "fb1Geo1", PresetBlock::Block1, 10, &GuiApp::fb1Geo1},
    {8, "fb1Color1", PresetBlock::Block1, 11, &GuiApp::fb1Color1},
    {9, "fb1Filters", PresetBlock::Block1, 9, &GuiApp::fb1Filters},
    {10, "fb1MixAndKeyLfo", PresetBlock::Block1, 6, &GuiApp::fb1MixAndKeyLfo},
    {11, "fb1Geo1Lfo1", PresetBlock::Block1, 8, &GuiApp::fb1Geo1Lfo1},
    {12, "fb1Geo1Lfo2", PresetBlock::Block1, 10, &GuiApp::fb1Geo1Lfo2},
    {13, "fb1Color1Lfo1", PresetBlock::Block1, 6, &GuiApp::fb1Color1Lfo1},
    {14, "block2InputAdjust", PresetBlock::Block2, 15, &GuiApp::block2InputAdjust},
    {15, "block2InputAdjustLfo", PresetBlock::Block2, 16, &GuiApp::block2InputAdjustLfo},
    {16, "fb2MixAndKey", PresetBlock::Block2, 6, &GuiApp::fb2MixAndKey},
    {17, "fb2Geo1", PresetBlock::Block2, 10, &GuiApp::fb2Geo1},
    {18, "fb2Color1", PresetBlock::Block2, 11, &GuiApp::fb2Color1},
    {19, "fb2Filters", PresetBlock::Block2, 9, &GuiApp::fb2Filters},
    {20, "fb2MixAndKeyLfo", PresetBlock::Block2, 6, &GuiApp::fb2MixAndKeyLfo},
    {21, "fb2Geo1Lfo1", PresetBlock::Block2, 8, &GuiApp::fb2Geo1Lfo1},
    {22, "fb2Geo1Lfo2", PresetBlock::Block2, 10, &GuiApp::fb2Geo1Lfo2},
    {23, "fb2Color1Lfo1", PresetBlock::Block2, 6, &GuiApp::fb2Color1Lfo1},
    {24, "block1Geo", PresetBlock::Block3, 10, &GuiApp::block1Geo},
    {25, "block1Colorize", PresetBlock::Block3, 15, &GuiApp::block1Colorize},
    {26, "block1Filters", PresetBlock::Block3, 5, &GuiApp::block1Filters},
    {27, "block1Geo1Lfo1", PresetBlock::Block3, 8, &GuiApp::block1Geo1Lfo1},
    {28, "block1Geo1Lfo2", PresetBlock::Block3, 10, &GuiApp::block1Geo1Lfo2},
    {29, "block1ColorizeLfo1", PresetBlock::Block3, 12, &GuiApp::block1ColorizeLfo1},
    {30, "block1ColorizeLfo2", PresetBlock::Block3, 12, &GuiApp::block1ColorizeLfo2},
    {31, "block1ColorizeLfo3", PresetBlock::Block3, 6, &GuiApp::block1ColorizeLfo3},
    {32, "block2Geo", PresetBlock::Block3, 10, &GuiApp::block2Geo},
    {33, "block2Colorize", PresetBlock::Block3, 15, &GuiApp::block2Colorize},
    {34, "block2Filters", PresetBlock::Block3, 5, &GuiApp::block2Filters},
    {35, "block2Geo1Lfo1", PresetBlock::Block3, 8, &GuiApp::block2Geo1Lfo1},
    {36, "block2Geo1Lfo2", PresetBlock::Block3, 10, &GuiApp::block2Geo1Lfo2},
    {37, "block2ColorizeLfo1", PresetBlock::Block3, 12, &GuiApp::block2ColorizeLfo1},
    {38, "block2ColorizeLfo2", PresetBlock::Block3, 12, &GuiApp::block2ColorizeLfo2},
    {39, "block2ColorizeLfo3", PresetBlock::Block3, 6, &GuiApp::block2ColorizeLfo3},
    {40, "matrixMix", PresetBlock::Block3, 9, &GuiApp::matrixMix},
    {41, "finalMixAndKey", PresetBlock::Block3, 6, &GuiApp::finalMixAndKey},
    {42, "matrixMixLfo1", PresetBlock::Block3, 12, &GuiApp::matrixMixLfo1},
    {43, "matrixMixLfo2", PresetBlock::Block3, 6, &GuiApp::matrixMixLfo2},
    {44, "finalMixAndKeyLfo", PresetBlock::Block3, 6, &GuiApp::finalMixAndKeyLfo},
}};

// Any value other than Block1 or Block2 yields "BLOCK_3".
inline constexpr std::string_view presetBlockKey(PresetBlock b) {
    return b == PresetBlock::Block1 ? "BLOCK_1" : b == PresetBlock::Block2 ? "BLOCK_2" : "BLOCK_3";
}

// Group index by key, or -1.
int groupIndexByKey(std::string_view key);
