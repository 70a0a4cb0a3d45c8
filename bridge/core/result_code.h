/* SPDX-License-Identifier: MIT */
// The results of the library's exports, named for the code inside: the values
// are the header's LV_* codes, so the two cannot drift apart.
#pragma once

#include <cstdint>

#include "lvbridge.h"

namespace lv::bridge {

enum ResultCode : std::int32_t {
    Ok = LV_OK,
    InvalidParameter = LV_INVALID_PARAMETER,
    InvalidId = LV_INVALID_ID,
    NotConnected = LV_NOT_CONNECTED,
    UnsupportedMode = LV_UNSUPPORTED_MODE,
    HostNotFound = LV_HOST_NOT_FOUND,
    CommunicationBroken = LV_COMMUNICATION_BROKEN,
    UnsupportedLanguage = LV_UNSUPPORTED_LANGUAGE,
    BufferTooSmall = LV_BUFFER_TOO_SMALL,
    BufferTooBig = LV_BUFFER_TOO_BIG,
    InvalidResponse = LV_INVALID_RESPONSE,
    NotEnoughMemory = LV_NOT_ENOUGH_MEMORY,
    CannotFreeInvalidBuffer = LV_CANNOT_FREE_INVALID_BUFFER,
    FunctionNotFound = LV_FUNCTION_NOT_FOUND,
    ViewerNotInstalled = LV_VIEWER_NOT_INSTALLED,
    InvalidCommand = LV_INVALID_COMMAND,
    UnknownProduct = LV_UNKNOWN_PRODUCT,
    CannotCreateProcess = LV_CANNOT_CREATE_PROCESS,
    InvalidUrl = LV_INVALID_URL,
    NoData = LV_NO_DATA,
    SocketAlreadyConnected = LV_SOCKET_ALREADY_CONNECTED,
};

constexpr std::int32_t kLowestResultCode = SocketAlreadyConnected;

}  // namespace lv::bridge
