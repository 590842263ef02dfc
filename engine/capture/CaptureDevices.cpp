// Placeholder until the capture subsystem lands.
#include "app/GuiApp.h"

void GuiApp::indexVideoDevices() {
    videoDeviceCount = 0;
    videoDeviceNames.clear();
    for (auto& item : videoDeviceNameList) item = "none found";
}
