// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/environment.h"
#include "support/own_namespace.h"
#include "support/private_network.h"

namespace lv::test {
namespace {

// Removed when the process ends (a lock file inside may still be held by a started
// viewer: the directory goes all the same).
struct RuntimeDir {
    std::filesystem::path path;
    ~RuntimeDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool UseOwnLaunchLock(std::string& why) {
    static RuntimeDir runtime;
    if (!runtime.path.empty()) return true;
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "lv-runtime-XXXXXX");
    if (error) pattern = "/tmp/lv-runtime-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {  // mode 0700, as a runtime directory is
        why = Reason("mkdtemp");
        return false;
    }
    runtime.path = pattern;
    SetEnvironment("XDG_RUNTIME_DIR", pattern);
    return true;
}

bool UseOwnNetwork(std::string& why) { return EnterPrivateNetwork(why); }

}  // namespace lv::test
