#include "launcher/win/launcher_app.h"

#include <cstdlib>

#include "launcher/bridge_calls.h"
#include "launcher/run_link.h"
#include "launcher/win/ansi_lead_byte.h"

namespace lv::launcher {

bool LauncherApp::InitInstance() {
    InitCommonControls();
    SetRegistryKey("Halvero");  // the launcher itself keeps no settings there
    // The runtime has split the command line by the platform's standard rules
    // into __argc/__argv: ANSI code page, surrounding quotes removed.
    RunLink(__argc, __argv, LinkedBridge(), &IsAnsiLeadByte);
    return false;
}

}  // namespace lv::launcher
