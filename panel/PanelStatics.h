#pragma once
// Values the panel keeps across frames for the whole run, outside GuiApp:
// combo choices, dialog picks, text buffers and the accordion state. Each is
// owned by one section of the panel and touched by nothing else.
namespace panel {

// Frame
extern int drawSelectionChoice;  // state of the output combo; 2 = "draw BLOCK3"
extern int panelTintBlock;       // block tab (1..3) whose contents were drawn last

// Preset bar
extern int loadDir, loadSlot;
extern int saveDir, saveSlot;
extern char presetRenameBuffer[64];
extern bool presetRenameChecked;

// Accordion of the block tabs' tree nodes (-1: none)
extern int openTreeNode;
extern int treeNodeToClose;

// Settings tab: start-up settings dialogs
extern int saveInitChoice;
extern int loadInitChoice;
extern char newInitNameBuffer[65];  // at most 64 characters

// Settings tab: merge and mutation
extern int mergeFirstDir, mergeFirstSlot;
extern int mergeSecondDir, mergeSecondSlot;
extern int mergeTargetDir, mergeTargetSlot;
extern int mergeMacroSource;        // 0: the first preset's macros, 1: the second's
extern char mergeRenameBuffer[64];  // at most 63 characters
extern float mutateProbability;
extern float mutateAmount;

// Back to the values at start (tests run many panels in one process).
void resetPanelStatics();

}  // namespace panel
