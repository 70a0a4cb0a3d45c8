/* SPDX-License-Identifier: MIT */
// The three languages of the error texts, and the library's current language,
// which LvSetLanguageA/W set and pass on to the viewer.
#pragma once

#include <cstddef>

namespace lv::bridge {

constexpr std::size_t kEnglish = 0;
constexpr std::size_t kNoLanguage = static_cast<std::size_t>(-1);

// Index of the language whose code equals the text's first three characters
// (letter case counting); kNoLanguage when none does.
std::size_t FindLanguage(const char* text);

// The current language index: English at load, kept across connections.
std::size_t CurrentLanguage();
// Makes a known index the current language; gives the language then in effect
// (the index, or the current one for an unknown index), in one step.
std::size_t ChooseLanguage(std::size_t index);

}  // namespace lv::bridge
