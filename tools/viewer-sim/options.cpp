// SPDX-License-Identifier: MIT
#include "options.h"

#include <getopt.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lv::viewersim {
namespace {

template <typename T>
bool ParseNumber(std::string_view text, T minimum, T maximum, T& out) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < minimum || value > maximum) return false;
    out = value;
    return true;
}

std::string VersionOfLength(std::size_t length) {
    // A text whose every position can be recognised: "abc...z" repeated.
    std::string text(length, 'a');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// Long options only; each value flag takes its value as "--flag=VALUE" or "--flag VALUE".
enum Flag : int {
    kPort = 256,
    kExitAfter,
    kLog,
    kReadyFile,
    kListenDelayMs,
    kListenWhen,
    kProductId,
    kVersionText,
    kVersionLength,
    kEmptyErrorText,
    kSend,
    kSendSys,
    kSendCount,
    kSendWindow,
    kAnswer,
    kAnswerDelayMs,
    kCloseAfter,
    kDropAt,
    kCrashAt,
    kMaxFrame,
    kSendRet,
    kFlood,
    kHoldReads,
    kTrace,
    kDelayOnly,
    kTalkEveryMs,
    kVersion,
};

constexpr option kLongOptions[] = {
    {"port", required_argument, nullptr, kPort},
    {"exit-after", required_argument, nullptr, kExitAfter},
    {"log", required_argument, nullptr, kLog},
    {"ready-file", required_argument, nullptr, kReadyFile},
    {"listen-delay-ms", required_argument, nullptr, kListenDelayMs},
    {"listen-when", required_argument, nullptr, kListenWhen},
    {"product-id", required_argument, nullptr, kProductId},
    {"version-text", required_argument, nullptr, kVersionText},
    {"version-length", required_argument, nullptr, kVersionLength},
    {"empty-error-text", no_argument, nullptr, kEmptyErrorText},
    {"send", required_argument, nullptr, kSend},
    {"send-sys", required_argument, nullptr, kSendSys},
    {"send-count", required_argument, nullptr, kSendCount},
    {"send-window", required_argument, nullptr, kSendWindow},
    {"answer", required_argument, nullptr, kAnswer},
    {"answer-delay-ms", required_argument, nullptr, kAnswerDelayMs},
    {"close-after", required_argument, nullptr, kCloseAfter},
    {"drop-at", required_argument, nullptr, kDropAt},
    {"crash-at", required_argument, nullptr, kCrashAt},
    {"max-frame", required_argument, nullptr, kMaxFrame},
    {"send-ret", required_argument, nullptr, kSendRet},
    {"flood", required_argument, nullptr, kFlood},
    {"hold-reads", required_argument, nullptr, kHoldReads},
    {"trace", required_argument, nullptr, kTrace},
    {"delay-only", required_argument, nullptr, kDelayOnly},
    {"talk-every-ms", required_argument, nullptr, kTalkEveryMs},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string FlagName(int value) {
    for (const option& o : kLongOptions) {
        if (o.name != nullptr && o.val == value) return std::string("--") + o.name;
    }
    return "-" + std::string(1, static_cast<char>(value));
}

// CODE,TEXT
bool ParseAnswer(std::string_view value, FixedAnswer& answer) {
    auto comma = value.find(',');
    if (comma == std::string_view::npos ||
        !ParseNumber<std::int32_t>(value.substr(0, comma), INT32_MIN, INT32_MAX, answer.code)) {
        return false;
    }
    answer.payload = value.substr(comma + 1);
    return true;
}

// Takes the value of one flag; false when it is not a valid value.
bool TakeValue(int flag, std::string_view value, Options& options) {
    switch (flag) {
        case kPort:
            return ParseNumber<std::uint16_t>(value, 0, 65535, options.port);
        case kExitAfter:
            return ParseNumber(value, 0, 1000000, options.exitAfter);
        case kLog:
            options.logPath = value;
            return true;
        case kReadyFile:
            options.readyFile = value;
            return true;
        case kListenDelayMs:
            return ParseNumber(value, 0, 600000, options.listenDelayMs);
        case kListenWhen:
            options.listenWhen = value;
            return true;
        case kProductId: {
            std::int64_t id = 0;
            if (!ParseNumber<std::int64_t>(value, INT32_MIN, UINT32_MAX, id)) return false;
            options.productId = id;
            return true;
        }
        case kVersionText:
            options.versionText = value;
            return true;
        case kVersionLength: {
            std::size_t length = 0;
            if (!ParseNumber<std::size_t>(value, 0, 100000000, length)) return false;
            options.versionText = VersionOfLength(length);
            return true;
        }
        case kSend:
            options.sends.push_back({false, std::string(value)});
            return true;
        case kSendSys:
            options.sends.push_back({true, std::string(value)});
            return true;
        case kSendCount:
            return ParseNumber(value, 0, 100000000, options.sendCount);
        case kSendWindow:
            return ParseNumber(value, 0, 1000000, options.sendWindow);
        case kAnswer: {
            FixedAnswer answer;
            if (!ParseAnswer(value, answer)) return false;
            options.answer = answer;
            return true;
        }
        case kSendRet: {
            FixedAnswer answer;
            if (!ParseAnswer(value, answer)) return false;
            options.unaskedReturns.push_back(answer);
            return true;
        }
        case kFlood: {
            auto comma = value.find(',');
            return comma != std::string_view::npos &&
                   ParseNumber(value.substr(0, comma), 0, 100000000, options.flood.count) &&
                   ParseNumber<std::uint32_t>(value.substr(comma + 1), 0, 16000000,
                                              options.flood.bytes);
        }
        case kHoldReads:
            options.holdReadsUntil = value;
            return true;
        case kTrace:
            options.tracePath = value;
            return true;
        case kAnswerDelayMs:
            return ParseNumber(value, 0, 600000, options.answerDelayMs);
        case kDelayOnly:
            options.delayOnly = value;
            return true;
        case kTalkEveryMs:
            return ParseNumber(value, 1, 600000, options.talkEveryMs);
        case kCloseAfter:
            return ParseNumber(value, 0, 100000000, options.closeAfter);
        case kDropAt:
            return ParseNumber(value, 0, 100000000, options.dropAt);
        case kCrashAt:
            return ParseNumber(value, 0, 100000000, options.crashAt);
        case kMaxFrame:
            return ParseNumber<std::uint32_t>(value, 0, UINT32_MAX, options.maxFrameBytes);
        default:
            return false;
    }
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    opterr = 0;  // the errors are ours to word
    optind = 0;  // a fresh scan (glibc and MinGW both start over at 0)
    // "+": stop at the first word that is not an option; ":": a missing value is ':'.
    for (;;) {
        const int flag = getopt_long(argc, argv, "+:h", kLongOptions, nullptr);
        if (flag == -1) break;
        if (flag == 'h') {
            options.help = true;
        } else if (flag == kVersion) {
            options.version = true;
        } else if (flag == kEmptyErrorText) {
            options.emptyErrorText = true;
        } else if (flag == ':') {
            // MinGW's getopt_long also says ':' for a value given to a flag that takes
            // none (glibc says '?'): both are worded alike.
            const char* word = argv[optind - 1];
            if (std::strncmp(word, "--", 2) == 0 && std::strchr(word, '=') != nullptr) {
                error = std::string("unknown flag ") + word;
            } else {
                error = FlagName(optopt) + ": missing value";
            }
            return false;
        } else if (flag == '?') {
            const char* word = argv[optind - 1];
            error = std::string("unknown flag ") + (std::strncmp(word, "--", 2) == 0
                                                        ? std::string(word)
                                                        : "-" + std::string(1, char(optopt)));
            return false;
        } else if (!TakeValue(flag, optarg, options)) {
            error = FlagName(flag) + ": bad value '" + optarg + "'";
            return false;
        }
    }
    if (optind < argc) {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return false;
    }
    return true;
}

std::string ProgramName(const char* argv0) {
    std::string name = argv0 != nullptr && *argv0 != '\0' ? argv0 : "viewer-sim";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
    if (dot != std::string::npos &&
        (name.compare(dot, 4, ".exe") == 0 || name.compare(dot, 4, ".EXE") == 0)) {
        name.erase(dot);
    }
    return name;
}

std::string UsageText(const std::string& name) {
    return "Usage: " + name +
           " [flags]\n"
           "Stand-in viewer: listens on 127.0.0.1, answers the frame protocol, logs every frame.\n"
           "  --port N              listen port (default 3333; 0 lets the OS pick)\n"
           "  --ready-file PATH     once listening, write the port number to PATH (atomically)\n"
           "  --log FILE            append the frame log to FILE instead of stdout\n"
           "  --trace FILE          append a line per frame sent or received to FILE\n"
           "                        (the format of LvBridge's LV_TRACE)\n"
           "  --exit-after N        exit after N connections have ended (default: never)\n"
           "  --listen-delay-ms N   wait N ms before listening\n"
           "  --listen-when FILE    listen only once FILE exists (after any delay)\n"
           "  --product-id N        LvGetTypeViewer answer (default 1001)\n"
           "  --version-text TEXT   LvProductVersion answer\n"
           "  --version-length N    LvProductVersion answer of N characters (a..z repeated)\n"
           "  --empty-error-text    GetErrorString answers code 0 with an empty text\n"
           "  --send NAME(ARGS)     send EXE NAME(ARGS) after accepting (repeatable)\n"
           "  --send-sys TEXT       send SYS TEXT after accepting (repeatable)\n"
           "  --send-count N        send the whole list of sends N times (default 1)\n"
           "  --send-window N       keep at most N sent commands waiting for their RET (default: "
           "no limit)\n"
           "  --answer CODE,TEXT    answer every EXE/SYS frame with CODE and TEXT\n"
           "  --answer-delay-ms N   wait N ms before each answer\n"
           "  --delay-only NAME     delay only the answers to EXE NAME (a slow scenario load)\n"
           "  --talk-every-ms N     while an answer waits, send EXE PROGRESS(<ms waited>) every\n"
           "                        N ms (a viewer busy with a long load that still talks)\n"
           "  --close-after N       close the connection after N received frames (answered)\n"
           "  --drop-at N           close the connection on the Nth received frame, unanswered\n"
           "  --crash-at N          end the process on the Nth received frame, leaving its\n"
           "                        connections to the system (as a crash does)\n"
           "  --max-frame N         longest frame text accepted (default 67108864 bytes)\n"
           "Hostile peers:\n"
           "  --send-ret CODE,TEXT  send a RET frame that answers nothing, first (repeatable)\n"
           "  --flood N,BYTES       after the sends, send N frames FLOOD(<i>,<padding>) whose\n"
           "                        argument text is BYTES long; logs STALLED <sent> when a\n"
           "                        send has been blocked for a second, FLOODED <N> at the end\n"
           "  --hold-reads FILE     read (and answer) nothing until FILE exists\n"
           "  --help                this text\n"
           "  --version             the program's version\n"
           "Words of the environment variable VIEWER_SIM_ARGS (split at blanks) are taken\n"
           "as flags before those of the command line. A flag's value may also follow it\n"
           "after '=' (--port=3334).\n";
}

}  // namespace lv::viewersim
