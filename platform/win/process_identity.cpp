// SPDX-License-Identifier: MIT
#include "process_identity.h"

namespace lv::platform {

ProcessIdentity IdentityOfHandle(HANDLE process, DWORD id) {
    ProcessIdentity identity;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return identity;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    DWORD session = 0;
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ProcessIdToSessionId(id, &session)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        const DWORD length = GetLengthSid(user->User.Sid);
        const auto* bytes = static_cast<const std::uint8_t*>(user->User.Sid);
        identity.userSid.assign(bytes, bytes + length);
        identity.session = session;
        identity.known = IsValidSid(user->User.Sid) != FALSE;
    }
    CloseHandle(token);
    return identity;
}

ProcessIdentity OwnIdentity() {
    return IdentityOfHandle(GetCurrentProcess(), GetCurrentProcessId());
}

ProcessIdentity IdentityOfProcess(DWORD id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return {};
    ProcessIdentity identity = IdentityOfHandle(process, id);
    CloseHandle(process);
    return identity;
}

bool SameOwner(const ProcessIdentity& a, const ProcessIdentity& b) {
    if (!a.known || !b.known || a.session != b.session) return false;
    return EqualSid(const_cast<std::uint8_t*>(a.userSid.data()),
                    const_cast<std::uint8_t*>(b.userSid.data())) != FALSE;
}

}  // namespace lv::platform
