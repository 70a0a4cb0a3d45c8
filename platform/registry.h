// The machine-wide registry (HKEY_LOCAL_MACHINE), as far as the bridge reads it:
// open a key, read a value's bytes, close the key, delete a key by its full path.
//
// Windows: the system registry.
// Elsewhere there is no registry; the same records are read from a registry file
// in the REGEDIT4 text format (the one regedit exports and imports). Its path is
// the environment variable LV_REGISTRY_FILE, or kDefaultRegistryFile when that is
// unset or empty. A missing or unreadable file is an empty registry. Deleting a
// key rewrites the file: a new file in the same directory, synced, then renamed
// over the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lv::platform {

constexpr const char* kRegistryFileVariable = "LV_REGISTRY_FILE";
constexpr const char* kDefaultRegistryFile = "/etc/lumarra/registry.reg";

// An open key below HKEY_LOCAL_MACHINE. The destructor closes it.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens `path` (names separated by '\') below HKEY_LOCAL_MACHINE; closes any key held first.
    bool OpenMachine(const char* path);
    // Opens the subkey `name` of the open key `parent`; closes any key held first.
    bool OpenSubkey(const RegistryKey& parent, const char* name);
    // Reads the data of the value `name` (nullptr or "" for the default value), whatever its
    // type. `size` holds the room in `buffer` on entry and the bytes stored on return. False,
    // with nothing promised about `buffer`, when the key is not open, the value does not exist
    // or its data needs more room than given.
    bool Query(const char* name, void* buffer, std::uint32_t& size) const;
    // The names of the key's direct subkeys, in no particular order; none when the key is
    // not open. (From a registry file they come with their ASCII letters upper-cased.)
    std::vector<std::string> SubkeyNames() const;
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// Deletes the key at `path` below HKEY_LOCAL_MACHINE. A key that has subkeys is not deleted.
bool DeleteMachineKey(const char* path);

}  // namespace lv::platform
