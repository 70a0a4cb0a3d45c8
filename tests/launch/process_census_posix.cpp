#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "launch/process_census.h"

namespace lv::test {
namespace {

std::vector<pid_t> ProcessesOf(const std::string& path) {
    std::vector<pid_t> found;
    std::error_code error;
    std::filesystem::path wanted = std::filesystem::canonical(path, error);
    if (error) return found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;
        std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
        if (!unreadable && exe == wanted) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

}  // namespace

int CountProcessesOf(const std::string& path) { return static_cast<int>(ProcessesOf(path).size()); }

bool KillProcessesOf(const std::string& path) {
    for (pid_t pid : ProcessesOf(path)) ::kill(pid, SIGKILL);
    return WaitForProcessCount(path, 0);
}

}  // namespace lv::test
