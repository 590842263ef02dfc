#include "panel/PanelStatics.h"

namespace panel {

int drawSelectionChoice = 2;
int panelTintBlock = 1;

int loadDir = 0, loadSlot = 0;
int saveDir = 1, saveSlot = 0;
char presetRenameBuffer[64] = {};
bool presetRenameChecked = true;

int openTreeNode = -1;
int treeNodeToClose = -1;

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
}

}  // namespace panel
