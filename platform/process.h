/* SPDX-License-Identifier: MIT */
// Processes, as far as the bridge needs them: is an executable running, and start one.
#pragma once

#include <cctype>
#include <cstddef>

namespace lv::platform {

// Folds each of the first `length` characters with the C library's toupper.
inline void UpperCaseInPlace(char* buffer, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[i])));
    }
}

// True when some running process of the caller's user (Windows: its token's user and
// session are the caller's) was started from the executable file at `path`. Both
// sides are compared upper-cased, as long paths on Windows (see platform/win/process_search.h)
// and as canonical paths elsewhere (the wanted path through realpath, each process's
// executable through /proc/<pid>/exe). A path that does not name an existing file matches
// no process; processes whose executable or owner cannot be read do not match.
bool IsExecutableRunning(const char* path);

// Starts exactly the executable file at `path` (it is not searched for, and a path with
// spaces is not split), with no arguments, the caller's environment, current directory and
// inheritable handles. Does not wait for the new process. True when it was started.
//
// On Windows the command line is the path as it stands, quoted when it holds a space or
// a tab (unquoted, "C:\Program Files\..." would start C:\Program.exe) or when
// `quoted` asks for it (the installation record wrote it so); a path holding a double
// quote is not started. Elsewhere the new process is the caller's child; a thread of
// ours waits for its end, so a viewer that exits does not stay behind as a zombie. Those
// threads are cancelled when the library is unloaded or the process exits; the viewers
// keep running.
bool StartExecutable(const char* path, bool quoted = false);

// Whether `path` names a file independently of the current directory: "/..." here;
// "X:\...", "X:/..." or "\\server\..." on Windows. A relative path would be found in
// the caller's current directory, which for a launcher is whatever the browser's is.
bool IsAbsolutePath(const char* path);

}  // namespace lv::platform
