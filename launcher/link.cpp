// SPDX-License-Identifier: MIT
#include "launcher/link.h"

namespace lv::launcher {
namespace {

// Length in bytes of the character that starts at index i.
std::size_t CharLength(std::string_view text, std::size_t i, LeadByteTest isLeadByte) {
    if (isLeadByte != nullptr && i + 1 < text.size() &&
        isLeadByte(static_cast<unsigned char>(text[i]))) {
        return 2;
    }
    return 1;
}

}  // namespace

LinkParts SplitLink(std::string_view link, LeadByteTest isLeadByte) {
    for (std::size_t i = 0; i < link.size(); i += CharLength(link, i, isLeadByte)) {
        if (link[i] == '?') {
            return {std::string(link.substr(0, i)), std::string(link.substr(i + 1))};
        }
    }
    return {std::string(link), std::string()};
}

std::string TurnScheme(std::string_view path, LeadByteTest isLeadByte) {
    std::size_t end = 0;
    for (int chars = 0; chars < 2; ++chars) {
        if (end >= path.size()) {
            return std::string(path);
        }
        end += CharLength(path, end, isLeadByte);
    }
    std::string turned = "lv";
    turned.append(path.substr(end));
    return turned;
}

bool IsQuotable(std::string_view path) {
    for (const char c : path) {
        if (c == '\'' || c == '\n') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> OpenScenarioArgument(std::string_view path) {
    if (!IsQuotable(path)) {
        return std::nullopt;
    }
    std::string argument = "'";
    argument.append(path);
    argument += '\'';
    return argument;
}

}  // namespace lv::launcher
