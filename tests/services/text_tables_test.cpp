// SPDX-License-Identifier: MIT
// Language lookup and the bounds of the text tables (their bytes are checked
// through the exports, in the error-text tests).
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/services/error_text_tables.h"
#include "bridge/services/languages.h"

namespace lv::bridge {
namespace {

TEST(LanguagesTest, FirstThreeCharactersNameTheLanguage) {
    struct Case {
        const char* text;
        std::size_t index;
    };
    const Case cases[] = {
        {"eng", 0},          {"spa", 1},        {"cat", 2},           {"catalan", 2},
        {"spanish", 1},      {"english", 0},    {"ENG", kNoLanguage}, {"Spa", kNoLanguage},
        {"ca", kNoLanguage}, {"", kNoLanguage}, {"fra", kNoLanguage}, {" eng", kNoLanguage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindLanguage(c.text), c.index);
    }
}

TEST(LanguagesTest, CurrentLanguageTakesOnlyKnownIndexes) {
    EXPECT_EQ(CurrentLanguage(), kEnglish);
    EXPECT_EQ(ChooseLanguage(2), 2u);
    EXPECT_EQ(CurrentLanguage(), 2u);
    EXPECT_EQ(ChooseLanguage(3), 2u);
    EXPECT_EQ(CurrentLanguage(), 2u);
    EXPECT_EQ(ChooseLanguage(kEnglish), kEnglish);
    EXPECT_EQ(CurrentLanguage(), kEnglish);
}

TEST(ErrorTableTest, HoldsTwentyOneTextsPerLanguage) {
    for (std::size_t language = 0; language < kLanguageCount; ++language) {
        for (std::int32_t code = 0; code >= -20; --code) {
            const char* text = ErrorTableText(language, code);
            ASSERT_NE(text, nullptr) << language << " " << code;
            EXPECT_GT(std::strlen(text), 0u);
        }
        EXPECT_EQ(ErrorTableText(language, 1), nullptr);
        EXPECT_EQ(ErrorTableText(language, -21), nullptr);
    }
    EXPECT_EQ(ErrorTableText(kLanguageCount, 0), nullptr);
    EXPECT_STREQ(kLanguageCodes[0], "eng");
    EXPECT_STREQ(kLanguageCodes[1], "spa");
    EXPECT_STREQ(kLanguageCodes[2], "cat");
}

}  // namespace
}  // namespace lv::bridge
