/* SPDX-License-Identifier: MIT */
// The library's texts for its own result codes (0 to -20) in its three
// languages, as Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lv::bridge {

constexpr std::size_t kLanguageCount = 3;
constexpr std::size_t kErrorTextCount = 21;  // codes 0, -1, ..., -20

// Language codes by language index: "eng", "spa", "cat".
extern const char* const kLanguageCodes[kLanguageCount];

// The text of code (0 to -20) in the language with that index; nullptr for any
// other code or index.
const char* ErrorTableText(std::size_t language, std::int32_t code);

}  // namespace lv::bridge
