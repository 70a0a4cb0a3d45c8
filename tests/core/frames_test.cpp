// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/core/frames.h"
#include "bridge/core/result_code.h"
#include "bridge/core/socket_channel.h"
#include "core/connected_channel.h"
#include "support/raw_socket.h"

using namespace lv::bridge;
using lv::test::ConnectedChannel;
using lv::test::FrameBytes;
using lv::test::ToHex;

TEST(Frames, BuildTexts) {
    EXPECT_EQ(BuildExeText("MOVE_TO", ""), "EXE MOVE_TO()\n");
    EXPECT_EQ(BuildExeText("LvSetLanguage", "'eng'"), "EXE LvSetLanguage('eng')\n");
    EXPECT_EQ(BuildExeText("LvSetLanguage", "'eng'").size(), 25u);
    EXPECT_EQ(BuildSysText("FLUSH"), "SYS FLUSH\n");
}

TEST(Frames, ParseBodies) {
    struct Case {
        std::string body;
        bool parsed;
        std::string name;
        std::string args;
    } cases[] = {
        {"EXE MOVE_TO()\n", true, "MOVE_TO", ""},
        {"EXE f(a)b)\n", true, "f", "a)b"},
        {"EXE A(B(x))\n", true, "A", "B(x)"},
        {"EXE noparen\n", true, "noparen\n", ""},
        {"EXE f(a\nb)\n", true, "f", "ab"},  // line feeds inside arguments are lost
        {"EXE f(x)", true, "f", "x"},        // ")" at the very end is dropped
        {"SYS FLUSH\n", true, "SYS", "FLUSH"},
        {"SYS \n", true, "SYS", ""},
        {"EX", false, "", ""},
        {"RET 0,0,", false, "", ""},
    };
    for (const auto& c : cases) {
        Message m;
        const auto length = static_cast<std::uint32_t>(c.body.size());
        bool parsed = c.body.rfind("SYS", 0) == 0 ? ParseSysBody(c.body.data(), length, m)
                                                  : ParseExeBody(c.body.data(), length, m);
        EXPECT_EQ(parsed, c.parsed) << c.body;
        if (!c.parsed) {
            EXPECT_EQ(m.kind, None);
            continue;
        }
        EXPECT_EQ(m.kind, Command) << c.body;
        EXPECT_EQ(m.name, c.name) << c.body;
        EXPECT_EQ(m.args, c.args) << c.body;
    }
}

TEST(Frames, ParseRetHeader) {
    struct Case {
        std::string text;
        std::int32_t code;
        const char* response;  // nullptr: no response
    } cases[] = {
        {"RET 0,6,OK_ACK", 0, "OK_ACK"},
        {"RET 5,3,abc", 5, "abc"},
        {"RET 3,0,", 3, nullptr},
        {"RET -3,2,xy", InvalidResponse, nullptr},
        // An empty code field reads as 0; a code beyond 2^31-1 would wrap to a
        // library code and is unreadable.
        {"RET ,2,ab", 0, "ab"},
        {"RET ", 0, nullptr},
        {"RET ,x", 0, nullptr},
        {"RET 2147483648,2,ab", InvalidResponse, nullptr},
        {"RET 4294967290,2,ab", InvalidResponse, nullptr},
        {"RET 7", 7, nullptr},
        {"RET 7,", 7, nullptr},
        {"RET 7,3abc", 7, nullptr},
        {"RET 7,x,abc", 7, nullptr},
        {"RTE 0,1,a", InvalidResponse, nullptr},
        {"RET", InvalidResponse, nullptr},
        {"RET 5,100,abc", 5, "abc"},  // a declared length beyond the text is bounded
        {std::string("RET 0,3,a\0b", 11), 0, "a\0b"},
    };
    for (const auto& c : cases) {
        std::uint32_t length = 12345;
        std::int32_t code = 99;
        const char* response =
            ParseRetHeader(c.text.c_str(), static_cast<std::uint32_t>(c.text.size()), length, code);
        EXPECT_EQ(code, c.code) << c.text;
        if (c.response == nullptr) {
            EXPECT_EQ(response, nullptr) << c.text;
        } else {
            ASSERT_NE(response, nullptr) << c.text;
            std::string expected =
                c.text.size() == 11 ? std::string(c.response, 3) : std::string(c.response);
            EXPECT_EQ(std::string(response, length), expected) << c.text;
        }
    }
}

