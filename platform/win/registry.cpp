#include "platform/registry.h"

#include <windows.h>

namespace lv::platform {
namespace {

HKEY AsKey(void* handle) { return static_cast<HKEY>(handle); }

}  // namespace

bool RegistryKey::OpenMachine(const char* path) {
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return false;
    handle_ = key;
    return true;
}

bool RegistryKey::OpenSubkey(const RegistryKey& parent, const char* name) {
    Close();
    if (!parent.IsOpen()) return false;
    HKEY key = nullptr;
    if (RegOpenKeyA(AsKey(parent.handle_), name, &key) != ERROR_SUCCESS) return false;
    handle_ = key;
    return true;
}

bool RegistryKey::Query(const char* name, void* buffer, std::uint32_t& size) const {
    if (!IsOpen()) return false;
    DWORD room = size;
    LONG status =
        RegQueryValueExA(AsKey(handle_), name, nullptr, nullptr, static_cast<BYTE*>(buffer), &room);
    if (status != ERROR_SUCCESS) return false;
    size = room;
    return true;
}

std::vector<std::string> RegistryKey::SubkeyNames() const {
    std::vector<std::string> names;
    if (!IsOpen()) return names;
    char name[256];  // a key name has at most 255 characters
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        LONG status =
            RegEnumKeyExA(AsKey(handle_), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

void RegistryKey::Close() {
    if (handle_ == nullptr) return;
    RegCloseKey(AsKey(handle_));
    handle_ = nullptr;
}

bool DeleteMachineKey(const char* path) {
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS;
}

}  // namespace lv::platform
