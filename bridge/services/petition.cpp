#include "bridge/services/petition.h"

namespace lv::bridge {
namespace {

Petition petition;

}  // namespace

void Petition::Store(std::string_view text) {
    platform::LockGuard g(lock_);
    buffer_.Store(text.data(), static_cast<std::uint32_t>(text.size()));
    ready_ = true;
}

void Petition::Forget() {
    platform::LockGuard g(lock_);
    ready_ = false;
}

std::optional<std::uint32_t> Petition::WaitingLength() {
    platform::LockGuard g(lock_);
    if (!ready_) return std::nullopt;
    return buffer_.length();
}

bool Petition::Take(char** text, std::uint32_t* length) {
    platform::LockGuard g(lock_);
    if (!ready_) return false;
    ready_ = false;
    *text = buffer_.data();
    *length = buffer_.length();
    return true;
}

Petition& ServerPetition() { return petition; }

}  // namespace lv::bridge
