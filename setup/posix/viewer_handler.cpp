#include "setup/posix/viewer_handler.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "setup/command_directory.h"
#include "setup/posix/desktop_entry.h"
#include "setup/posix/desktop_lookup.h"
#include "setup/posix/exec_line.h"
#include "setup/posix/lwtp_handler.h"
#include "setup/posix/run_program.h"
#include "setup/posix/xdg_dirs.h"

namespace lv::setup {
namespace {

// The first line of xdg-mime's answer, without blanks around it.
std::string FirstLine(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    const std::size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
}

}  // namespace

ViewerHandler FindViewerHandler() {
    std::string answer;
    if (RunProgram({"xdg-mime", "query", "default", kViewerMimeType}, &answer) != 0) return {};
    std::vector<std::string> dirs{xdg::DataHome()};
    for (std::string& dir : xdg::DataDirs()) dirs.push_back(std::move(dir));
    const std::optional<std::string> file = FindDesktopFile(FirstLine(answer), dirs);
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return {DesktopEntryValue(text, "Icon").value_or(""),
            DesktopEntryValue(text, "Exec").value_or("")};
}

std::optional<std::string> ViewerDirectoryOfExec(std::string_view exec) {
    const std::optional<std::vector<std::string>> arguments = SplitExecLine(exec);
    if (!arguments || arguments->empty() || !arguments->front().starts_with('/'))
        return std::nullopt;
    return DirectoryOfCommand(arguments->front(), '/');
}

}  // namespace lv::setup
