// Placeholder until the panel lands: the first-frame geometry and the
// lowering of the one-frame requests, nothing drawn.
#include "app/GuiApp.h"

void GuiApp::draw() {
    if (firstFrame) {
        ofSetWindowShape(guiWidth, guiHeight);
        ofSetWindowPosition(guiXPosition, guiYPosition);
        appWindowReshapeRequest = true;
        processingSizeChangeRequest = true;
    } else {
        input1ChangeRequest = 0;
        input2ChangeRequest = 0;
        processingSizeChangeRequest = false;
        appWindowReshapeRequest = false;
    }
    fullScreenToggleRequest = false;
    firstFrame = false;
}
