// LvSetup on Linux: a command-line program. It installs LvLauncher and LvBridge
// for the user who runs it, taking both files from its own folder, prints the
// outcome and exits with 0 (installed) or 1 (not installed; the reason is in
// $XDG_STATE_HOME/lumarra/lv.log).
#include <cstdio>
#include <string>

#include "setup/install_log.h"
#include "setup/posix/install_xdg.h"
#include "setup/posix/terminal_text.h"
#include "setup/posix/xdg_dirs.h"
#include "setup/setup_messages.h"

int main() {
    using namespace lv::setup;
    const std::string log = UserLogPath();
    // The log's folder is made now so that a failure can be written; the log
    // itself is created only by a failure.
    xdg::MakeDirectories(log.substr(0, log.rfind('/')));
    UseLogPath(log);

    const bool installed = InstallForUser(OwnDirectory());
    CloseLog();
    std::printf("%s\n", Cp1250ToUtf8(installed ? kOutcomeSuccess : kOutcomeFailure).c_str());
    return installed ? 0 : 1;
}
