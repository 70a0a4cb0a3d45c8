// LvSetup's command line on Linux: [--dry-run] [--uninstall] | --help.
#pragma once

#include <optional>

namespace lv::setup {

enum class SetupAction { Install, Uninstall, Help };

struct SetupOptions {
    SetupAction action = SetupAction::Install;
    bool dryRun = false;
};

// The options, or nothing when an argument is not one of them (the caller
// prints the usage, exits 2 and changes nothing). --help wins over the others.
std::optional<SetupOptions> ParseSetupArguments(int argc, const char* const* argv);

}  // namespace lv::setup
