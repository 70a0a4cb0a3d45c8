/* SPDX-License-Identifier: MIT */
// Linux: a test program of its own network namespace and launch lock, so that what it
// does on port 3333 meets neither the user's viewer nor another test's, and a user
// id that nobody uses, for processes of "another user".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lv::test {

// Moves the calling thread (and the threads and processes it starts afterwards) into
// a network namespace of its own with its loopback up. Needs root. False, with the
// reason in `error`, when it cannot.
bool EnterPrivateNetwork(std::string& error);

// For the whole program: a network namespace of its own (EnterPrivateNetwork) and a
// runtime directory of its own (XDG_RUNTIME_DIR: the launch lock). Without root every
// case is reported as not run (and the program fails: a skipped case fails here).
class PrivateNetworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::string runtimeDir_;
};

// A user and group id with no account and no process: "another user".
std::uint32_t UnusedUserId();

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// The arguments of kSetpriv that run `program` with `args` as user and group `id`.
std::vector<std::string> AsUser(std::uint32_t id, const std::string& program,
                                const std::vector<std::string>& args);

}  // namespace lv::test
