// SPDX-License-Identifier: MIT
#include "launcher/move_to.h"

#include <charconv>

namespace lv::launcher {
namespace {

// One "%.3f" field. to_chars writes as printf does in the C locale; the buffer
// holds the largest double (309 digits) with its sign and three decimals.
void AppendFixed3(std::string& out, double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    out.append(buffer, result.ptr);
}

}  // namespace

std::string MoveToArgument(const CameraRequest& request) {
    std::string out = "33, 'L', ";
    AppendFixed3(out, request.x);
    out += ", ";
    AppendFixed3(out, request.y + kMoveToYOffset);
    out += ", 1, ";
    AppendFixed3(out, request.z);
    out += ", ";
    AppendFixed3(out, request.heading);
    out += ", ";
    AppendFixed3(out, request.pitch);
    out += ", ";
    AppendFixed3(out, 0.0);
    out += ", 0";
    return out;
}

}  // namespace lv::launcher
