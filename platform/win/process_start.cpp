// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/process.h"

namespace lv::platform {

// The command line is the path as the record gives it; only where that would be read
// as another program (a space or a tab splits it) is it quoted. CreateProcessA takes the
// program from the command line, as it always has (so a name without an extension still
// gets ".exe").
bool StartExecutable(const char* path, bool quoted) {
    if (std::strchr(path, '"') != nullptr) return false;
    const bool blank = std::strpbrk(path, " \t") != nullptr;
    std::string commandLine = quoted || blank ? std::string("\"") + path + "\"" : std::string(path);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

}  // namespace lv::platform

namespace lv::platform {

bool IsAbsolutePath(const char* path) {
    if (path == nullptr) return false;
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && slash(path[2]);
    const bool unc = slash(path[0]) && slash(path[1]) && path[2] != '\0';
    return drive || unc;
}

}  // namespace lv::platform
