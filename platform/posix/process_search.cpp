// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace lv::platform {
namespace {

bool IsProcessId(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

// Only the user's own processes count: another user's viewer (on a shared machine)
// is not one this user's links may go to. The owner of /proc/<pid> is the process's
// effective uid.
bool IsOurOwnProcess(const char* id) {
    struct stat info {};
    return ::stat((std::string("/proc/") + id).c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

// The executable of process `id` as the kernel names it (already canonical), upper-cased.
// False for a process whose executable cannot be read (another user's, a kernel thread,
// one that has ended).
bool UpperExecutableOf(const char* id, char (&out)[PATH_MAX]) {
    std::string link = std::string("/proc/") + id + "/exe";
    ssize_t length = ::readlink(link.c_str(), out, sizeof out - 1);
    if (length <= 0) return false;
    out[length] = '\0';
    UpperCaseInPlace(out, static_cast<std::size_t>(length));
    return true;
}

}  // namespace

bool IsExecutableRunning(const char* path) {
    char wanted[PATH_MAX];
    if (::realpath(path, wanted) == nullptr) return false;
    UpperCaseInPlace(wanted, std::strlen(wanted));
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(processes);
        if (entry == nullptr) break;
        char executable[PATH_MAX];
        found = IsProcessId(entry->d_name) && IsOurOwnProcess(entry->d_name) &&
                UpperExecutableOf(entry->d_name, executable) &&
                std::strcmp(wanted, executable) == 0;
    }
    ::closedir(processes);
    return found;
}

}  // namespace lv::platform
