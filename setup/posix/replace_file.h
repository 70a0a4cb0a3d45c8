// Writing a file so that it is replaced in one step: the new content goes to a
// temporary file in the same folder, which is then renamed over the old one. A
// program that runs from the old file (or a library loaded from it) keeps it; a
// reader sees the old file or the new one, never a part of either.
#pragma once

#include <string>
#include <string_view>

namespace lv::setup {

// Replaces (or creates) `target` with `bytes` and permission bits `mode`. False
// on failure, with the target as it was and no temporary file left behind.
bool ReplaceFile(const std::string& target, std::string_view bytes, unsigned mode);

// Copies `source` byte for byte over `target` the same way, with the source's
// permission bits (so a program stays executable).
bool CopyFileReplacing(const std::string& source, const std::string& target);

}  // namespace lv::setup
