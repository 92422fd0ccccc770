// Resource images: data fetched by offset and size from object data, which must lie inside the image.
#include "Runtime/Serialize/ResourceImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// A texture-like value whose pixels live in the resource image.
struct Pixels
{
    StreamingInfo info;
    uint8_t data[4] = {};
    static const char* GetTypeString() { return "Pixels"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The buffer's own size goes along as the expected size, so a stored size that differs can
        // be told apart from a range outside the image.
        transfer.TransferResourceImage(kResourceImageDefault, "m_StreamData", info, data, sizeof(data), 0,
                                       nullptr);
    }
};

// Serializes only a location chosen by the test, which need not be valid; this is how the damaged
// cases below are made.
Bytes PixelsAt(uint32_t offset, uint32_t size)
{
    Pixels pixels;
    pixels.info.offset = offset;
    pixels.info.size = size;
    return WriteValue<false>(pixels);
}

Pixels ReadPixels(const Bytes& bytes, const ResourceImageGroup* group)
{
    // The reader works on this array, so it has to stay alive until End has been called.
    dynamic_array<uint8_t> data = ToArray(bytes);
    MemoryCacheReader source(data);
    StreamedBinaryRead<false> transfer;
    CachedReader& reader = transfer.Init(kNoTransferInstructionFlags);
    reader.InitRead(source, 0, data.size());
    // Set before the transfer, which looks the image up through the group. Null is passed on
    // purpose by the case without an image.
    reader.SetResourceImageGroup(group);
    Pixels pixels;
    // Filled with a value that no test expects, so zeros afterwards prove that a failed fetch
    // cleared the buffer instead of leaving it alone.
    std::memset(pixels.data, 0xEE, sizeof(pixels.data));
    transfer.Transfer(pixels, "pixels");
    reader.End();
    return pixels;
}
} // namespace

TEST(ResourceImage, FetchesOnlyRangesInsideTheImage)
{
    ResourceImage image;
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    image.Assign("level0.res", bytes, sizeof(bytes));
    ResourceImageGroup group;
    group.resourceImages[kResourceImageDefault] = &image;

    EXPECT_EQ(image.Fetch(0, 10), image.Fetch(0, 0));
    EXPECT_EQ(image.Fetch(6, 4)[0], 6);
    // An empty range at the very end is still inside and gives the one-past-the-end pointer;
    // starting at 11 is outside even for zero bytes.
    EXPECT_EQ(image.Fetch(10, 0), image.Fetch(0, 0) + 10);
    EXPECT_EQ(image.Fetch(7, 4), nullptr);
    EXPECT_EQ(image.Fetch(11, 0), nullptr);
    // Both sums wrap: SIZE_MAX - 1 + 4 becomes 2 and 4 + SIZE_MAX - 2 becomes 1. A plain check of
    // offset + size against 10 would accept them.
    EXPECT_EQ(image.Fetch(SIZE_MAX - 1, 4), nullptr);
    EXPECT_EQ(image.Fetch(4, SIZE_MAX - 2), nullptr);

    const Pixels inside = ReadPixels(PixelsAt(6, 4), &group);
    EXPECT_EQ(std::vector<uint8_t>(inside.data, inside.data + 4), (std::vector<uint8_t>{6, 7, 8, 9}));
    EXPECT_EQ(inside.info.offset, 6u);

    struct Case
    {
        const char* name;
        uint32_t offset, size;
        const char* message;
    };
    // In the 10-byte image 8 + 4 = 12 runs past the end, and 0xFFFFFFFE + 4 is 2 in 32 bits. The
    // last range does lie inside the image, so only the comparison with the 4-byte buffer can
    // reject it.
    const Case cases[] = {
        {"offset past the end", 8, 4, "is corrupted"},
        {"offset that wraps", 0xFFFFFFFE, 4, "is corrupted"},
        // Copying a stored size other than the buffer's would overrun or underfill the buffer.
        {"size other than the owner's", 0, 8, "does not match"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const Pixels outside = ReadPixels(PixelsAt(c.offset, c.size), &group);
        EXPECT_EQ(std::vector<uint8_t>(outside.data, outside.data + 4), std::vector<uint8_t>(4, 0));
        EXPECT_TRUE(log.Contains(c.message));
    }

    LogCapture log;
    const Pixels missing = ReadPixels(PixelsAt(0, 4), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(missing.data, missing.data + 4), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(log.Contains("Resource image for 'MemoryStream' couldn't be loaded!"));
}

TEST(ResourceImage, LoadsAWholeFile)
{
    FileSystem::Start();
    char name[] = "/tmp/zelta-resource-image-XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X characters, so name must be a
    // writable array.
    const int fd = mkstemp(name);
    ASSERT_EQ(write(fd, "abcdef", 6), 6);
    close(fd);
    ResourceImage image;
    ASSERT_TRUE(image.Load(name));
    EXPECT_EQ(image.GetSize(), 6u);
    EXPECT_EQ(std::memcmp(image.Fetch(2, 3), "cde", 3), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.Fetch(0, 0)) % 16, 0u);
    // With the file gone, the same path serves as the missing file for the second load.
    unlink(name);

    LogCapture log;
    ResourceImage missing;
    EXPECT_FALSE(missing.Load(name));
    EXPECT_TRUE(log.Contains("Resource image couldn't be loaded completely"));
    FileSystem::Shutdown();
}
