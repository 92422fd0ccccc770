#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Mutex, OwnerMayLockRecursivelyAndSeesItUnlocked)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Unlock();
    mutex.Unlock();
}

TEST(Mutex, IsLockedIsTrueWhileAnotherThreadHoldsIt)
{
    Mutex mutex;
    mutex.Lock();
    bool lockedSeenByOther = false;
    std::thread other([&] { lockedSeenByOther = mutex.IsLocked(); });
    other.join();
    mutex.Unlock();
    EXPECT_TRUE(lockedSeenByOther);
    EXPECT_FALSE(mutex.IsLocked());
}
