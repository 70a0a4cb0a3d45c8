// SPDX-License-Identifier: MIT
#include "platform/posix/safe_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lv::platform {
namespace {

// As many links as the system itself follows in one path (SYMLOOP_MAX on Linux).
constexpr int kMaxLinks = 40;

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The rule along a path without links: `path` itself writable by nobody else when it
// is the place (strict), else not writable by others unless sticky; each folder above
// it not writable by others unless sticky; all of them root's or uid's.
std::string ChainDistrust(std::string path, uid_t uid, bool strict) {
    for (bool itself = true;; itself = false) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return "folder " + path + ": " + std::strerror(errno);
        if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
        if (info.st_uid != 0 && info.st_uid != uid) {
            return "folder " + path + " belongs to uid " + std::to_string(info.st_uid) +
                   ", neither root nor uid " + std::to_string(uid);
        }
        const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (othersWrite && ((itself && strict) || (info.st_mode & S_ISVTX) == 0)) {
            return "folder " + path + " is writable by group or others (mode " +
                   ModeText(info.st_mode) + ")";
        }
        if (path == "/") return "";
        path = ParentOf(path);
    }
}

// Pushes the names of `path` so that the first name is taken first.
void PushNames(const std::string& path, std::vector<std::string>& pending) {
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin) pending.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos) break;
        end = slash;
    }
}

}  // namespace

std::string FolderDistrust(const std::string& folder, uid_t uid) {
    // The path is followed name by name as the system follows it. Each symbolic link on
    // the way can be re-pointed by whoever may rename in the folder that holds it, so
    // that folder and those above it must be safe as well, and the link its owner's.
    std::string resolved = "/";
    if (folder.empty() || folder[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            return "folder " + folder + ": " + std::strerror(errno);
        }
        resolved = cwd;
    }
    std::vector<std::string> pending;
    PushNames(folder, pending);
    for (int links = 0; !pending.empty();) {
        const std::string name = pending.back();
        pending.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            resolved = ParentOf(resolved);
            continue;
        }
        const std::string next = (resolved == "/" ? "" : resolved) + "/" + name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0)
            return "folder " + next + ": " + std::strerror(errno);
        if (!S_ISLNK(info.st_mode)) {
            resolved = next;
            continue;
        }
        if (++links > kMaxLinks) return "folder " + folder + ": " + std::strerror(ELOOP);
        if (info.st_uid != 0 && info.st_uid != uid) {
            return "link " + next + " belongs to uid " + std::to_string(info.st_uid) +
                   ", neither root nor uid " + std::to_string(uid);
        }
        if (std::string why = ChainDistrust(resolved, uid, false); !why.empty()) return why;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
            return "link " + next + ": " + std::strerror(length < 0 ? errno : ENAMETOOLONG);
        }
        const std::string text(target, static_cast<std::size_t>(length));
        if (!text.empty() && text[0] == '/') resolved = "/";
        PushNames(text, pending);
    }
    return ChainDistrust(resolved, uid, true);
}

}  // namespace lv::platform
