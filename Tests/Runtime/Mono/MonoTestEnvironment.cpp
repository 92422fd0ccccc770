// The scripting tests share one started runtime (Mono runs one root domain per process). It starts
// before the first test, so that the test isolation check sees the runtime, its manager and its log
// preprocessor as the state every test starts from rather than as something one test left behind.
#include <gtest/gtest.h>

#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
class SharedMonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // A child process starts and stops Mono itself.
        if (!IsMonoChildProcess())
            EnsureMonoForTests();
    }
};

const testing::Environment* const s_SharedMono = testing::AddGlobalTestEnvironment(new SharedMonoEnvironment);
} // namespace
