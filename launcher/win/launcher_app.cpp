#include "launcher/win/launcher_app.h"

#include <cstdio>
#include <cstdlib>

#include "launcher/bridge_calls.h"
#include "launcher/command_line.h"
#include "launcher/deadline.h"
#include "launcher/log_file.h"
#include "launcher/run_link.h"
#include "launcher/win/ansi_lead_byte.h"

namespace lv::launcher {

bool LauncherApp::InitInstance() {
    // The runtime has split the command line by the platform's standard rules
    // into __argc/__argv: ANSI code page, surrounding quotes removed.
    if (const auto answer = OptionAnswer(__argc, __argv)) {
        // No window even here: the text goes to standard output when there is one.
        std::fputs(answer->c_str(), stdout);
        std::fflush(stdout);
        return false;
    }
    InitCommonControls();
    SetRegistryKey("Halvero");  // the launcher itself keeps no settings there
    LogFile log(false);         // a file only: the program has no console
    StepLog* steps = log.Active() ? &log : nullptr;
    RunDeadline deadline(DeadlineFromEnvironment(), steps);
    SetExitCode(RunLink(__argc, __argv, LinkedBridge(), &IsAnsiLeadByte, steps));
    deadline.Finish();
    return false;
}

}  // namespace lv::launcher
