#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/posix/registry_text.h"

namespace lv::platform {
namespace {

constexpr const char* kMachineRoot = "HKEY_LOCAL_MACHINE\\";

struct OpenKey {
    std::shared_ptr<const regfile::Tree> tree;  // the file as read when the first key opened
    std::string path;                           // full path from the hive
};

std::string RegistryFilePath() {
    const char* chosen = std::getenv(kRegistryFileVariable);
    return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultRegistryFile;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file by a new one with `text`: written beside it under a temporary
// name, synced, given the old file's mode, then renamed over it, and the directory synced.
bool ReplaceFile(const std::string& path, const std::string& text) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) return false;
    std::string scratch = path + ".XXXXXX";
    int fd = ::mkstemp(scratch.data());
    if (fd < 0) return false;
    bool written = WriteAll(fd, text) && ::fchmod(fd, old.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(scratch.c_str(), path.c_str()) != 0) {
        ::unlink(scratch.c_str());
        return false;
    }
    std::string directory = path.substr(0, path.find_last_of('/') + 1);
    int dir = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

OpenKey* AsOpenKey(void* handle) { return static_cast<OpenKey*>(handle); }

}  // namespace

bool RegistryKey::OpenMachine(const char* path) {
    Close();
    std::optional<std::string> text = ReadFile(RegistryFilePath());
    if (!text) return false;
    auto tree = std::make_shared<const regfile::Tree>(regfile::ParseDocument(*text));
    std::string full = std::string(kMachineRoot) + path;
    if (!tree->HasKey(full)) return false;
    handle_ = new OpenKey{std::move(tree), std::move(full)};
    return true;
}

bool RegistryKey::OpenSubkey(const RegistryKey& parent, const char* name) {
    Close();
    if (!parent.IsOpen()) return false;
    const OpenKey& above = *AsOpenKey(parent.handle_);
    std::string full = above.path + '\\' + name;
    if (!above.tree->HasKey(full)) return false;
    handle_ = new OpenKey{above.tree, std::move(full)};
    return true;
}

bool RegistryKey::Query(const char* name, void* buffer, std::uint32_t& size) const {
    if (!IsOpen()) return false;
    const OpenKey& key = *AsOpenKey(handle_);
    const regfile::Value* value = key.tree->Find(key.path, name != nullptr ? name : "");
    if (value == nullptr || value->data.size() > size) return false;
    std::memcpy(buffer, value->data.data(), value->data.size());
    size = static_cast<std::uint32_t>(value->data.size());
    return true;
}

std::vector<std::string> RegistryKey::SubkeyNames() const {
    if (!IsOpen()) return {};
    const OpenKey& key = *AsOpenKey(handle_);
    return key.tree->SubkeyNames(key.path);
}

void RegistryKey::Close() {
    delete AsOpenKey(handle_);
    handle_ = nullptr;
}

bool DeleteMachineKey(const char* path) {
    std::string file = RegistryFilePath();
    std::optional<std::string> text = ReadFile(file);
    if (!text) return false;
    std::string full = std::string(kMachineRoot) + path;
    regfile::Tree before(regfile::ParseDocument(*text));
    if (!before.HasKey(full) || before.HasSubkeys(full)) return false;

    std::string rewritten = regfile::WithoutKeySections(*text, full);
    // A key that the remaining sections still bring about (one of its subkeys was created
    // and deleted again further on) is deleted by a deletion section at the end.
    if (regfile::Tree(regfile::ParseDocument(rewritten)).HasKey(full)) {
        if (!rewritten.empty() && rewritten.back() != '\n') rewritten += '\n';
        rewritten += "\n[-" + full + "]\n";
    }
    return ReplaceFile(file, rewritten);
}

}  // namespace lv::platform
