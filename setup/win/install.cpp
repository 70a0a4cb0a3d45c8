// SPDX-License-Identifier: MIT
#include "setup/win/install.h"

#include <optional>

#include "setup/command_directory.h"
#include "setup/install_log.h"
#include "setup/setup_messages.h"
#include "setup/viewer_ini_patch.h"
#include "setup/win/file_replace.h"
#include "setup/win/folder_access.h"
#include "setup/win/registry_undo.h"
#include "setup/win/registry_value.h"
#include "setup/win/resource_file.h"

namespace lv::setup {
namespace {

bool Fail(const char* message) {
    WriteLog(message);
    return false;
}

// Files replaced so far, with what stood there before: a failing installation puts the
// old files back and removes the new ones.
class FileUndo {
public:
    FileUndo() = default;
    FileUndo(const FileUndo&) = delete;
    FileUndo& operator=(const FileUndo&) = delete;
    ~FileUndo() {
        for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
            if (file->old) {
                ReplaceFileBytes(file->path, *file->old);
            } else {
                DeleteFileW(WidePath(file->path).c_str());
            }
        }
    }
    DWORD Replace(const std::string& path, std::string_view bytes) {
        Earlier earlier{path, std::nullopt};
        std::string old;
        if (ReadFileBytes(path, old) == ERROR_SUCCESS) earlier.old = std::move(old);
        const DWORD error = ReplaceFileBytes(path, bytes);
        if (error == ERROR_SUCCESS) files_.push_back(std::move(earlier));
        return error;
    }
    void Keep() { files_.clear(); }

private:
    struct Earlier {
        std::string path;
        std::optional<std::string> old;  // nothing: there was no file
    };
    std::vector<Earlier> files_;
};

// The viewer's configuration file patched in memory, read as bytes (a 0x1A byte or a
// line end is a byte like any other); nothing, with the patch's message logged, when
// it cannot be read or does not mention the setting.
std::optional<std::string> PatchedViewerIni(const std::string& path) {
    std::string content;
    if (ReadFileBytes(path, content) != ERROR_SUCCESS) {
        WriteLog(kMsgIniRead);
        return std::nullopt;
    }
    IniPatch patch = PatchIniKeepingLineEnds(content);
    if (!patch.found) {
        WriteLog(kMsgIniSettingMissing);
        return std::nullopt;
    }
    return std::move(patch.text);
}

// Whether the text names a variable that the system expands now.
bool Expands(const std::string& text) { return ExpandEnvironmentText(text) != text; }

bool FailLauncher(DWORD error, InstallOutcome* outcome) {
    if (IsHeldByAnotherProgram(error)) {
        WriteLog(kMsgLauncherRunning);
        if (outcome != nullptr) outcome->launcherHeld = true;
    }
    return Fail(kMsgWriteLauncher);
}

}  // namespace

std::string LauncherOpenCommand(const std::string& directoryPrefix) {
    return "\"" + directoryPrefix + "LvLauncher.exe\" \"%1\"";
}

LauncherPlace PlaceOfLauncher(const std::string& viewerCommand, bool expandable) {
    const std::string directory = DirectoryOfCommand(viewerCommand);
    // Only a variable the system expands makes a difference: without one the command
    // is plain text, written as REG_SZ like every other value.
    if (!expandable || !Expands(viewerCommand)) {
        return {directory + "\\", directory + "\\", REG_SZ};
    }
    const std::string expanded = DirectoryOfCommand(ExpandEnvironmentText(viewerCommand));
    if (ExpandEnvironmentText(directory) == expanded) {
        const unsigned long type = Expands(directory) ? REG_EXPAND_SZ : REG_SZ;
        return {expanded + "\\", directory + "\\", type};
    }
    return {expanded + "\\", expanded + "\\", REG_SZ};
}

bool Install(InstallOutcome* outcome) {
    if (outcome != nullptr) *outcome = {};
    // Every registry write and file replaced is taken back when a later step fails.
    RegistryUndo registry;
    if (!registry.Write("lwtp", "", "URL:Lumarra Transfer Protocol")) return Fail(kMsgSchemeKey);
    if (!registry.Write("lwtp", "URL Protocol", "")) return Fail(kMsgSchemeProtocol);

    // An icon with a variable stays expandable: the shell expands it when it shows it.
    DWORD iconType = REG_SZ;
    const std::string icon =
        RegistryValue(HKEY_CLASSES_ROOT, "lvtp\\DefaultIcon\\").Read(&iconType);
    if (icon.empty()) return Fail(kMsgSchemeIcon);
    if (!registry.Write("lwtp\\DefaultIcon", "", icon,
                        iconType == REG_EXPAND_SZ && Expands(icon) ? REG_EXPAND_SZ : REG_SZ)) {
        return Fail(kMsgSchemeIcon);
    }

    DWORD commandType = REG_SZ;
    const std::string command =
        RegistryValue(HKEY_CLASSES_ROOT, "lvtp\\Shell\\open\\command\\").Read(&commandType);
    if (command.empty()) return Fail(kMsgViewerCommandMissing);
    const LauncherPlace place = PlaceOfLauncher(command, commandType == REG_EXPAND_SZ);
    const std::string& prefix = place.filesPrefix;
    if (!registry.Write("lwtp\\Shell\\open\\command", "", LauncherOpenCommand(place.commandPrefix),
                        place.commandType)) {
        return Fail(kMsgSchemeCommand);
    }

    // What the file steps need is checked before any file changes: the deliverables,
    // targets that can be replaced, and a configuration file that can be patched.
    const std::string bridgePath = prefix + "LvBridge.dll";
    const std::string launcherPath = prefix + "LvLauncher.exe";
    const std::string iniPath = prefix + kViewerIniName;
    std::string bridge;
    std::string launcher;
    if (!ResourceBytes(kBridgeResource, bridge) ||
        ReplaceableProblem(bridgePath) != ERROR_SUCCESS) {
        return Fail(kMsgWriteBridge);
    }
    if (!ResourceBytes(kLauncherResource, launcher)) return Fail(kMsgWriteLauncher);
    if (const DWORD error = ReplaceableProblem(launcherPath); error != ERROR_SUCCESS) {
        return FailLauncher(error, outcome);
    }
    const std::optional<std::string> ini = PatchedViewerIni(iniPath);
    if (!ini) return Fail(kMsgPatchIni);
    if (ReplaceableProblem(iniPath) != ERROR_SUCCESS) {
        WriteLog(kMsgIniWrite);
        return Fail(kMsgPatchIni);
    }
    if (OrdinaryUsersMayWrite(prefix.substr(0, prefix.size() - 1))) {
        WriteLog((kMsgFolderOpenToUsers + prefix.substr(0, prefix.size() - 1)).c_str());
    }

    FileUndo files;
    if (files.Replace(bridgePath, bridge) != ERROR_SUCCESS) return Fail(kMsgWriteBridge);
    if (const DWORD error = files.Replace(launcherPath, launcher); error != ERROR_SUCCESS) {
        return FailLauncher(error, outcome);
    }
    if (files.Replace(iniPath, *ini) != ERROR_SUCCESS) {
        WriteLog(kMsgIniWrite);
        return Fail(kMsgPatchIni);
    }
    files.Keep();
    registry.Keep();
    return true;
}

}  // namespace lv::setup
