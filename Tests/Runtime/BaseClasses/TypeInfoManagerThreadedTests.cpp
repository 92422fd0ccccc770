#include "Runtime/BaseClasses/TypeInfoManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Loading threads asking for the stubs of the same unknown classes at once all get one record per
// identifier: concurrent first requests race to insert, and the loser's record is dropped.
TEST(TypeManagerStubs, ConcurrentRequestsShareOneRecordPerIdentifier)
{
    RTTI::RuntimeTypeArray runtime;
    TypeManager manager(runtime);
    constexpr int kThreads = 8;
    constexpr int kIdentifiers = 64;
    std::vector<std::vector<RTTI*>> seen(kThreads, std::vector<RTTI*>(kIdentifiers, nullptr));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                // Half the threads walk the identifiers backwards, so that first requests collide.
                for (int i = 0; i < kIdentifiers; ++i)
                {
                    const int slot = t % 2 == 0 ? i : kIdentifiers - 1 - i;
                    seen[t][slot] = manager.GetDeserializationStubForPersistentTypeID(5000 + slot);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kIdentifiers; ++i)
    {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(seen[0][i]->GetPersistentTypeID(), 5000 + i);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]) << "thread " << t << " identifier " << 5000 + i;
    }
}
} // namespace
