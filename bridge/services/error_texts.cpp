// SPDX-License-Identifier: MIT
// Exports that turn result codes into text (the library's own codes from its
// tables, the viewer's positive codes by asking the viewer), copy the viewer's
// last response, and set the language that the viewer is told.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bridge/core/bridge_state.h"
#include "bridge/core/result_code.h"
#include "bridge/core/text_conversion.h"
#include "bridge/services/error_text_tables.h"
#include "bridge/services/languages.h"
#include "lvbridge.h"
#include "platform/memory.h"

using namespace lv::bridge;

namespace {

// "'" + three letters + "'," + up to eight hex digits, and the terminator.
constexpr std::size_t kArgumentSize = 32;

// Zero-fills the caller's buffer of *size bytes and copies as much of the text
// as fits, with no terminator when the text fills it; *size becomes the count copied.
// A negative size is taken as 0.
void CopyToCallerBuffer(const char* text, std::size_t length, char* buffer, int32_t* size) {
    std::size_t capacity = *size > 0 ? static_cast<std::size_t>(*size) : 0;
    if (capacity > 0) std::memset(buffer, 0, capacity);
    std::size_t n = std::min(capacity, length);
    if (n > 0) std::memcpy(buffer, text, n);
    *size = static_cast<int32_t>(n);
}

// The viewer's text for one of its own codes: asked with GetErrorString.
LvResult AskViewerForText(std::size_t language, int32_t code, char** text) {
    char args[kArgumentSize];
    std::snprintf(args, sizeof args, "'%s',%x", kLanguageCodes[language],
                  static_cast<unsigned>(code));
    LvResult r = RunCommand("GetErrorString", args);
    if (r != Ok) return r;
    std::string response = LastResponse();
    char* block = lv::platform::CopyToBlock(response.data(), response.size());
    if (block == nullptr) return NotEnoughMemory;
    *text = block;
    return Ok;
}

}  // namespace

extern "C" {

LVBRIDGE_EXPORT LvResult LVAPI LvGetErrorStringA(const char* language, int32_t code, char** text) {
    if (language == nullptr) return UnsupportedLanguage;
    std::size_t index = FindLanguage(language);
    if (index == kNoLanguage) index = kEnglish;
    if (code > 0) return AskViewerForText(index, code, text);
    if (code < kLowestResultCode) return InvalidParameter;
    const char* tableText = ErrorTableText(index, code);
    char* block = lv::platform::CopyToBlock(tableText, std::strlen(tableText));
    *text = block;
    return block == nullptr ? NotEnoughMemory : Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvGetErrorMessageA(const char* language, int32_t code, char* buffer,
                                                  int32_t* size) {
    char* text = nullptr;
    LvResult r = LvGetErrorStringA(language, code, &text);
    if (text != nullptr) {
        CopyToCallerBuffer(text, std::strlen(text), buffer, size);
        lv::platform::FreeBlock(text);
    }
    return r;
}

LVBRIDGE_EXPORT LvResult LVAPI LvLastLumarraErrorMessageA(char* buffer, int32_t* size) {
    WithLastResponse([&](std::string_view response) {
        CopyToCallerBuffer(response.data(), response.size(), buffer, size);
    });
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvSetLanguageA(const char* language) {
    if (language == nullptr || strnlen(language, 4) != 3) return UnsupportedLanguage;
    // An unknown code keeps the current language, which is sent again.
    const std::size_t current = ChooseLanguage(FindLanguage(language));
    char args[kArgumentSize];
    std::snprintf(args, sizeof args, "'%s'", kLanguageCodes[current]);
    return RunCommand("LvSetLanguage", args);
}

LVBRIDGE_EXPORT LvResult LVAPI LvSetLanguageW(const LvWChar* language) {
    if (language == nullptr) return UnsupportedLanguage;
    char* narrow = WideToNarrow(language);
    if (narrow == nullptr) return NotEnoughMemory;
    LvResult r = LvSetLanguageA(narrow);
    lv::platform::FreeBlock(narrow);
    return r;
}

}  // extern "C"
