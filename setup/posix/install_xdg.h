// The installation for the user on an XDG desktop (no root needed): next to the
// viewer's own "lvtp" handler it writes and registers our "lwtp" handler, puts
// libLvBridge.so.1 and LvLauncher into the viewer's directory and switches on the
// viewer's command reader. The first step that fails writes its message to the
// installer's log and ends the installation with false; nothing is undone.
#pragma once

#include <string>

namespace lv::setup {

// `deliverables` is the folder that holds the libLvBridge.so.1 and LvLauncher to
// install (the installer's own folder).
bool InstallForUser(const std::string& deliverables);

// The installer's log: lumarra/lv.log in the user's state directory.
std::string UserLogPath();

// The folder of the running program (through /proc/self/exe); empty when unknown.
std::string OwnDirectory();

}  // namespace lv::setup
