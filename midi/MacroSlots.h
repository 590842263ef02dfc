/*
 * Maps each of the 47 selector slots a macro owns onto one of the 45 parameter groups or one of
 * the two feedback delay times. kMacroSlots is indexed by slot number, and macroSelectorSlot goes
 * the other way, from group to slot. The checks in macro_slots_detail run only inside the
 * static_assert, so a table edit that drifts from kGroups stops the build instead of sending a
 * macro to the wrong target at run time.
 */
#pragma once
// The 47 target selectors of every macro, as data: which group (or which
// delay time) a selector slot addresses, the preset block it is stored in and
// the key suffix of its preset key ("selectMacro" + m + suffix). The preset
// writer, loader and merge read this table; nothing re-lists the slots.
#include <array>
#include <string_view>

#include "app/GroupTable.h"

// Number of macros; each owns one row of kMacroSlotCount selectors, read by slot number.
inline constexpr int kMacroCount = 16;
// Forty-five group slots plus the two delay-time slots; tableConsistent rejects a table whose
// entries do not fill every index with its own slot.
inline constexpr int kMacroSlotCount = 47;
// The slot right after group 13, the last group stored in Block1; tableConsistent checks that
// kMacroSlots[14] is the Fb1DelayTime entry.
inline constexpr int kFb1DelaySlot = 14;
// The slot after group 23, the last Block2 group; tableConsistent checks that kMacroSlots[25] is
// the Fb2DelayTime entry.
inline constexpr int kFb2DelaySlot = 25;

// Group slots write into an element of a group; the two delay kinds carry group -1 and address a
// feedback delay time instead.
enum class MacroSlotKind { Group, Fb1DelayTime, Fb2DelayTime };

struct MacroSlot {
    int slot;
    int group;  // index into kGroups, -1 for a delay-time slot
    MacroSlotKind kind;
    // Must equal the block of kGroups[group]; only the delay entries, which have no group, skip
    // that check.
    PresetBlock block;
    // Views a string literal, so it lives for the whole program; for a group slot it must equal
    // the group's key with the first character upper-cased.
    std::string_view keySuffix;
};

