#include "Runtime/BaseClasses/ConstantString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Names are set on the loading thread and released on the deletion thread while the main thread
// renames objects: the shared copies must survive every interleaving of those.
TEST(ConstantStringThreads, ConcurrentAssignAndReleaseOfSharedTexts)
{
    const size_t before = ConstantString::GetInternedCount();
    const char* const kNames[] = {"Cube", "Sphere", "Main Camera", "Light", "Player"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::vector<ConstantString> held(16);
                for (int i = 0; i < 4000; ++i)
                {
                    ConstantString& slot = held[(i * 7 + t) % held.size()];
                    slot.Assign(kNames[(i + t) % 5], kMemBaseObject);
                    ConstantString copy = slot;
                    EXPECT_STREQ(copy.c_str(), kNames[(i + t) % 5]);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ConstantString::GetInternedCount(), before);
}
} // namespace
