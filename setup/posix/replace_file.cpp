#include "setup/posix/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lv::setup {
namespace {

bool Failed(FileError* error, const std::string& path, int code) {
    if (error != nullptr) *error = {path, code};
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes) {
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string FolderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// The temporary file's name pattern: hidden, beside the target.
std::string TemporaryPattern(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// The rename is on disk once its folder is; a failure here changes nothing of
// the outcome (the new file is in place), so it is not reported.
void SyncFolder(const std::string& target) {
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReplaceFile(const std::string& target, std::string_view bytes, unsigned mode, FileError* error,
                 bool keepOwner) {
    std::string temporary = TemporaryPattern(target);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failed(error, target, errno);
    struct stat old;
    if (keepOwner && ::stat(target.c_str(), &old) == 0) {
        // A change of owner that is not allowed leaves the file ours: not a failure.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            errno = 0;
        }
    }
    const bool written = WriteAll(fd, bytes) && ::fchmod(fd, mode & 0777) == 0 && ::fsync(fd) == 0;
    int code = written ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) code = errno;
    if (written && closed) {
        if (std::rename(temporary.c_str(), target.c_str()) == 0) {
            SyncFolder(target);
            return true;
        }
        code = errno;
    }
    ::unlink(temporary.c_str());
    return Failed(error, target, code);
}

bool ReadFileBytes(const std::string& path, std::string& bytes, FileError* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed(error, path, errno);
    struct stat info;
    bytes.clear();
    bool read = ::fstat(fd, &info) == 0;
    int code = read ? 0 : errno;
    if (read && !S_ISREG(info.st_mode)) {
        read = false;
        code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    if (read && !ReadAll(fd, bytes)) {
        read = false;
        code = errno;
    }
    ::close(fd);
    return read || Failed(error, path, code);
}

bool CopyFileReplacing(const std::string& source, const std::string& target, unsigned mode,
                       FileError* error) {
    std::string bytes;
    return ReadFileBytes(source, bytes, error) && ReplaceFile(target, bytes, mode, error);
}

bool RemoveFileIfPresent(const std::string& path, FileError* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return Failed(error, path, errno);
}

}  // namespace lv::setup
