#include "setup/win/resource_file.h"

#include <windows.h>

namespace lv::setup {

bool WriteResourceFile(int number, const std::string& path) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(number), "BIN");
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr && size > 0) return false;

    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes, size, &written, nullptr) != FALSE && written == size;
    const bool closed = CloseHandle(file) != FALSE;
    return ok && closed;
}

}  // namespace lv::setup
