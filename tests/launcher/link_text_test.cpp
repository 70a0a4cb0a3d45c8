// SPDX-License-Identifier: MIT
// The link's text: split at the first "?", the scheme turned to "lv", and the
// quoted OPEN_SCENARIO argument.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher/link.h"

namespace lv::launcher {
namespace {

// A code page in which 0x81..0x9F start two-byte characters (as in Shift-JIS).
bool TestLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

struct SplitCase {
    const char* link;
    LeadByteTest leadBytes;
    const char* path;
    const char* query;
};

class SplitLinkTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinkTest, SplitsAtTheFirstQuestionMarkOnly) {
    const SplitCase& c = GetParam();
    const LinkParts parts = SplitLink(c.link, c.leadBytes);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.query, c.query);
}

INSTANTIATE_TEST_SUITE_P(
    Links, SplitLinkTest,
    testing::Values(SplitCase{"lwtp://demo/harbour.lws", nullptr, "lwtp://demo/harbour.lws", ""},
                    SplitCase{"lwtp://demo/a.lws?x=1&y=2", nullptr, "lwtp://demo/a.lws", "x=1&y=2"},
                    SplitCase{"lwtp://demo/a.lws?", nullptr, "lwtp://demo/a.lws", ""},
                    SplitCase{"?x=1", nullptr, "", "x=1"}, SplitCase{"?", nullptr, "", ""},
                    SplitCase{"a?b?c", nullptr, "a", "b?c"},
                    SplitCase{"a%3Fb?x=1%2E5", nullptr, "a%3Fb", "x=1%2E5"},
                    SplitCase{"", nullptr, "", ""},
                    // The second byte of a two-byte character is never a "?".
                    SplitCase{"p\x81?q?x=1", &TestLeadByte, "p\x81?q", "x=1"},
                    SplitCase{"p\x81?q?x=1", nullptr, "p\x81", "q?x=1"},
                    // A lead byte as the very last byte stands alone.
                    SplitCase{"p?\x81", &TestLeadByte, "p", "\x81"}));

struct TurnCase {
    const char* path;
    LeadByteTest leadBytes;
    const char* turned;
};

class TurnSchemeTest : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnSchemeTest, ReplacesTheFirstTwoCharacters) {
    const TurnCase& c = GetParam();
    EXPECT_EQ(TurnScheme(c.path, c.leadBytes), c.turned);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TurnSchemeTest,
    testing::Values(TurnCase{"lwtp://demo/harbour.lws", nullptr, "lvtp://demo/harbour.lws"},
                    TurnCase{"http://x", nullptr, "lvtp://x"},  // no test of the scheme
                    TurnCase{"ab", nullptr, "lv"}, TurnCase{"abc", nullptr, "lvc"},
                    TurnCase{"a", nullptr, "a"}, TurnCase{"", nullptr, ""},
                    // A two-byte character counts as one character.
                    TurnCase{"\x81\x40xyz", &TestLeadByte, "lvyz"},
                    TurnCase{"\x81\x40", &TestLeadByte, "\x81\x40"}));

struct OpenCase {
    const char* path;
    std::optional<std::string> argument;
};

class OpenScenarioArgumentTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenScenarioArgumentTest, QuotesThePathUnescaped) {
    const OpenCase& c = GetParam();
    EXPECT_EQ(OpenScenarioArgument(c.path), c.argument);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenScenarioArgumentTest,
    testing::Values(
        OpenCase{"lvtp://demo/harbour.lws", "'lvtp://demo/harbour.lws'"}, OpenCase{"", "''"},
        OpenCase{"lv", "'lv'"}, OpenCase{"lvtp://a b\"c%27", "'lvtp://a b\"c%27'"},
        OpenCase{"lvtp://o'brien/x.lws", std::nullopt}, OpenCase{"'", std::nullopt},
        // A line feed ends the command: the rest would be one of the link's own.
        OpenCase{"lvtp://a)\nEXE EVIL(x)\n", std::nullopt}, OpenCase{"\n", std::nullopt},
        // Other control bytes end nothing: they go as they are.
        OpenCase{"lvtp://a\rb", "'lvtp://a\rb'"}, OpenCase{"lvtp://a\x1b[2J", "'lvtp://a\x1b[2J'"},
        OpenCase{"lvtp://a\x01\x7f", "'lvtp://a\x01\x7f'"},
        OpenCase{"lvtp://a\tb", "'lvtp://a\tb'"}, OpenCase{"\x1f", "'\x1f'"},
        // Bytes from 0x80 up are characters of the code page; 0x20 and 0x7E pass.
        OpenCase{"lvtp://\x80\xff ~", "'lvtp://\x80\xff ~'"}));

TEST(OpenScenarioArgumentTest, OnlyAQuoteOrALineFeedIsRefused) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string path = std::string("lvtp://a") + static_cast<char>(byte) + "b";
        const bool refused = byte == '\n' || byte == '\'';
        EXPECT_EQ(OpenScenarioArgument(path).has_value(), !refused) << "byte " << byte;
    }
}

}  // namespace
}  // namespace lv::launcher
