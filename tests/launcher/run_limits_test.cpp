// SPDX-License-Identifier: MIT
// The launcher's limits as the environment sets them: the cap always, the silence
// limit only when asked for (an honest viewer may load for minutes without a word).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher/deadline.h"
#include "support/environment.h"

namespace lv::launcher {
namespace {

TEST(RunLimits, OnlyTheCapHoldsUnlessASilenceLimitIsSet) {
    struct Case {
        std::optional<std::string> silence, cap;
        std::uint32_t silenceMs, capMs;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, kNoSilenceLimit, 600000},
        {"", "", kNoSilenceLimit, 600000},
        {"2000", "5000", 2000, 5000},
        {"0", "0", kNoSilenceLimit, 600000},
        {"3600001", "abc", kNoSilenceLimit, 600000},
        {"3600000", "1", 3600000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silence.value_or("(unset)") + " / " + c.cap.value_or("(unset)"));
        test::ScopedEnvironment environment;
        if (c.silence) {
            environment.Set(kSilenceVariable, *c.silence);
        } else {
            environment.Unset(kSilenceVariable);
        }
        if (c.cap) {
            environment.Set(kDeadlineVariable, *c.cap);
        } else {
            environment.Unset(kDeadlineVariable);
        }
        const RunLimits limits = LimitsFromEnvironment();
        EXPECT_EQ(limits.silenceMs, c.silenceMs);
        EXPECT_EQ(limits.capMs, c.capMs);
    }
}

}  // namespace
}  // namespace lv::launcher
