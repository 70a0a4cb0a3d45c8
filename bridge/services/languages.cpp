// SPDX-License-Identifier: MIT
#include "bridge/services/languages.h"

#include <atomic>
#include <cstring>

#include "bridge/services/error_text_tables.h"

namespace lv::bridge {
namespace {

// Set and read on any caller's thread (and in callbacks).
std::atomic<std::size_t> currentLanguage{kEnglish};

}  // namespace

std::size_t FindLanguage(const char* text) {
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        // Stops at the text's end: a shorter text matches nothing.
        if (std::strncmp(text, kLanguageCodes[i], 3) == 0) return i;
    }
    return kNoLanguage;
}

std::size_t CurrentLanguage() { return currentLanguage.load(); }

std::size_t ChooseLanguage(std::size_t index) {
    if (index >= kLanguageCount) return currentLanguage.load();
    currentLanguage.store(index);
    return index;
}

}  // namespace lv::bridge
