// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/registry_encoding.h"
#include "platform/posix/registry_text.h"
#include "platform/posix/replace_file.h"
#include "platform/posix/safe_folder.h"

namespace lv::platform {
namespace {

constexpr const char* kMachineRoot = "HKEY_LOCAL_MACHINE\\";
// As many links as the system follows in one path.
constexpr int kMaxFileLinks = 40;

std::string RegistryFilePath() {
    const char* chosen = std::getenv(kRegistryFileVariable);
    return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultRegistryFile;
}

// Why the records file must not be believed, or "" when it may be: whoever can write
// it chooses the program that every link starts.
std::string Distrust(const struct stat& info) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::string("writable by group or others (mode ") + mode + ")";
    }
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
        return "owned by uid " + std::to_string(info.st_uid) +
               ", neither root nor this user (uid " + std::to_string(::geteuid()) + ")";
    }
    return "";
}

std::string RecordsFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder of the records file, and of the file a symbolic link names (each link of
// a chain in turn), must be safe too: the way to each folder is judged as given.
std::string FoldersDistrust(std::string path) {
    for (int links = 0; links <= kMaxFileLinks; ++links) {
        if (std::string why = FolderDistrust(RecordsFolderOf(path), ::geteuid()); !why.empty()) {
            return why;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) return "";
        const std::string text(target, static_cast<std::size_t>(length));
        path = text[0] == '/' ? text : RecordsFolderOf(path) + "/" + text;
    }
    return std::string("too many symbolic links");
}

struct FileRead {
    std::optional<std::string> bytes;  // nothing: missing, unreadable or refused
    std::string problem;               // why there are no bytes
};

// Reads the file through one descriptor, so the file checked is the file read.
FileRead ReadTrustedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {std::nullopt, std::strerror(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        FileRead failed{std::nullopt, std::strerror(errno)};
        ::close(fd);
        return failed;
    }
    std::string why = Distrust(info);
    if (why.empty()) {
        // Whoever may rename in its folder (or above) can put another file in its place.
        why = FoldersDistrust(path);
    }
    if (!why.empty()) {
        ::close(fd);
        return {std::nullopt, "refused: " + why};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            FileRead failed{std::nullopt, std::strerror(errno)};
            ::close(fd);
            return failed;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {std::move(bytes), ""};
}

std::optional<regfile::DecodedText> ReadRecords(const std::string& path) {
    FileRead read = ReadTrustedFile(path);
    if (!read.bytes) return std::nullopt;
    return regfile::DecodeRegistryBytes(*read.bytes);
}

// Replaces the file by a new one with `text` and the old file's mode, in one step.
bool ReplaceFile(const std::string& path, const std::string& text) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) return false;
    return ReplaceFileAtomically(path, text, old.st_mode & 07777) == 0;
}

}  // namespace

bool RegistryKey::OpenMachine(const char* path) {
    Close();
    std::optional<regfile::DecodedText> read = ReadRecords(RegistryFilePath());
    if (!read) return false;
    auto tree = std::make_shared<const regfile::Tree>(regfile::ParseDocument(read->text));
    std::string full = std::string(kMachineRoot) + path;
    if (!tree->HasKey(full)) return false;
    native_ = {std::move(tree), std::move(full)};
    return true;
}

bool RegistryKey::OpenSubkey(const RegistryKey& parent, const char* name) {
    Close();
    if (!parent.IsOpen()) return false;
    const native::RegistryKey& above = parent.native_;
    std::string full = above.path + '\\' + name;
    if (!above.tree->HasKey(full)) return false;
    native_ = {above.tree, std::move(full)};
    return true;
}

bool RegistryKey::Query(const char* name, void* buffer, std::uint32_t& size) const {
    if (!IsOpen()) return false;
    const regfile::Value* value = native_.tree->Find(native_.path, name != nullptr ? name : "");
    if (value == nullptr || value->data.size() > size) return false;
    std::memcpy(buffer, value->data.data(), value->data.size());
    size = static_cast<std::uint32_t>(value->data.size());
    return true;
}

std::vector<std::string> RegistryKey::SubkeyNames() const {
    if (!IsOpen()) return {};
    return native_.tree->SubkeyNames(native_.path);
}

void RegistryKey::Close() { native_ = {}; }

bool RegistryKey::IsOpen() const { return native_.tree != nullptr; }

bool DeleteMachineKey(const char* path) {
    std::string file = RegistryFilePath();
    std::optional<regfile::DecodedText> read = ReadRecords(file);
    if (!read) return false;
    const std::string& text = read->text;
    std::string full = std::string(kMachineRoot) + path;
    regfile::Tree before(regfile::ParseDocument(text));
    if (!before.HasKey(full) || before.HasSubkeys(full)) return false;

    std::string rewritten = regfile::WithoutKeySections(text, full);
    // A key that the remaining sections still bring about (one of its subkeys was created
    // and deleted again further on) is deleted by a deletion section at the end.
    if (regfile::Tree(regfile::ParseDocument(rewritten)).HasKey(full)) {
        const std::string_view end = regfile::LineEndOf(text);
        if (!rewritten.empty() && rewritten.back() != '\n') rewritten += end;
        rewritten += std::string(end) + "[-" + full + "]" + std::string(end);
    }
    return ReplaceFile(file, regfile::EncodeRegistryText(rewritten, read->form));
}

std::string DescribeRecordsSource(const char* path) {
    const std::string file = RegistryFilePath();
    FileRead read = ReadTrustedFile(file);
    if (!read.bytes) return "records file " + file + ": " + read.problem;
    regfile::DecodedText decoded = regfile::DecodeRegistryBytes(*read.bytes);
    const char* form = decoded.form == regfile::ByteForm::kUtf16Le    ? "UTF-16LE"
                       : decoded.form == regfile::ByteForm::kUtf8Mark ? "UTF-8 with mark"
                                                                      : "8-bit";
    regfile::Document document = regfile::ParseDocument(decoded.text);
    if (!document.valid) {
        return "records file " + file + " (" + form + "): not a registry file (first line)";
    }
    const bool found = regfile::Tree(document).HasKey(std::string(kMachineRoot) + path);
    return "records file " + file + " (" + form + "): " + (found ? "key found" : "no key ") +
           (found ? "" : path);
}

}  // namespace lv::platform
