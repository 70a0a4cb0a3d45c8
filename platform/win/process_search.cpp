// SPDX-License-Identifier: MIT
#include "platform/win/process_search.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "platform/process.h"
#include "process_identity.h"

namespace lv::platform {
namespace {

constexpr DWORD kPathRoom = 1024;
constexpr DWORD kMaxProcessIds = 512;
constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x0410

static_assert(sizeof(OSVERSIONINFOA) == 148);
#if !defined(_WIN64)
static_assert(sizeof(PROCESSENTRY32) == 296);
#endif

using EnumProcessesFn = BOOL(WINAPI*)(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE process, HMODULE* modules, DWORD bytes,
                                           DWORD* bytesNeeded);
using GetModuleFileNameExAFn = DWORD(WINAPI*)(HANDLE process, HMODULE module, LPSTR name,
                                              DWORD room);

// The long form of `path`, upper-cased, in `out` (kPathRoom characters); false when the
// file does not exist or its long form does not fit.
bool UpperLongPath(const char* path, char* out) {
    DWORD length = GetLongPathNameA(path, out, kPathRoom);
    if (length == 0 || length >= kPathRoom) return false;
    UpperCaseInPlace(out, length);
    return true;
}

template <typename Fn>
Fn Bind(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Only the user's own processes in the user's session count: on a terminal server
// another user's viewer is not one this user's links may go to.
bool ProcessMatches(DWORD id, const char* wanted, const ProcessIdentity& own,
                    EnumProcessModulesFn enumModules, GetModuleFileNameExAFn moduleFileName) {
    HANDLE process = OpenProcess(kQueryAndRead, FALSE, id);
    if (process == nullptr) return false;
    bool match = false;
    HMODULE first = nullptr;
    DWORD needed = 0;
    if (SameOwner(IdentityOfHandle(process, id), own) &&
        enumModules(process, &first, sizeof first, &needed)) {
        char name[kPathRoom];
        char longName[kPathRoom];
        DWORD length = moduleFileName(process, first, name, kPathRoom);
        match = length != 0 && UpperLongPath(name, longName) && std::strcmp(wanted, longName) == 0;
    }
    CloseHandle(process);
    return match;
}

}  // namespace

bool IsNtPlatform() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool FindProcessByPsapi(const char* path) {
    HMODULE psapi = LoadLibraryA("psapi.dll");
    if (psapi == nullptr) return false;
    auto enumProcesses = Bind<EnumProcessesFn>(psapi, "EnumProcesses");
    auto enumModules = Bind<EnumProcessModulesFn>(psapi, "EnumProcessModules");
    auto moduleFileName = Bind<GetModuleFileNameExAFn>(psapi, "GetModuleFileNameExA");
    bool found = false;
    char wanted[kPathRoom];
    DWORD ids[kMaxProcessIds];
    DWORD bytes = 0;
    if (enumProcesses != nullptr && enumModules != nullptr && moduleFileName != nullptr &&
        UpperLongPath(path, wanted) && enumProcesses(ids, sizeof ids, &bytes)) {
        DWORD count = bytes / sizeof ids[0];
        const ProcessIdentity own = OwnIdentity();
        for (DWORD i = 0; i < count && !found; ++i) {
            found = ProcessMatches(ids[i], wanted, own, enumModules, moduleFileName);
        }
    }
    FreeLibrary(psapi);
    return found;
}

bool FindProcessBySnapshot(const char* path) {
    char wanted[kPathRoom];
    if (!UpperLongPath(path, wanted)) return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;  // 296 bytes in 32-bit programs
    bool found = false;
    const ProcessIdentity own = OwnIdentity();
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry)) {
        UpperCaseInPlace(entry.szExeFile, sizeof entry.szExeFile);
        found = std::strcmp(wanted, entry.szExeFile) == 0 &&
                SameOwner(IdentityOfProcess(entry.th32ProcessID), own);
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return found;
}

bool IsExecutableRunning(const char* path) {
    return IsNtPlatform() ? FindProcessByPsapi(path) : FindProcessBySnapshot(path);
}

}  // namespace lv::platform
