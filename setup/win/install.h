/* SPDX-License-Identifier: MIT */
// The installation: registers the "lwtp" link scheme for LvLauncher next to the
// viewer's "lvtp" registration, writes LvBridge.dll and LvLauncher.exe into the
// viewer's directory and switches on the viewer's command reader.
#pragma once

#include <string>

#include "setup/win/resource_ids.h"

namespace lv::setup {

inline constexpr int kBridgeResource = IDR_BIN_BRIDGE;
inline constexpr int kLauncherResource = IDR_BIN_LAUNCHER;

// What the result window tells beyond success or failure.
struct InstallOutcome {
    bool launcherHeld = false;  // LvLauncher.exe runs (or is held open): it was not replaced
};

// Runs the installation steps in order; the first that fails writes its message
// to the installer's log and ends the installation with false. The files' steps
// are checked before any file changes, each file is replaced in one step, and a
// failing installation takes back what it had done: the registry values and the
// files are as they were.
bool Install(InstallOutcome* outcome = nullptr);

// The open command of the "lwtp" scheme: "<prefix>LvLauncher.exe" "%1".
std::string LauncherOpenCommand(const std::string& directoryPrefix);

// Where the launcher goes, from the viewer's open command. A command that is
// REG_EXPAND_SZ ("%SystemDrive%\Viewer\Lumarra3D.exe" "%1") is expanded
// before its directory is taken for the files; the lwtp command keeps the
// unexpanded directory (and is REG_EXPAND_SZ too), so that it follows the
// variable, unless that directory would expand elsewhere (a variable that
// holds the whole program path): then it names the expanded one as REG_SZ. A
// command or directory without a variable that expands stays REG_SZ.
struct LauncherPlace {
    std::string filesPrefix;    // directory with its trailing backslash
    std::string commandPrefix;  // the same, as the lwtp command names it
    unsigned long commandType;  // REG_SZ or REG_EXPAND_SZ
};
LauncherPlace PlaceOfLauncher(const std::string& viewerCommand, bool expandable);

}  // namespace lv::setup
