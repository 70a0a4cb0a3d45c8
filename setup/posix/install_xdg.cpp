// SPDX-License-Identifier: MIT
#include "setup/posix/install_xdg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/posix/safe_folder.h"
#include "setup/posix/desktop_entry.h"
#include "setup/posix/desktop_lookup.h"
#include "setup/posix/exec_line.h"
#include "setup/posix/lwtp_handler.h"
#include "setup/posix/mimeapps.h"
#include "setup/posix/viewer_handler.h"
#include "setup/posix/xdg_dirs.h"
#include "setup/viewer_ini_patch.h"

namespace lv::setup {
namespace {

// One run's way of telling failures.
struct Steps {
    Changes& changes;
    Language language;

    bool Fail(Text text, const std::string& path, const std::string& reason) {
        changes.Fail(FailureLine(text, language, path, reason));
        return false;
    }
    bool Fail(Text text, const FileError& error) {
        return Fail(text, error.path, SystemReason(error.code));
    }
    bool FailProgram(Text text, const std::string& what, const std::optional<int>& status) {
        return Fail(text, what, ProgramReason(language, status.value_or(-1)));
    }
};

std::string Applications() { return xdg::DataHome() + "/applications"; }

std::vector<std::string> DataDirectories() {
    std::vector<std::string> dirs{xdg::DataHome()};
    for (std::string& dir : xdg::DataDirs()) dirs.push_back(std::move(dir));
    return dirs;
}

// What our handler from an earlier run says: where it runs LvLauncher from and
// which handler was the default before it. Empty texts when it is not there.
struct OurHandler {
    std::string directoryPrefix;
    std::string previous;
};

OurHandler ReadOurHandler() {
    OurHandler handler;
    std::string text;
    if (!ReadFileBytes(Applications() + "/" + kHandlerId, text)) return handler;
    handler.previous = DesktopEntryValue(text, kPreviousHandlerKey).value_or("");
    const std::optional<std::vector<std::string>> arguments =
        SplitExecLine(DesktopEntryValue(text, "Exec").value_or(""));
    const std::string launcher = std::string("/") + kLauncherFileName;
    if (arguments && !arguments->empty() && arguments->front().starts_with('/') &&
        arguments->front().ends_with(launcher)) {
        const std::string& program = arguments->front();
        handler.directoryPrefix = program.substr(0, program.size() - launcher.size() + 1);
    }
    return handler;
}

// The handler of lwtp links to restore when ours goes: the default before this
// run, unless that is ours already; then what our earlier run recorded.
std::string PreviousHandler() {
    const std::string current = QueryDefaultHandler(kLinkMimeType);
    if (!current.empty() && current != kHandlerId && current.ends_with(".desktop") &&
        current.find('/') == std::string::npos) {
        return current;
    }
    return ReadOurHandler().previous;
}

bool ForgetOurHandlerIn(const std::string& mimeapps, Steps& steps) {
    std::string text;
    FileError error;
    if (!ReadFileBytes(mimeapps, text, &error)) {
        return error.code == ENOENT || steps.Fail(Text::DefaultsWrite, error);
    }
    const std::string forgotten = ForgetHandler(text, kLinkMimeType, kHandlerId);
    if (forgotten == text) return true;
    struct stat info;
    const unsigned mode = ::stat(mimeapps.c_str(), &info) == 0 ? info.st_mode & 0777 : kFileMode;
    return steps.changes.WriteFile(mimeapps, forgotten, mode, &error, true) ||
           steps.Fail(Text::DefaultsWrite, error);
}

// Whether PatchViewerIniFile would find what it needs: a file it can read, with the
// setting, in a place where it can replace it. Says why not, as the patch would.
bool CheckViewerIniFile(const std::string& directoryPrefix, Steps& steps) {
    std::string path = directoryPrefix + kViewerIniName;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
    std::string content;
    FileError error;
    if (!ReadFileBytes(path, content, &error)) return steps.Fail(Text::IniRead, error);
    if (!PatchIniKeepingLineEnds(content).found) {
        return steps.Fail(Text::IniSettingMissing, path,
                          TextOf(Text::NoLineMentionsSetting, steps.language));
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return steps.Fail(Text::IniWrite, path, SystemReason(errno));
    }
    return true;
}

bool InstallSteps(const std::string& deliverables, Changes& changes, Language language);

}  // namespace

bool PatchViewerIniFile(const std::string& directoryPrefix, Changes& changes, Language language) {
    Steps steps{changes, language};
    std::string path = directoryPrefix + kViewerIniName;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;

    std::string content;
    FileError error;
    if (!ReadFileBytes(path, content, &error)) return steps.Fail(Text::IniRead, error);
    struct stat info;
    const unsigned mode = ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : kFileMode;
    const IniPatch patch = PatchIniKeepingLineEnds(content);
    if (!patch.found) {
        return steps.Fail(Text::IniSettingMissing, path,
                          TextOf(Text::NoLineMentionsSetting, language));
    }
    return changes.WriteFile(path, patch.text, mode, &error, true) ||
           steps.Fail(Text::IniWrite, error);
}

bool InstallForUser(const std::string& deliverables, Changes& changes, Language language) {
    // A failing installation takes back what it had changed: no half-install.
    if (InstallSteps(deliverables, changes, language)) return true;
    changes.Undo();
    return false;
}

namespace {

bool InstallSteps(const std::string& deliverables, Changes& changes, Language language) {
    Steps steps{changes, language};
    const ViewerHandler viewer = FindViewerHandler();
    if (viewer.file.empty()) {
        if (viewer.id.empty() && viewer.queryStatus != 0) {
            return steps.FailProgram(Text::ViewerHandlerMissing,
                                     std::string("xdg-mime query default ") + kViewerMimeType,
                                     viewer.queryStatus);
        }
        return steps.Fail(Text::ViewerHandlerMissing,
                          viewer.id.empty() ? kViewerMimeType : viewer.id,
                          TextOf(viewer.id.empty() ? Text::NoAnswer : Text::NoSuchEntry, language));
    }
    if (viewer.readError != 0) {
        return steps.Fail(Text::ViewerHandlerMissing, viewer.file, SystemReason(viewer.readError));
    }
    if (viewer.icon.empty()) {
        return steps.Fail(Text::ViewerIconMissing, viewer.file, TextOf(Text::NoIconKey, language));
    }
    if (viewer.exec.empty()) {
        return steps.Fail(Text::ViewerExecMissing, viewer.file, TextOf(Text::NoExecKey, language));
    }
    const std::optional<std::string> directory = ViewerDirectoryOfExec(viewer.exec);
    if (!directory) return steps.Fail(Text::ViewerExecNotAbsolute, viewer.file, viewer.exec);
    const std::string prefix = *directory + "/";

    // Whoever may rename in the viewer's directory (or above it) could replace
    // LvLauncher, which every later click runs as the user who clicked.
    if (const std::string why = platform::FolderDistrust(*directory, ::geteuid()); !why.empty()) {
        return steps.Fail(Text::UnsafeDirectory, *directory, why);
    }
    // What the later steps need is checked before anything changes: a configuration
    // file that can be patched, and a directory that takes the files.
    if (!CheckViewerIniFile(prefix, steps)) return false;
    if (::access(directory->c_str(), W_OK | X_OK) != 0) {
        return steps.Fail(Text::BridgeWrite, prefix + kBridgeFileName, SystemReason(errno));
    }
    // And the files it installs, which a run that stopped halfway would have changed
    // the handler and the defaults for.
    for (const auto& [file, text] : {std::pair{kBridgeFileName, Text::BridgeWrite},
                                     std::pair{kLauncherFileName, Text::LauncherWrite}}) {
        std::string bytes;
        FileError missing;
        if (!ReadFileBytes(deliverables + "/" + file, bytes, &missing)) {
            return steps.Fail(text, missing);
        }
    }

    const std::string applications = Applications();
    const std::string handler = applications + "/" + kHandlerId;
    FileError error;
    if (!changes.MakeFolder(applications, &error) ||
        !changes.WriteFile(handler, LauncherDesktopEntry(prefix, viewer.icon, PreviousHandler()),
                           kFileMode, &error)) {
        return steps.Fail(Text::HandlerWrite, error);
    }
    // The desktop's cache of handlers, where the tool is installed; xdg-mime is the registration.
    changes.Remember(applications + "/mimeinfo.cache");
    changes.Run({"update-desktop-database", "-q", applications});
    // What xdg-mime default writes, and the older place in the data directory.
    changes.Remember(xdg::ConfigHome() + "/mimeapps.list");
    changes.Remember(applications + "/mimeapps.list");
    const std::vector<std::string> makeDefault{"xdg-mime", "default", kHandlerId, kLinkMimeType};
    const std::optional<int> made = changes.Run(makeDefault);
    if (made != 0) return steps.FailProgram(Text::HandlerDefault, handler, made);

    if (!changes.CopyFile(deliverables + "/" + kBridgeFileName, prefix + kBridgeFileName, kFileMode,
                          &error)) {
        return steps.Fail(Text::BridgeWrite, error);
    }
    if (!changes.CopyFile(deliverables + "/" + kLauncherFileName, prefix + kLauncherFileName,
                          kProgramMode, &error)) {
        return steps.Fail(Text::LauncherWrite, error);
    }
    return PatchViewerIniFile(prefix, changes, language);
}

}  // namespace

bool UninstallForUser(Changes& changes, Language language) {
    Steps steps{changes, language};
    const std::string applications = Applications();
    const OurHandler ours = ReadOurHandler();
    std::string prefix = ours.directoryPrefix;
    if (prefix.empty()) {
        // No handler of ours left: the files can only be where the viewer is.
        const ViewerHandler viewer = FindViewerHandler();
        if (const std::optional<std::string> directory = ViewerDirectoryOfExec(viewer.exec)) {
            prefix = *directory + "/";
        }
    }

    bool removed = true;
    FileError error;
    if (!prefix.empty()) {
        for (const char* file : {kLauncherFileName, kBridgeFileName}) {
            if (!changes.RemoveFile(prefix + file, &error)) {
                removed = steps.Fail(Text::RemoveFile, error);
            }
        }
    }
    if (!changes.RemoveFile(applications + "/" + kHandlerId, &error)) {
        removed = steps.Fail(Text::RemoveFile, error);
    }
    // Where xdg-mime default writes, and the older place in the data directory.
    for (const std::string& mimeapps :
         {xdg::ConfigHome() + "/mimeapps.list", applications + "/mimeapps.list"}) {
        if (!ForgetOurHandlerIn(mimeapps, steps)) removed = false;
    }
    if (!ours.previous.empty() && ours.previous != kHandlerId &&
        FindDesktopFile(ours.previous, DataDirectories())) {
        const std::optional<int> restored =
            changes.Run({"xdg-mime", "default", ours.previous, kLinkMimeType});
        if (restored != 0)
            removed = steps.FailProgram(Text::DefaultRestore, ours.previous, restored);
    }
    // The cache still names our handler until it is made again.
    struct stat info;
    if (::stat(applications.c_str(), &info) == 0) {
        changes.Run({"update-desktop-database", "-q", applications});
    }
    return removed;
}

std::string UserLogPath() { return xdg::StateHome() + "/lumarra/lv.log"; }

std::string OwnDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

}  // namespace lv::setup
