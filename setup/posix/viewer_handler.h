// The viewer's own handler of its "lvtp" links on an XDG desktop: the desktop
// entry that `xdg-mime query default x-scheme-handler/lvtp` names, and the
// viewer's directory that its Exec line gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv::setup {

struct ViewerHandler {
    std::string icon;  // its Icon value; empty when missing
    std::string exec;  // its Exec value (escapes undone); empty when missing
};

// Asks xdg-mime for the handler and reads its desktop entry from the data
// directories ($XDG_DATA_HOME, then $XDG_DATA_DIRS). Both texts are empty when
// there is no handler or its file cannot be read.
ViewerHandler FindViewerHandler();

// The viewer's directory: DirectoryOfCommand, with '/' as the separator, of the
// program that the Exec line runs. Nothing when the line is malformed or does
// not name its program by an absolute path (the directory would be a guess).
std::optional<std::string> ViewerDirectoryOfExec(std::string_view exec);

}  // namespace lv::setup
