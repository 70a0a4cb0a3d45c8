// SPDX-License-Identifier: MIT
// Whether a folder is a safe place for a file that every link runs or that chooses
// the program every link starts: a user who may rename in the folder, or in one of the
// folders above it, can put a program of their own in its place.
#pragma once

#include <sys/types.h>

#include <string>

namespace lv::platform {

// Why `folder` is no such place, or "" when it is (the rule of OpenSSH's StrictModes):
// the folder itself belongs to root or `uid` and is writable by nobody else; each
// folder above it up to "/" belongs to root or `uid` and is not writable by group or
// others unless it is sticky (as /tmp is: there others cannot rename what they do not
// own). The path is followed as given: each symbolic link on the way must belong to
// root or `uid`, and the folder that holds it, and each folder above that one, must
// meet the rule of the folders above; then the folder the path leads to is judged.
// A folder that cannot be looked at is no such place either.
std::string FolderDistrust(const std::string& folder, uid_t uid);

}  // namespace lv::platform
