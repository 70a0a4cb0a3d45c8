// SPDX-License-Identifier: MIT
// The installer's files, each replaced in one step: the new bytes go to a temporary
// file in the target's folder, which is flushed, given the target's attributes and
// DACL, and then moved over the target (MoveFileExW, replacing it, written through).
// A reader, and a run that is cut short, see the old file or the new one, never a part
// of either.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace lv::setup {

// The narrow (ANSI) path as the system's UTF-16 path.
std::wstring WidePath(const std::string& path);

// Replaces (or creates) `target` with `bytes`. ERROR_SUCCESS, or the error of the step
// that failed, with the target as it was and no temporary file left behind.
DWORD ReplaceFileBytes(const std::string& target, std::string_view bytes);

// The whole file, read as bytes. ERROR_SUCCESS or the error of the read.
DWORD ReadFileBytes(const std::string& path, std::string& bytes);

// Whether ReplaceFileBytes could replace `target` now, changing nothing: an existing
// file must open for writing (a running program's file, or one held open without
// sharing, does not); for a new one its folder must take a new file. ERROR_SUCCESS
// or the error that stands in the way.
DWORD ReplaceableProblem(const std::string& target);

// Whether `error` says that another program holds the file (a running LvLauncher.exe).
bool IsHeldByAnotherProgram(DWORD error);

}  // namespace lv::setup
