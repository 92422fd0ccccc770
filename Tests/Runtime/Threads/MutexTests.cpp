/*
 * Checks, on one thread, that the owner can nest locks and that IsLocked reads false to it even
 * then.
 */
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

TEST(Mutex, OwnerMayLockRecursivelyAndSeesItUnlocked)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Unlock();
    mutex.Unlock();
    // Trying leaves a free mutex free.
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}
