/* SPDX-License-Identifier: MIT */
// What the installer changes on the system, behind one interface so that
// --dry-run can go through the same steps and only tell what it would change.
// Reading (xdg-mime query, desktop entries, the viewer's configuration) is not
// a change and happens in both.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "setup/posix/replace_file.h"
#include "setup/posix/setup_texts.h"

namespace lv::setup {

class Changes {
public:
    virtual ~Changes() = default;
    virtual bool MakeFolder(const std::string& path, FileError* error) = 0;
    // keepOwner: the replaced file keeps its owner and group (a file of the
    // viewer's that an administrator's run must not take from its user).
    virtual bool WriteFile(const std::string& path, const std::string& bytes, unsigned mode,
                           FileError* error, bool keepOwner = false) = 0;
    virtual bool CopyFile(const std::string& source, const std::string& target, unsigned mode,
                          FileError* error) = 0;
    // Removes a file that is there; one that is not counts as removed.
    virtual bool RemoveFile(const std::string& path, FileError* error) = 0;
    // A helper program's exit status; nothing when it could not be started.
    virtual std::optional<int> Run(const std::vector<std::string>& arguments) = 0;
    // A failure: one line for the user (and the log, when changes are made).
    virtual void Fail(const std::string& line) = 0;
    // A file that a helper program run next may change, so that Undo can put it back.
    virtual void Remember(const std::string& path) { (void)path; }
    // Takes back every change made so far (a failing installation changes nothing).
    virtual void Undo() {}
};

// Makes the changes; failures go to the installer's log and to stderr.
class SystemChanges : public Changes {
public:
    bool MakeFolder(const std::string& path, FileError* error) override;
    bool WriteFile(const std::string& path, const std::string& bytes, unsigned mode,
                   FileError* error, bool keepOwner = false) override;
    bool CopyFile(const std::string& source, const std::string& target, unsigned mode,
                  FileError* error) override;
    bool RemoveFile(const std::string& path, FileError* error) override;
    std::optional<int> Run(const std::vector<std::string>& arguments) override;
    void Fail(const std::string& line) override;
    void Remember(const std::string& path) override;
    void Undo() override;

private:
    // What stood at a path before a change: a file (its bytes and mode), a symbolic
    // link (its text: put back as a link, as a dotfile kept elsewhere is), something
    // else that is left alone, or nothing (what is there then is removed).
    enum class Was { Nothing, File, Link, Other, FolderMade };
    struct Earlier {
        std::string path;
        Was was = Was::Nothing;
        std::string bytes;  // a file's content, or a link's text
        unsigned mode = 0;
    };
    void Note(const std::string& path);
    std::vector<Earlier> journal_;
};

// Changes nothing: tells each change on `out`, failures on stderr only.
class DryRunChanges : public Changes {
public:
    DryRunChanges(std::FILE* out, Language language) : out_(out), language_(language) {}
    bool MakeFolder(const std::string& path, FileError* error) override;
    bool WriteFile(const std::string& path, const std::string& bytes, unsigned mode,
                   FileError* error, bool keepOwner = false) override;
    bool CopyFile(const std::string& source, const std::string& target, unsigned mode,
                  FileError* error) override;
    bool RemoveFile(const std::string& path, FileError* error) override;
    std::optional<int> Run(const std::vector<std::string>& arguments) override;
    void Fail(const std::string& line) override;

private:
    void Tell(Text text, const std::string& what);
    std::FILE* out_;
    Language language_;
};

}  // namespace lv::setup
