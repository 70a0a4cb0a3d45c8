/* SPDX-License-Identifier: MIT */
// Linux: the stand-in viewer on port 3333 run as a given user, ours or another
// (tests of a shared machine, in a network namespace of their own). The viewer's copy,
// its folders and its log are made readable (the log writable) for that user.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace lv::test {

struct ViewerCommand {
    std::string name;
    std::string args;
    bool operator==(const ViewerCommand&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ViewerCommand& c) {
        return out << c.name << "(" << c.args << ")";
    }
};

class ViewerOfUser {
public:
    // `program`: a copy of the viewer below `dir` (CopyViewerSim). Nothing runs yet.
    ViewerOfUser(const TempDir& dir, std::string program);
    ~ViewerOfUser();

    // Starts it listening on 3333 as `user` (nothing: as the test's own user) and waits
    // until it listens. False, with the reason in `error`, on failure.
    bool Start(std::optional<std::uint32_t> user, std::string& error);
    void Stop();

    // The connections it accepted, and every EXE command it received, in order.
    std::size_t Connections() const;
    std::vector<ViewerCommand> Commands() const;
    // Lines of its log other than its listening and connections coming and going:
    // anything it received.
    std::vector<std::string> Received() const;

private:
    std::string program_;
    std::string folder_;
    ChildProcess process_;
    int runs_ = 0;
};

}  // namespace lv::test
