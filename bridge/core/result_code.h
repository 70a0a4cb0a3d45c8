// The results of the library's exports.
#pragma once

#include <cstdint>

namespace lv::bridge {

enum ResultCode : std::int32_t {
    Ok = 0,
    InvalidParameter = -1,
    InvalidId = -2,
    NotConnected = -3,
    UnsupportedMode = -4,
    HostNotFound = -5,
    CommunicationBroken = -6,
    UnsupportedLanguage = -7,
    BufferTooSmall = -8,
    BufferTooBig = -9,
    InvalidResponse = -10,
    NotEnoughMemory = -11,
    CannotFreeInvalidBuffer = -12,
    FunctionNotFound = -13,
    ViewerNotInstalled = -14,
    InvalidCommand = -15,
    UnknownProduct = -16,
    CannotCreateProcess = -17,
    InvalidUrl = -18,
    NoData = -19,
    SocketAlreadyConnected = -20,
};

constexpr std::int32_t kLowestResultCode = SocketAlreadyConnected;

}  // namespace lv::bridge
