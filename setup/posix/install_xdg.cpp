#include "setup/posix/install_xdg.h"

#include <optional>
#include <system_error>
#include <filesystem>

#include "setup/install_log.h"
#include "setup/posix/lwtp_handler.h"
#include "setup/posix/replace_file.h"
#include "setup/posix/run_program.h"
#include "setup/posix/viewer_handler.h"
#include "setup/posix/xdg_dirs.h"
#include "setup/setup_messages.h"
#include "setup/viewer_ini_patch.h"

namespace lv::setup {
namespace {

bool Fail(const char* message) {
    WriteLog(message);
    return false;
}

// Writes the handler's desktop entry into the user's applications folder.
bool WriteHandler(const std::string& applications, const std::string& prefix,
                  const std::string& icon) {
    return xdg::MakeDirectories(applications) &&
           ReplaceFile(applications + "/" + kHandlerId, LauncherDesktopEntry(prefix, icon), 0644);
}

}  // namespace

bool InstallForUser(const std::string& deliverables) {
    const ViewerHandler viewer = FindViewerHandler();
    if (viewer.icon.empty()) return Fail(kMsgSchemeIcon);
    if (viewer.exec.empty()) return Fail(kMsgViewerCommandMissing);
    const std::optional<std::string> directory = ViewerDirectoryOfExec(viewer.exec);
    if (!directory) return Fail(kMsgSchemeCommand);
    const std::string prefix = *directory + "/";

    const std::string applications = xdg::DataHome() + "/applications";
    if (!WriteHandler(applications, prefix, viewer.icon)) return Fail(kMsgSchemeKey);
    // The desktop's cache of handlers, where the tool is installed; xdg-mime is the registration.
    RunProgram({"update-desktop-database", "-q", applications});
    if (RunProgram({"xdg-mime", "default", kHandlerId, kLinkMimeType}) != 0) {
        return Fail(kMsgSchemeProtocol);
    }

    if (!CopyFileReplacing(deliverables + "/" + kBridgeFileName, prefix + kBridgeFileName)) {
        return Fail(kMsgWriteBridge);
    }
    if (!CopyFileReplacing(deliverables + "/" + kLauncherFileName, prefix + kLauncherFileName)) {
        return Fail(kMsgWriteLauncher);
    }
    if (!PatchViewerIni(prefix)) return Fail(kMsgPatchIni);
    return true;
}

std::string UserLogPath() { return xdg::StateHome() + "/lumarra/lv.log"; }

std::string OwnDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

}  // namespace lv::setup
