// SPDX-License-Identifier: MIT
// The main of every test program: GoogleTest's, after the process has taken a launch
// lock of its own and, for programs built with LV_TEST_OWN_NETWORK, a network of its
// own (support/own_namespace.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/own_namespace.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!lv::test::UseOwnLaunchLock(why)) {
        std::fprintf(stderr,
                     "no launch lock of this test's own (%s): the tests would meet "
                     "the user's\n",
                     why.c_str());
        return 1;
    }
#if LV_TEST_OWN_NETWORK
    if (!lv::test::UseOwnNetwork(why)) {
        // Without root: the machine's network; ctest's lock on port 3333 keeps this
        // run's programs apart, not other runs or a viewer of the user's.
        std::fprintf(stderr,
                     "note: port 3333 is the machine's (no network of this test's own: "
                     "%s)\n",
                     why.c_str());
    }
#endif
    return RUN_ALL_TESTS();
}
