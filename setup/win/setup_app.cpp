#include "setup/win/setup_app.h"

#include "setup/win/install.h"
#include "setup/install_log.h"
#include "setup/win/setup_dialog.h"
#include "setup/setup_messages.h"

namespace lv::setup {

bool SetupApp::InitInstance() {
    InitCommonControls();
    outcome_ = kOutcomeSuccess;
    if (!Install()) outcome_ = kOutcomeFailure;

    SetupDialog dialog(outcome_);
    SetMainWindow(&dialog);
    dialog.DoModal();
    SetMainWindow(nullptr);
    // The window has been closed: no message loop, the program ends.
    return false;
}

int SetupApp::ExitInstance() {
    CloseLog();
    return Application::ExitInstance();
}

}  // namespace lv::setup
