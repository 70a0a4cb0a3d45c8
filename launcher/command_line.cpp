// SPDX-License-Identifier: MIT
#include "launcher/command_line.h"

#include <cstring>

#include "launcher/deadline.h"
#include "launcher/exit_status.h"
#include "launcher/log_file.h"
#include "launcher/step_log.h"

#ifndef LV_VERSION
#define LV_VERSION "unknown"
#endif

namespace lv::launcher {
namespace {

constexpr const char* kUsage =
    "Usage: LvLauncher LINK\n"
    "  or:  LvLauncher --help | --version\n";

std::string HelpText() {
    std::string text =
        std::string(kUsage) +
        "\n"
        "Opens an lwtp:// link in the Lumarra3D viewer: starts the viewer when it does\n"
        "not run, connects to it on 127.0.0.1:3333 and sends OPEN_SCENARIO and, when\n"
        "the link has a query, MOVE_TO. The link format: links.md (share/doc/lvbridge).\n"
        "\n"
        "Environment:\n"
        "  " +
        std::string(kLogFileVariable) +
        "=FILE         write one line per step to FILE\n"
        "  " +
        std::string(kSilenceVariable) +
        "=N      silence limit while a command waits, in ms (default: none)\n"
        "  " +
        std::string(kDeadlineVariable) + "=N     cap of the whole run in ms (default " +
        std::to_string(kDefaultCapMs) +
        ")\n"
        "\n"
        "Exit status:\n";
    for (ExitStatus status : {kDelivered, kBadLink, kNotInstalled, kCannotStart, kCannotConnect,
                              kDeadlinePassed, kNotDelivered}) {
        text += "  " + std::to_string(status) + "  " + StatusName(status) + "\n";
    }
    return text;
}

}  // namespace

std::optional<std::string> OptionAnswer(int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) return HelpText();
    if (std::strcmp(argv[1], "--version") == 0)
        return std::string("LvLauncher ") + LV_VERSION + "\n";
    return std::nullopt;
}

std::optional<std::string> CommandLineRefusal(int argc, const char* const* argv) {
    if (argc > 2) {
        return "LvLauncher: takes one link, got " + std::to_string(argc - 1) + " arguments\n" +
               kUsage;
    }
    if (argc == 2 && argv[1] != nullptr && argv[1][0] == '-') {
        return "LvLauncher: unknown option '" + Printable(argv[1]) + "'\n" + kUsage;
    }
    return std::nullopt;
}

}  // namespace lv::launcher
