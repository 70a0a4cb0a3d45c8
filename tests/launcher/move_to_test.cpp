// SPDX-License-Identifier: MIT
// The MOVE_TO argument text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/camera_request.h"
#include "launcher/move_to.h"

namespace lv::launcher {
namespace {

std::string MoveToFor(const char* query) {
    return MoveToArgument(CompleteHeading(ParseQuery(query)));
}

struct MoveToCase {
    const char* query;
    const char* argument;
};

class MoveToArgumentTest : public testing::TestWithParam<MoveToCase> {};

// "-"? digits "." three digits: how "%.3f" writes a finite number.
bool IsFiniteFixed3(std::string field) {
    if (!field.empty() && field[0] == '-') field.erase(0, 1);
    const std::size_t point = field.find('.');
    if (point == 0 || point == std::string::npos || field.size() - point != 4) return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (i != point && (field[i] < '0' || field[i] > '9')) return false;
    }
    return true;
}

// Ten fields, each finite: no "inf" or "nan" and exactly three decimals where fixed.
void ExpectTenFiniteFields(const std::string& argument) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = argument.find(", ", at);
        fields.push_back(argument.substr(at, comma - at));
        if (comma == std::string::npos) break;
        at = comma + 2;
    }
    ASSERT_EQ(fields.size(), 10u) << argument;
    for (int f : {2, 3, 5, 6, 7, 8}) {
        EXPECT_TRUE(IsFiniteFixed3(fields[f])) << fields[f] << " in " << argument;
    }
}

TEST_P(MoveToArgumentTest, FormatsTheTenFields) {
    const std::string argument = MoveToFor(GetParam().query);
    if (GetParam().argument != nullptr) {
        EXPECT_EQ(argument, GetParam().argument);
    }
    ExpectTenFiniteFields(argument);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, MoveToArgumentTest,
    testing::Values(
        MoveToCase{"x=100&y=200&targetx=200&targety=300",
                   "33, 'L', 100.000, 10000200.000, 1, 1000.000, 45.000, 15.000, 0.000, 0"},
        MoveToCase{"b?c", "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"&&&", "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"targetx=10",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 90.000, 15.000, 0.000, 0"},
        MoveToCase{"targety=-5",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 180.000, 15.000, 0.000, 0"},
        MoveToCase{"targetx=-1",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 270.000, 15.000, 0.000, 0"},
        MoveToCase{"targety=9",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"heading=30&targetx=10",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 30.000, 15.000, 0.000, 0"},
        MoveToCase{"heading=400",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 400.000, 15.000, 0.000, 0"},
        MoveToCase{"y=5", "33, 'L', 0.000, 10000005.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"y=5&targetx=5&targety=10",
                   "33, 'L', 0.000, 10000005.000, 1, 1000.000, 45.000, 15.000, 0.000, 0"},
        MoveToCase{"X=5&TargetY=3",
                   "33, 'L', 5.000, 10000000.000, 1, 1000.000, 300.964, 15.000, 0.000, 0"},
        MoveToCase{"x=1%2E5", "33, 'L', 1.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"x=abc&x=",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"x=1.5e2",
                   "33, 'L', 150.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"x=1&x=2", "33, 'L', 2.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"x=-1.2345&y=-10000000.5&z=-0.0004&pitch=-90",
                   "33, 'L', -1.234, -0.500, 1, -0.000, 0.000, -90.000, 0.000, 0"},
        MoveToCase{"x=1234567.8915&z=1e15",
                   "33, 'L', 1234567.891, 10000000.000, 1, 1000000000000000.000, 0.000, 15.000, "
                   "0.000, 0"},
        // Numbers that are not finite count as absent: ten finite fields always.
        MoveToCase{"heading=1e400",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"x=1e400&targetx=1e400",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"x=-1.7976931348623157e308&targetx=1.7976931348623157e308&y=1e308", nullptr},
        // A heading completed from a target straight up the +y axis is 0.000 (never
        // -0.000, whatever the sign of a zero); a heading given is written as given.
        MoveToCase{"targetx=-0&targety=5",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"},
        MoveToCase{"heading=-0.0004",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, -0.000, 15.000, 0.000, 0"},
        MoveToCase{"heading=-0.0005001",
                   "33, 'L', 0.000, 10000000.000, 1, 1000.000, -0.001, 15.000, 0.000, 0"}));

// Every fixed field is written as the C library's "%.3f" writes it in the C locale.
TEST(MoveToArgumentTest, FixedFieldsMatchPrintfInTheCLocale) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const double values[] = {0.0005, 0.0015,  2.0005,  1.0 / 3,  -2.0 / 3, 123456789.0625,
                             1e-300, -1e-300, 0.9995,  999.9995, 1e22,     1.7976931348623157e308,
                             -0.0,   4.35,    1e7 / 3, 0.125,    0.375,    2.5e-3};
    for (double value : values) {
        CameraRequest request;
        request.pitch = value;
        const std::string argument = MoveToArgument(request);
        std::string expected(400, '\0');
        expected.resize(std::snprintf(expected.data(), expected.size(), "%.3f", value));
        const std::string fieldAndTail = expected + ", 0.000, 0";
        ASSERT_GE(argument.size(), fieldAndTail.size());
        EXPECT_EQ(argument.substr(argument.size() - fieldAndTail.size()), fieldAndTail) << value;
    }
}

}  // namespace
}  // namespace lv::launcher
