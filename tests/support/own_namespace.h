/* SPDX-License-Identifier: MIT */
// What a test process shares with nobody: the lock under which launches look for and
// start the viewer, and (where the system allows) the network with the viewer's fixed
// port 3333. Two suites run at once on one machine, and a developer's own viewer may
// be running: a test that met their lock or port would pass or fail by their timing.
// Every test program's main (tests/support/main) calls these before the first test;
// the processes a test starts inherit both.
#pragma once

#include <string>

namespace lv::test {

// A launch lock of this process's own: a fresh runtime directory (XDG_RUNTIME_DIR,
// where the lock file lives on Linux; removed at exit) and on Windows a lock scope
// (LV_LOCK_SCOPE) unique to the process. False, with the reason, when it cannot be set.
bool UseOwnLaunchLock(std::string& why);

// A network of this process's own with only its loopback, up (Linux, as root: a new
// network namespace). False, with the reason, where it cannot be had; the process then
// shares the machine's network.
bool UseOwnNetwork(std::string& why);

}  // namespace lv::test
