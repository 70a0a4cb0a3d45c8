#include "setup/win/install.h"

#include "setup/command_directory.h"
#include "setup/install_log.h"
#include "setup/win/registry_value.h"
#include "setup/win/resource_file.h"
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

LauncherPlace PlaceOfLauncher(const std::string& viewerCommand, bool expandable) {
    const std::string directory = DirectoryOfCommand(viewerCommand);
    if (!expandable) return {directory + "\\", directory + "\\", REG_SZ};
    const std::string expanded = DirectoryOfCommand(ExpandEnvironmentText(viewerCommand));
    if (ExpandEnvironmentText(directory) == expanded) {
        return {expanded + "\\", directory + "\\", REG_EXPAND_SZ};
    }
    return {expanded + "\\", expanded + "\\", REG_SZ};
}

bool Install() {
    if (!WriteClassesRootValue("lwtp", "", "URL:Lumarra Transfer Protocol")) {
        return Fail(kMsgSchemeKey);
    }
    if (!WriteClassesRootValue("lwtp", "URL Protocol", "")) return Fail(kMsgSchemeProtocol);

    // An expandable icon stays expandable: the shell expands it when it shows it.
    DWORD iconType = REG_SZ;
    const std::string icon =
        RegistryValue(HKEY_CLASSES_ROOT, "lvtp\\DefaultIcon\\").Read(&iconType);
    if (icon.empty()) return Fail(kMsgSchemeIcon);
    if (!WriteClassesRootValue("lwtp\\DefaultIcon", "", icon,
                               iconType == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ)) {
        return Fail(kMsgSchemeIcon);
    }

    DWORD commandType = REG_SZ;
    const std::string command =
        RegistryValue(HKEY_CLASSES_ROOT, "lvtp\\Shell\\open\\command\\").Read(&commandType);
    if (command.empty()) return Fail(kMsgViewerCommandMissing);
    const LauncherPlace place = PlaceOfLauncher(command, commandType == REG_EXPAND_SZ);
    const std::string& prefix = place.filesPrefix;
    if (!WriteClassesRootValue("lwtp\\Shell\\open\\command", "",
                               LauncherOpenCommand(place.commandPrefix), place.commandType)) {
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
