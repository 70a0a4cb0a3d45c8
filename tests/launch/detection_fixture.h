// A private copy of the stand-in viewer running (not listening), a second copy of the same
// name in another folder that does not run, and a path where no file is.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "launch/running_viewer.h"
#include "launch/viewer_copy.h"
#include "support/child_process.h"
#include "support/files.h"

class RunningViewerDetection : public ::testing::Test {
protected:
    void SetUp() override {
        running_ = lv::test::CopyViewerSim(dir_, "Running/detect-probe");
        sameNameElsewhere_ = lv::test::CopyViewerSim(dir_, "Idle/detect-probe");
        missing_ = dir_.File("Missing") + kSeparator + "detect-probe";
        ASSERT_FALSE(running_.empty());
        ASSERT_FALSE(sameNameElsewhere_.empty());
        std::string error;
        ASSERT_TRUE(lv::test::StartViewerCopy(process_, running_, dir_,
                                              {"--listen-delay-ms", "600000"}, false, error))
            << error;
    }

    static constexpr char kSeparator = std::filesystem::path::preferred_separator;

    lv::test::TempDir dir_{"lvdetect"};
    std::string running_;
    std::string sameNameElsewhere_;
    std::string missing_;
    lv::test::ChildProcess process_;
};
