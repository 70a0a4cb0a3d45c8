// SPDX-License-Identifier: MIT
#include "setup/posix/changes.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

// Makes `path` the symbolic link `text` again in one step: a new link beside it, renamed
// over whatever a program put there meanwhile.
void PutBackLink(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".lvsetup-link";
    ::unlink(temporary.c_str());
    if (::symlink(text.c_str(), temporary.c_str()) != 0) return;
    if (::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

void SystemChanges::Note(const std::string& path) {
    Earlier earlier{path, Was::Nothing, {}, 0};
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        // Only a path that is surely not there is removed again by Undo.
        if (errno != ENOENT) earlier.was = Was::Other;
    } else if (S_ISREG(info.st_mode)) {
        earlier.was = ReadFileBytes(path, earlier.bytes) ? Was::File : Was::Other;
        earlier.mode = info.st_mode & 07777;
    } else if (S_ISLNK(info.st_mode)) {
        std::vector<char> text(static_cast<std::size_t>(info.st_size) + 2);
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        earlier.was =
            length >= 0 && static_cast<std::size_t>(length) < text.size() ? Was::Link : Was::Other;
        if (earlier.was == Was::Link) earlier.bytes.assign(text.data(), length);
        // A program run next may write through the link: the file it names is kept too.
        char target[PATH_MAX];
        if (::realpath(path.c_str(), target) != nullptr) Note(target);
    } else {
        earlier.was = Was::Other;
    }
    journal_.push_back(std::move(earlier));
}

void SystemChanges::Remember(const std::string& path) { Note(path); }

void SystemChanges::Undo() {
    for (auto change = journal_.rbegin(); change != journal_.rend(); ++change) {
        switch (change->was) {
            case Was::FolderMade:
                ::rmdir(change->path.c_str());
                break;
            case Was::File:
                ReplaceFile(change->path, change->bytes, change->mode, nullptr, true);
                break;
            case Was::Link:
                PutBackLink(change->path, change->bytes);
                break;
            case Was::Nothing:
                RemoveFileIfPresent(change->path);
                break;
            case Was::Other:
                break;
        }
    }
    journal_.clear();
}

bool SystemChanges::MakeFolder(const std::string& path, FileError* error) {
    // Each folder on the way that is missing now is made by this run.
    std::vector<std::string> missing;
    for (std::string folder = path; !folder.empty() && folder != "/" && !Exists(folder);
         folder = folder.substr(0, folder.rfind('/'))) {
        missing.push_back(folder);
    }
    errno = 0;
    if (xdg::MakeDirectories(path)) {
        for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
            journal_.push_back({*folder, Was::FolderMade, {}, 0});
        }
        return true;
    }
    if (error != nullptr) *error = {path, errno != 0 ? errno : ENOTDIR};
    return false;
}

bool SystemChanges::WriteFile(const std::string& path, const std::string& bytes, unsigned mode,
                              FileError* error, bool keepOwner) {
    Note(path);
    return ReplaceFile(path, bytes, mode, error, keepOwner);
}

bool SystemChanges::CopyFile(const std::string& source, const std::string& target, unsigned mode,
                             FileError* error) {
    Note(target);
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
