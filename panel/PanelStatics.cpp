/*
 * Defines the panel's run-long values with their start values, and resetPanelStatics writes those
 * same values back. A start value changed in one place must also be changed in the other.
 */
#include "panel/PanelStatics.h"

#include <cstddef>

namespace panel {

int drawSelectionChoice = 2;
int panelTintBlock = 1;

int loadDir = 0, loadSlot = 0;
int saveDir = 1, saveSlot = 0;
char presetRenameBuffer[64] = {};
bool presetRenameChecked = true;

int openTreeNode = -1;
int treeNodeToClose = -1;

int saveInitChoice = 0;
int loadInitChoice = 0;
char newInitNameBuffer[65] = {};

namespace {
constexpr char kMergeRenameStart[] = "type_here_to_rename";
}
int mergeFirstDir = 0, mergeFirstSlot = 0;
int mergeSecondDir = 0, mergeSecondSlot = 0;
int mergeTargetDir = 0, mergeTargetSlot = 0;
int mergeMacroSource = 0;
char mergeRenameBuffer[64] = "type_here_to_rename";
float mutateProbability = 0.25f;
float mutateAmount = 0.25f;

// Restores the start values, so each test's panel begins from the same state.
void resetPanelStatics() {
    drawSelectionChoice = 2;
    panelTintBlock = 1;
    loadDir = loadSlot = 0;
    saveDir = 1;
    saveSlot = 0;
    for (char& c : presetRenameBuffer) c = '\0';
    presetRenameChecked = true;
    openTreeNode = -1;
    treeNodeToClose = -1;
    saveInitChoice = loadInitChoice = 0;
    for (char& c : newInitNameBuffer) c = '\0';
    mergeFirstDir = mergeFirstSlot = mergeSecondDir = mergeSecondSlot = mergeTargetDir = mergeTargetSlot = 0;
    mergeMacroSource = 0;
    for (char& c : mergeRenameBuffer) c = '\0';
    // Copies every character except the terminator, which sizeof counts; the zeroing just above
    // supplies it.
    for (std::size_t i = 0; i + 1 < sizeof kMergeRenameStart; ++i) mergeRenameBuffer[i] = kMergeRenameStart[i];
    mutateProbability = mutateAmount = 0.25f;
}

}  // namespace panel
