// Positioned reads of an archive held in memory.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"

namespace
{
TEST(ArchiveMemorySource, ReadsClampToTheEndAndEmptyReadsTouchNoBuffer)
{
    const char bytes[] = "abcdef";
    ArchiveMemorySource source(bytes, 6);
    char out[8] = {};
    size_t read = 99;
    ASSERT_TRUE(source.ReadAt(4, sizeof(out), out, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(out, read), "ef");
    ASSERT_TRUE(source.ReadAt(6, 4, out, &read));
    EXPECT_EQ(read, 0u);

    // An archive block of no bytes is read into a buffer that was never allocated; copying into a
    // null pointer, even nothing, is undefined behaviour the sanitizers stop on.
    EXPECT_TRUE(source.ReadAt(0, 0, nullptr, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(ReadExactly(source, 2, 0, nullptr));
}
} // namespace