// Entry i has slot i, and group numbers rise by one except at the two delay entries, after which
// the group lags the slot: slot 15 holds group 14 and slot 26 holds group 24.
inline constexpr std::array<MacroSlot, kMacroSlotCount> kMacroSlots = {{
    {0, 0, MacroSlotKind::Group, PresetBlock::Block1, "Ch1Adjust"},
    {1, 1, MacroSlotKind::Group, PresetBlock::Block1, "Ch2MixAndKey"},
    {2, 2, MacroSlotKind::Group, PresetBlock::Block1, "Ch2Adjust"},
    {3, 3, MacroSlotKind::Group, PresetBlock::Block1, "Ch1AdjustLfo"},
    {4, 4, MacroSlotKind::Group, PresetBlock::Block1, "Ch2MixAndKeyLfo"},
    {5, 5, MacroSlotKind::Group, PresetBlock::Block1, "Ch2AdjustLfo"},
    {6, 6, MacroSlotKind::Group, PresetBlock::Block1, "Fb1MixAndKey"},
    {7, 7, MacroSlotKind::Group, PresetBlock::Block1, "Fb1Geo1"},
    {8, 8, MacroSlotKind::Group, PresetBlock::Block1, "Fb1Color1"},
    {9, 9, MacroSlotKind::Group, PresetBlock::Block1, "Fb1Filters"},
    {10, 10, MacroSlotKind::Group, PresetBlock::Block1, "Fb1MixAndKeyLfo"},
    {11, 11, MacroSlotKind::Group, PresetBlock::Block1, "Fb1Geo1Lfo1"},
    {12, 12, MacroSlotKind::Group, PresetBlock::Block1, "Fb1Geo1Lfo2"},
    {13, 13, MacroSlotKind::Group, PresetBlock::Block1, "Fb1Color1Lfo1"},
    {14, -1, MacroSlotKind::Fb1DelayTime, PresetBlock::Block1, "Fb1DelayTime"},
    {15, 14, MacroSlotKind::Group, PresetBlock::Block2, "Block2InputAdjust"},
    {16, 15, MacroSlotKind::Group, PresetBlock::Block2, "Block2InputAdjustLfo"},
    {17, 16, MacroSlotKind::Group, PresetBlock::Block2, "Fb2MixAndKey"},
    {18, 17, MacroSlotKind::Group, PresetBlock::Block2, "Fb2Geo1"},
    {19, 18, MacroSlotKind::Group, PresetBlock::Block2, "Fb2Color1"},
    {20, 19, MacroSlotKind::Group, PresetBlock::Block2, "Fb2Filters"},
    {21, 20, MacroSlotKind::Group, PresetBlock::Block2, "Fb2MixAndKeyLfo"},
    {22, 21, MacroSlotKind::Group, PresetBlock::Block2, "Fb2Geo1Lfo1"},
    {23, 22, MacroSlotKind::Group, PresetBlock::Block2, "Fb2Geo1Lfo2"},
    {24, 23, MacroSlotKind::Group, PresetBlock::Block2, "Fb2Color1Lfo1"},
    {25, -1, MacroSlotKind::Fb2DelayTime, PresetBlock::Block2, "Fb2DelayTime"},
    {26, 24, MacroSlotKind::Group, PresetBlock::Block3, "Block1Geo"},
    {27, 25, MacroSlotKind::Group, PresetBlock::Block3, "Block1Colorize"},
    {28, 26, MacroSlotKind::Group, PresetBlock::Block3, "Block1Filters"},
    {29, 27, MacroSlotKind::Group, PresetBlock::Block3, "Block1Geo1Lfo1"},
    {30, 28, MacroSlotKind::Group, PresetBlock::Block3, "Block1Geo1Lfo2"},
    {31, 29, MacroSlotKind::Group, PresetBlock::Block3, "Block1ColorizeLfo1"},
    {32, 30, MacroSlotKind::Group, PresetBlock::Block3, "Block1ColorizeLfo2"},
    {33, 31, MacroSlotKind::Group, PresetBlock::Block3, "Block1ColorizeLfo3"},
    {34, 32, MacroSlotKind::Group, PresetBlock::Block3, "Block2Geo"},
    {35, 33, MacroSlotKind::Group, PresetBlock::Block3, "Block2Colorize"},
    {36, 34, MacroSlotKind::Group, PresetBlock::Block3, "Block2Filters"},
    {37, 35, MacroSlotKind::Group, PresetBlock::Block3, "Block2Geo1Lfo1"},
    {38, 36, MacroSlotKind::Group, PresetBlock::Block3, "Block2Geo1Lfo2"},
    {39, 37, MacroSlotKind::Group, PresetBlock::Block3, "Block2ColorizeLfo1"},
    {40, 38, MacroSlotKind::Group, PresetBlock::Block3, "Block2ColorizeLfo2"},
    {41, 39, MacroSlotKind::Group, PresetBlock::Block3, "Block2ColorizeLfo3"},
    {42, 40, MacroSlotKind::Group, PresetBlock::Block3, "MatrixMix"},
    {43, 41, MacroSlotKind::Group, PresetBlock::Block3, "FinalMixAndKey"},
    {44, 42, MacroSlotKind::Group, PresetBlock::Block3, "MatrixMixLfo1"},
    {45, 43, MacroSlotKind::Group, PresetBlock::Block3, "MatrixMixLfo2"},
    {46, 44, MacroSlotKind::Group, PresetBlock::Block3, "FinalMixAndKeyLfo"},
}};

// Selector slot of group g (0..44): the delay-time slots sit after the
// feedback 1 and feedback 2 groups.
inline constexpr int macroSelectorSlot(int g) { return g < 14 ? g : g < 24 ? g + 1 : g + 2; }

// The table must agree with the group table: same block, suffix = the group's
// key with its first letter in upper case.
namespace macro_slots_detail {
// Upper-cases ASCII a to z only, written out so that it can run in a constant expression.
inline constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// An entry agrees with its group when the kind is Group, the blocks match,
// macroSelectorSlot(group) gives the entry's own slot, and the suffix is the key with its first
// character upper-cased, so a key ch1Adjust matches Ch1Adjust.
inline constexpr bool slotMatchesGroup(const MacroSlot& s) {
    // A negative group is accepted only for the two delay kinds; a Group entry with group -1
    // fails.
    if (s.group < 0) return s.kind != MacroSlotKind::Group;
    const GroupInfo& g = kGroups[static_cast<std::size_t>(s.group)];
    if (s.kind != MacroSlotKind::Group || g.block != s.block || g.key.size() != s.keySuffix.size()) return false;
    if (macroSelectorSlot(s.group) != s.slot || upper(g.key[0]) != s.keySuffix[0]) return false;
    return g.key.substr(1) == s.keySuffix.substr(1);
}
// Walks every entry in order, then checks the two named delay slots; any mismatch makes the
// static_assert below fail.
inline constexpr bool tableConsistent() {
    for (int i = 0; i < kMacroSlotCount; ++i)
        if (kMacroSlots[static_cast<std::size_t>(i)].slot != i ||
            !slotMatchesGroup(kMacroSlots[static_cast<std::size_t>(i)]))
            return false;
    return kMacroSlots[kFb1DelaySlot].kind == MacroSlotKind::Fb1DelayTime &&
           kMacroSlots[kFb2DelaySlot].kind == MacroSlotKind::Fb2DelayTime;
}
}  // namespace macro_slots_detail
static_assert(macro_slots_detail::tableConsistent(), "macro slot table disagrees with the group table");
