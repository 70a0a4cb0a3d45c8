#include "setup/install.h"

#include "setup/command_directory.h"
#include "setup/install_log.h"
#include "setup/registry_value.h"
#include "setup/resource_file.h"
#include "setup/setup_messages.h"
#include "setup/viewer_ini_patch.h"

namespace lv::setup {
namespace {

bool Fail(const char* message) {
    WriteLog(message);
    return false;
}

}  // namespace

std::string LauncherOpenCommand(const std::string& directoryPrefix) {
    return "\"" + directoryPrefix + "LvLauncher.exe\" \"%1\"";
}

bool Install() {
    if (!WriteClassesRootValue("lwtp", "", "URL:Lumarra Transfer Protocol")) {
        return Fail(kMsgSchemeKey);
    }
    if (!WriteClassesRootValue("lwtp", "URL Protocol", "")) return Fail(kMsgSchemeProtocol);

    const std::string icon = ReadClassesRootValue("lvtp\\DefaultIcon\\");
    if (icon.empty()) return Fail(kMsgSchemeIcon);
    if (!WriteClassesRootValue("lwtp\\DefaultIcon", "", icon)) return Fail(kMsgSchemeIcon);

    const std::string command = ReadClassesRootValue("lvtp\\Shell\\open\\command\\");
    if (command.empty()) return Fail(kMsgViewerCommandMissing);
    const std::string prefix = DirectoryOfCommand(command) + "\\";
    if (!WriteClassesRootValue("lwtp\\Shell\\open\\command", "", LauncherOpenCommand(prefix))) {
        return Fail(kMsgSchemeCommand);
    }

    if (!WriteResourceFile(kBridgeResource, prefix + "LvBridge.dll")) return Fail(kMsgWriteBridge);
    if (!WriteResourceFile(kLauncherResource, prefix + "LvLauncher.exe")) {
        return Fail(kMsgWriteLauncher);
    }
    if (!PatchViewerIni(prefix)) return Fail(kMsgPatchIni);
    return true;
}

}  // namespace lv::setup
