/*
 * Requests are queued first and served together at Commit, which makes one labelled block for a
 * struct, a char array and the two arrays its fields point to. Freeing the struct's pointer
 * therefore releases all four.
 */
#include "Runtime/Allocator/BatchAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryManager.h"

namespace
{
struct Node
{
    int* values;
    double* weights;
};
} // namespace

TEST(BatchAllocator, OneBlockServesPlainAndNestedRequests)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t count = manager.GetAllocCount(kMemUtility);
    BatchAllocator batch;
    Node* node = nullptr;
    char* name = nullptr;
    const int owner = batch.Allocate(node);
    batch.Allocate(name, 3);
    // A field is named by its owner's index and byte offset, so no address inside Node is needed
    // before Commit.
    batch.AllocateField<int>(owner, offsetof(Node, values), 10);
    batch.AllocateField<double>(owner, offsetof(Node, weights), 4);
    EXPECT_EQ(batch.AllocateField<int>(7, 0), -1); // no such owner
    ASSERT_TRUE(batch.Commit(kMemUtility));
    EXPECT_EQ(manager.GetAllocCount(kMemUtility), count + 1);
    ASSERT_NE(node, nullptr);
    EXPECT_GT(reinterpret_cast<char*>(node->values), name);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node->weights) % alignof(double), 0u);
    for (int i = 0; i < 10; ++i)
        node->values[i] = i;
    for (int i = 0; i < 4; ++i)
        node->weights[i] = i;
    // Padding for the doubles may leave a gap after the ten ints, hence no equality.
    EXPECT_GE(reinterpret_cast<char*>(node->weights), reinterpret_cast<char*>(node->values + 10));
    ZELTA_FREE(kMemUtility, node);
    EXPECT_EQ(manager.GetAllocCount(kMemUtility), count);
}
