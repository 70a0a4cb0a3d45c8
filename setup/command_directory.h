// The directory of the program that an open command names.
#pragma once

#include <string>
#include <string_view>

namespace lv::setup {

// The part of the command before its last backslash, without a leading double
// quote; empty for a command without a backslash.
std::string DirectoryOfCommand(std::string_view command);

}  // namespace lv::setup
