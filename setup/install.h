// The installation: registers the "lwtp" link scheme for LvLauncher next to the
// viewer's "lvtp" registration, writes LvBridge.dll and LvLauncher.exe into the
// viewer's directory and switches on the viewer's command reader.
#pragma once

#include <string>

#include "setup/resource_ids.h"

namespace lv::setup {

inline constexpr int kBridgeResource = IDR_BIN_BRIDGE;
inline constexpr int kLauncherResource = IDR_BIN_LAUNCHER;

// Runs the installation steps in order; the first that fails writes its message
// to the installer's log and ends the installation with false. Nothing is undone.
bool Install();

// The open command of the "lwtp" scheme: "<prefix>LvLauncher.exe" "%1".
std::string LauncherOpenCommand(const std::string& directoryPrefix);

}  // namespace lv::setup
