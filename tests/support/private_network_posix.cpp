// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <net/if.h>
#include <pwd.h>
#include <grp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/private_network.h"

namespace lv::test {
namespace {

bool SomeProcessOf(std::uint32_t id) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return true;
    bool found = false;
    for (const dirent* entry = ::readdir(processes); entry != nullptr && !found;
         entry = ::readdir(processes)) {
        struct stat info {};
        const std::string path = std::string("/proc/") + entry->d_name;
        found = entry->d_name[0] >= '0' && entry->d_name[0] <= '9' &&
                ::stat(path.c_str(), &info) == 0 && info.st_uid == id;
    }
    ::closedir(processes);
    return found;
}

}  // namespace

bool EnterPrivateNetwork(std::string& error) {
    if (::unshare(CLONE_NEWNET) != 0) {
        error = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno) +
                " (a network namespace of its own needs root)";
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &request) == 0);
    if (!up) error = std::string("bringing lo up: ") + std::strerror(errno);
    if (s >= 0) ::close(s);
    return up;
}

void PrivateNetworkEnvironment::SetUp() {
    std::string error;
    if (!EnterPrivateNetwork(error)) GTEST_SKIP() << "not run: " << error;
    char pattern[] = "/tmp/lvruntime-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
    runtimeDir_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
}

void PrivateNetworkEnvironment::TearDown() {
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

std::uint32_t UnusedUserId() {
    for (std::uint32_t id = 61234;; ++id) {
        if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr && !SomeProcessOf(id)) {
            return id;
        }
    }
}

std::vector<std::string> AsUser(std::uint32_t id, const std::string& program,
                                const std::vector<std::string>& args) {
    std::vector<std::string> line = {"--reuid=" + std::to_string(id),
                                     "--regid=" + std::to_string(id), "--clear-groups", program};
    line.insert(line.end(), args.begin(), args.end());
    return line;
}

}  // namespace lv::test
