// The launcher's application object: start-up only, no window, no message loop.
#pragma once

#include "platform/win/app/application.h"

namespace lv::launcher {

class LauncherApp : public lv::app::Application {
public:
    // Initialises the common controls, names the settings key and runs the link
    // of the command line. Returns false: start-up made no main window, so the
    // program ends right away with exit status 0.
    bool InitInstance() override;
};

}  // namespace lv::launcher
