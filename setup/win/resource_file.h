// Writes a resource of the program's own into a file, byte for byte.
#pragma once

#include <string>

namespace lv::setup {

// Finds resource `number` of type "BIN" in the running program, creates the
// file (an existing one is truncated) and writes the resource's bytes into it.
// False if the resource is missing or the file cannot be created or written.
bool WriteResourceFile(int number, const std::string& path);

}  // namespace lv::setup