TEST(Frames, BytesOnTheWire) {
    ConnectedChannel link;
    ASSERT_EQ(SendSysFrame(link.channel, "FLUSH"), Ok);
    EXPECT_EQ(ToHex(link.peer.ReadExact(14).value_or("")),
              "0A 00 00 00 53 59 53 20 46 4C 55 53 48 0A");
    ASSERT_EQ(SendRetFrame(link.channel, 0, "OK_ACK", 6), Ok);
    EXPECT_EQ(ToHex(link.peer.ReadExact(18).value_or("")),
              "0E 00 00 00 52 45 54 20 30 2C 36 2C 4F 4B 5F 41 43 4B");
    ASSERT_EQ(SendRetFrame(link.channel, -4, nullptr, 0), Ok);
    EXPECT_EQ(link.peer.ReadFrame().value_or(""), "RET -4,0,");
    ASSERT_EQ(SendExeFrame(link.channel, "OPEN_SCENARIO", "'lvtp://x'"), Ok);
    EXPECT_EQ(link.peer.ReadFrame().value_or(""), "EXE OPEN_SCENARIO('lvtp://x')\n");
    std::string big(100000, 'z');
    std::thread sender(
        [&] { SendRetFrame(link.channel, 1, big.data(), static_cast<std::uint32_t>(big.size())); });
    EXPECT_EQ(link.peer.ReadFrame().value_or(""), "RET 1,100000," + big);
    sender.join();
}

// Texts whose frame would not fit the 4-byte length field are refused with -1
// before a byte is built or sent, at every size the sum could wrap at. The
// views claim sizes far beyond their few real bytes: a refused text is never read.
// (A 32-bit process cannot hold such a text.)
#if SIZE_MAX > 0xFFFFFFFFu
TEST(Frames, TextsLongerThanALengthFieldHoldsAreRefusedWhole) {
    ConnectedChannel link;
    const char bytes[] = ")\n";
    const std::uint64_t limit = 0xFFFFFFFFu;
    struct Case {
        std::uint64_t name;
        std::uint64_t args;
    } exe[] = {{10, limit - 10 - 7 + 1},
               {10, (std::uint64_t{1} << 32)},
               {limit + 1, 0},
               {1, limit},
               {limit - 7, 1}};
    for (const Case& c : exe) {
        SCOPED_TRACE(std::to_string(c.name) + " + " + std::to_string(c.args));
        EXPECT_EQ(SendExeFrame(link.channel, std::string_view(bytes, c.name),
                               std::string_view(bytes, c.args)),
                  InvalidParameter);
    }
    for (std::uint64_t n : {limit - 4, limit, limit + 1, (std::uint64_t{1} << 32) + 2}) {
        EXPECT_EQ(SendSysFrame(link.channel, std::string_view(bytes, n)), InvalidParameter) << n;
    }
    ASSERT_EQ(SendExeFrame(link.channel, "N", ")"), Ok);
    EXPECT_EQ(link.peer.ReadFrame().value_or(""), "EXE N())\n") << "a refused frame went out";
}
#endif

TEST(Frames, ReadFrameClassifiesAndRoutesBodies) {
    ConnectedChannel link;
    std::string stream = FrameBytes("EXE a(1)\n") + FrameBytes("SYS FLUSH\n") + FrameBytes("") +
                         FrameBytes("XYZ whatever") + FrameBytes("RET 2,2,hi") + FrameBytes("EXE") +
                         FrameBytes("EXE b(2)\n");
    ASSERT_TRUE(link.peer.Send(stream));
    struct Expected {
        std::int32_t kind;
        std::string name, args;
    } expected[] = {{Command, "a", "1"}, {Command, "SYS", "FLUSH"}, {None, "", ""},
                    {None, "", ""},      {Return, "", ""},          {None, "", ""},
                    {Command, "b", "2"}};
    for (const auto& e : expected) {
        ASSERT_EQ(link.channel.Poll(), 1);
        Message m;
        ASSERT_EQ(ReadFrame(link.channel, m), Ok);
        EXPECT_EQ(m.kind, e.kind);
        EXPECT_EQ(m.name, e.name);
        EXPECT_EQ(m.args, e.args);
        if (m.kind == Return) {
            EXPECT_EQ(std::string(link.channel.BufferData(kReturnBuffer)), "RET 2,2,hi");
        }
    }
    EXPECT_TRUE(link.channel.IsConnected());
}

TEST(Frames, ABodyTooLargeEndsTheLink) {
    ConnectedChannel link;
    ASSERT_TRUE(link.peer.Send(lv::test::LittleEndian32(0xFFFFFFFFu) + "EXE x()\n"));
    ASSERT_EQ(link.channel.Poll(), 1);
    Message m;
    EXPECT_EQ(ReadFrame(link.channel, m), Ok);
    EXPECT_EQ(m.kind, None);
    EXPECT_FALSE(link.channel.IsConnected());
}
