#include "setup/resource_file.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "test_files.h"
#include "test_resources.h"
#include "wine_paths.h"

namespace lv::setup {
namespace {

using test::Exists;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

class ResourceFileTest : public ::testing::Test {
protected:
    ScratchDir dir_;
    std::string target_ = dir_.File("LvBridge.dll");
    // The file resource 901 was made from.
    std::string expected_ = ReadBytes(test::HostPath(LV_TEST_BLOB_FILE));
};

TEST_F(ResourceFileTest, TheTestResourceHoldsBytesThatTextModeWouldChange) {
    ASSERT_GT(expected_.size(), 1000u);
    for (char c : {'\0', '\n', '\r', '\x1A'}) {
        EXPECT_NE(expected_.find(c), std::string::npos) << static_cast<int>(c);
    }
}

TEST_F(ResourceFileTest, WritesTheResourceByteForByte) {
    ASSERT_TRUE(WriteResourceFile(LV_TEST_BLOB_RESOURCE, target_));
    EXPECT_EQ(ReadBytes(target_), expected_);
}

TEST_F(ResourceFileTest, ReplacesAnExistingLongerFile) {
    WriteBytes(target_, std::string(expected_.size() * 2, 'o'));
    ASSERT_TRUE(WriteResourceFile(LV_TEST_BLOB_RESOURCE, target_));
    EXPECT_EQ(ReadBytes(target_), expected_);
}

TEST_F(ResourceFileTest, FailsWithoutTheResource) {
    // 999 does not exist; 903 exists but is not of type "BIN".
    for (int number : {999, LV_TEST_RCDATA_RESOURCE}) {
        EXPECT_FALSE(WriteResourceFile(number, target_)) << number;
        EXPECT_FALSE(Exists(target_));
    }
}

TEST_F(ResourceFileTest, FailsWhenTheFileCannotBeCreated) {
    EXPECT_FALSE(WriteResourceFile(LV_TEST_BLOB_RESOURCE, dir_.File("missing\\LvBridge.dll")));

    WriteBytes(target_, "in use");
    HANDLE held = CreateFileA(target_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteResourceFile(LV_TEST_BLOB_RESOURCE, target_));
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(target_), "in use");
}

}  // namespace
}  // namespace lv::setup
