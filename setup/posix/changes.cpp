#include "setup/posix/changes.h"

#include <sys/stat.h>

#include <cerrno>

#include "setup/install_log.h"
#include "setup/posix/run_program.h"
#include "setup/posix/xdg_dirs.h"

namespace lv::setup {
namespace {

std::string ModeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

std::string CommandText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) text += ' ';
        text += argument;
    }
    return text;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool SystemChanges::MakeFolder(const std::string& path, FileError* error) {
    errno = 0;
    if (xdg::MakeDirectories(path)) return true;
    if (error != nullptr) *error = {path, errno != 0 ? errno : ENOTDIR};
    return false;
}

bool SystemChanges::WriteFile(const std::string& path, const std::string& bytes, unsigned mode,
                              FileError* error, bool keepOwner) {
    return ReplaceFile(path, bytes, mode, error, keepOwner);
}

bool SystemChanges::CopyFile(const std::string& source, const std::string& target, unsigned mode,
                             FileError* error) {
    return CopyFileReplacing(source, target, mode, error);
}

bool SystemChanges::RemoveFile(const std::string& path, FileError* error) {
    return RemoveFileIfPresent(path, error);
}

std::optional<int> SystemChanges::Run(const std::vector<std::string>& arguments) {
    return RunProgram(arguments);
}

void SystemChanges::Fail(const std::string& line) {
    WriteLog(line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool DryRunChanges::MakeFolder(const std::string&, FileError*) { return true; }

bool DryRunChanges::WriteFile(const std::string& path, const std::string&, unsigned mode,
                              FileError*, bool) {
    Tell(Text::WouldWrite, path + " (" + ModeText(mode) + ")");
    return true;
}

bool DryRunChanges::CopyFile(const std::string& source, const std::string& target, unsigned mode,
                             FileError* error) {
    // A source that cannot be read would fail the real run: say so now.
    std::string bytes;
    if (!ReadFileBytes(source, bytes, error)) return false;
    Tell(Text::WouldCopy, source + " -> " + target + " (" + ModeText(mode) + ")");
    return true;
}

bool DryRunChanges::RemoveFile(const std::string& path, FileError*) {
    if (Exists(path)) Tell(Text::WouldRemove, path);
    return true;
}

std::optional<int> DryRunChanges::Run(const std::vector<std::string>& arguments) {
    Tell(Text::WouldRun, CommandText(arguments));
    return 0;
}

void DryRunChanges::Fail(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void DryRunChanges::Tell(Text text, const std::string& what) {
    std::fprintf(out_, "%s: %s\n", TextOf(text, language_), what.c_str());
}

}  // namespace lv::setup
