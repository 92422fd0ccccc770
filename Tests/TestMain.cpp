/*
 * Runs all tests; their failure code wins, and broken isolation alone exits with 1.
 */
#include <gtest/gtest.h>

#include "Tests/TestIsolation.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InstallTestIsolationCheck();
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (TestIsolationHeld() ? 0 : 1);
}
