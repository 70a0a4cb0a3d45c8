#include "setup/posix/command_line.h"

#include <string_view>

namespace lv::setup {

std::optional<SetupOptions> ParseSetupArguments(int argc, const char* const* argv) {
    SetupOptions options;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--uninstall") {
            options.action = SetupAction::Uninstall;
        } else if (argument == "--dry-run") {
            options.dryRun = true;
        } else {
            return std::nullopt;
        }
    }
    if (help) options.action = SetupAction::Help;
    return options;
}

}  // namespace lv::setup
