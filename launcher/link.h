/* SPDX-License-Identifier: MIT */
// The link's text: where it splits into path and query, and how the path turns
// into the viewer's own link for OPEN_SCENARIO.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv::launcher {

// Tells whether a byte starts a two-byte character in the ANSI code page.
using LeadByteTest = bool (*)(unsigned char byte);

struct LinkParts {
    std::string path;
    std::string query;  // empty when the link has no "?" or ends in one
};

// Splits at the first "?" met while walking the link character by character, so
// that the second byte of a two-byte character never counts. Nothing is decoded.
// Without a lead-byte test every byte is a character of its own.
LinkParts SplitLink(std::string_view link, LeadByteTest isLeadByte = nullptr);

// Replaces the first two characters of the path by "lv" (lwtp:// becomes
// lvtp://), whatever they are; a path of fewer than two characters stays as it is.
std::string TurnScheme(std::string_view path, LeadByteTest isLeadByte = nullptr);

// Whether the path can stand between single quotes as one text in the viewer's
// command: it holds no single quote, which would end the text, and no line feed, which
// ends a command in the frame protocol (the rest of the path would be read as a command
// of the link's own). Other bytes go as they are.
bool IsQuotable(std::string_view path);

// The OPEN_SCENARIO argument text: the path between single quotes, unescaped.
// A path that is not quotable gets no text.
std::optional<std::string> OpenScenarioArgument(std::string_view path);

}  // namespace lv::launcher
