/*
 * Checks a growable array through its observable state: size, capacity, ownership of its data and
 * the memory manager's totals for a label. One test follows capacity through push_back, reserve
 * and the resize calls; the others cover aligned labelled memory, borrowed storage and elements
 * with constructors. The memory tests read a total first, let the array live in an inner scope,
 * and compare again once its destructor has run.
 */
#include "Runtime/Containers/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"

TEST(DynamicArray, PushBackDoublesResizeAndReserveFollowTheirPolicies)
{
    dynamic_array<int> array;
    EXPECT_EQ(array.get_memory_label().identifier, kMemDynamicArrayId);
    // Capacity after push number i + 1: it doubles only when full, so the fifth push goes from 4
    // to 8 and the ninth from 8 to 16.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        array.push_back(int(i));
        EXPECT_EQ(array.capacity(), expected[i]) << i;
    }
    array.reserve(100);
    EXPECT_EQ(array.capacity(), 100u);
    array.resize(150); // twice the capacity beats the size
    EXPECT_EQ(array.capacity(), 200u);
    // Doubling 200 gives only 400, so here the requested size wins.
    array.resize(1000);
    EXPECT_EQ(array.capacity(), 1000u);
    // Doubling would give 2000; with false as the last argument the capacity is exactly the new
    // size.
    array.resize_initialized(1001, 7, false);
    EXPECT_EQ(array.capacity(), 1001u);
    EXPECT_EQ(array.back(), 7);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(array[i], i);
    array.reserve(10); // never shrinks
    EXPECT_EQ(array.capacity(), 1001u);
}

TEST(DynamicArray, MemoryIsLabelledAndAligned)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t before = manager.GetAllocatedMemory(kMemPhysics);
    {
        dynamic_array<float, 64> array(kMemPhysics);
        array.resize_uninitialized(100);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 64, 0u);
        // The label is charged the 400 bytes of the elements alone, with nothing added for the
        // 64-byte alignment.
        EXPECT_EQ(manager.GetAllocatedMemory(kMemPhysics), before + 100 * sizeof(float));
        array.push_back(1.0f); // grows by reallocation, keeping alignment
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 64, 0u);
    }
    EXPECT_EQ(manager.GetAllocatedMemory(kMemPhysics), before);
}

TEST(DynamicArray, ExternalMemoryIsNeverFreedAndGrowingCopiesOut)
{
    int storage[4] = {1, 2, 3, 4};
    MemoryManager& manager = GetMemoryManager();
    const size_t before = manager.GetAllocCount(kMemDynamicArray);
    {
        dynamic_array<int> array;
        array.assign_external(storage, storage + 4);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.capacity(), 4u);
        EXPECT_EQ(array.size(), 4u);
        array.push_back(5); // allocates its own memory and copies; the external memory is left alone
        EXPECT_TRUE(array.owns_data());
        EXPECT_NE(array.data(), storage);
        EXPECT_EQ(array.capacity(), 8u);
        EXPECT_EQ(manager.GetAllocCount(kMemDynamicArray), before + 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(array[i], i + 1);
        // Going back to external memory releases the block that push_back allocated, so the count
        // falls before the array is destroyed.
        array.assign_external(storage, storage + 2);
        EXPECT_EQ(manager.GetAllocCount(kMemDynamicArray), before);
    }
    EXPECT_EQ(storage[3], 4);
    EXPECT_EQ(manager.GetAllocCount(kMemDynamicArray), before);
}

TEST(DynamicArray, NonTrivialElementsAreConstructedMovedAndDestroyed)
{
    dynamic_array<std::string> array;
    for (int i = 0; i < 20; ++i)
        array.push_back(std::string(40, char('a' + i)));
    array.push_back(array[0]); // an element of the array itself, while it grows
    EXPECT_EQ(array.back(), std::string(40, 'a'));
    array.insert(array.begin() + 1, "inserted");
    EXPECT_EQ(array[1], "inserted");
    EXPECT_EQ(array[2], std::string(40, 'b'));
    // Removes the first "a" string and "inserted", leaving b to t and the "a" string appended
    // last: 19 + 1 = 20.
    array.erase(array.begin(), array.begin() + 2);
    EXPECT_EQ(array.front(), std::string(40, 'b'));
    EXPECT_EQ(array.size(), 20u);
    dynamic_array<std::string> copy(array);
    dynamic_array<std::string> moved(std::move(array));
    EXPECT_EQ(copy.size(), 20u);
    EXPECT_EQ(moved.size(), 20u);
    EXPECT_TRUE(array.empty());
    copy.shrink_to_fit();
    EXPECT_EQ(copy.capacity(), 20u);
    EXPECT_EQ(copy[19], std::string(40, 'a'));
}
