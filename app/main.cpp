// Entry point: two GL 3.2 windows, the output application and the control
// application, then the kit's main loop. There is no command line: every
// setting comes from the start-up settings files.
#include <memory>

#include "app/GuiApp.h"
#include "engine/ofApp.h"
#include "kit/core/app.h"
#include "kit/core/log.h"

int main(int, char**) {
    ofGLFWWindowSettings settings;
    settings.setGLVersion(3, 2);
    kit::consoleLine("using gl version 3.2");

    settings.setSize(1280, 720);
    settings.setPosition(glm::vec2(1280, 10));
    settings.decorated = true;
    settings.resizable = true;
    std::shared_ptr<ofAppBaseWindow> mainWindow = ofCreateWindow(settings);

    settings.setSize(1280, 720);
    settings.setPosition(glm::vec2(0, 10));
    settings.decorated = true;
    settings.resizable = true;
    std::shared_ptr<ofAppBaseWindow> guiWindow = ofCreateWindow(settings);

    auto mainApp = std::make_shared<ofApp>();
    auto guiApp = std::make_shared<GuiApp>();
    mainApp->gui = guiApp;

    ofRunApp(guiWindow, guiApp);
    ofRunApp(mainWindow, mainApp);
    ofRunMainLoop();

    // ofApp goes first: its member gui keeps GuiApp alive until then.
    mainApp.reset();
    guiApp.reset();
    return 0;
}
