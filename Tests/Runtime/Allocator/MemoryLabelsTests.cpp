/*
 * Checks the display name of label ids, including the fallback for ids without a name, and which
 * ids count as temporary.
 */
#include "Runtime/Allocator/MemoryLabels.h"

#include <gtest/gtest.h>

#include <string>

TEST(MemoryLabels, DisplayNames)
{
    struct Case
    {
        MemLabelIdentifier label;
        const char* name;
    };
    // Id 128 still has a name of its own, while 129 and the negative id fall back to "Custom"
    // instead of indexing a table.
    const Case cases[] = {
        {kMemTempAllocId, "TempAlloc"},       {kMemDefaultId, "Default"},
        {kMemNewDeleteId, "NewDelete"},       {kMemStringId, "String"},
        {kMemSceneManagerId, "SceneManager"}, {MemLabelIdentifier(128), "Fuzz"},
        {MemLabelIdentifier(129), "Custom"},  {MemLabelIdentifier(-1), "Custom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetMemcatName(c.label)), c.name) << c.label;
}

TEST(MemoryLabels, OnlyTheThreeTemporaryLabelsAreTemporary)
{
    for (int id = 0; id < kMemLabelCount; ++id)
        EXPECT_EQ(IsTemporaryLabel(MemLabelIdentifier(id)), id >= 1 && id <= 3) << id;
}
