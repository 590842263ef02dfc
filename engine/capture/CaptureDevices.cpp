// Listing the capture devices into the control state, for the panel's two
// device menus.
#include "app/GuiApp.h"
#include "kit/video/ofVideoGrabber.h"

void GuiApp::indexVideoDevices() {
    std::vector<ofVideoDevice> devices;
    {
        ofVideoGrabber lister;
        devices = lister.listDevices();
    }
    videoDeviceCount = static_cast<int>(devices.size());
    videoDeviceNames.clear();
    for (const auto& device : devices) videoDeviceNames.push_back(device.deviceName);
    for (std::size_t i = 0; i < videoDeviceNameList.size(); ++i)
        videoDeviceNameList[i] = i < videoDeviceNames.size() ? videoDeviceNames[i] : "none found";
}
