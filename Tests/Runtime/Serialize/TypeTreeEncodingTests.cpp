// Both on-disk encodings of type trees: round trips in both byte orders and every file version, and
// the damaged inputs a reader must refuse without touching the tree.
#include "Runtime/Serialize/TypeTreeIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCommonStrings.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Serialize/TypeTreeTestSupport.h"

namespace
{
// Round-trips type trees through the recursive and the blob encoding, then feeds the reader
// damaged bytes. The helpers turn a tree into a plain byte vector, which a test may edit at known
// offsets before handing it to Read, a wrapper over ReadTypeTree that also reports how far the
// cursor moved. The version given to Read must fit the encoding that was written, since the reader
// picks the format from that number. A refusal is judged by the return value, the tree left behind
// and, where it matters, whether this message reached the log.
const char kHeaderInvalid[] = "Fatal error while reading file. Header is invalid!";

// Compares names and types as text through iterators, not as stored offsets, so trees whose
// strings sit at different places still count as equal. Pass false for withIndexAndMeta when the
// encoding did not carry those two fields.
void ExpectSameTree(const TypeTree& expected, const TypeTree& actual, bool withIndexAndMeta = true)
{
    // Stops before the loop when the counts differ, as the loop indexes both trees by the expected
    // count. ASSERT_EQ returns from this helper only; the calling test goes on.
    ASSERT_EQ(expected.GetNodeCount(), actual.GetNodeCount());
    for (size_t i = 0; i < expected.GetNodeCount(); ++i)
    {
        const TypeTreeNode& a = expected.GetNode(i);
        const TypeTreeNode& b = actual.GetNode(i);
        EXPECT_EQ(a.m_Level, b.m_Level) << i;
        EXPECT_EQ(a.m_Version, b.m_Version) << i;
        EXPECT_EQ(a.m_IsArray, b.m_IsArray) << i;
        EXPECT_EQ(a.m_ByteSize, b.m_ByteSize) << i;
        EXPECT_STREQ(TypeTreeIterator(&expected, i).Name().c_str(),
                     TypeTreeIterator(&actual, i).Name().c_str());
        EXPECT_STREQ(TypeTreeIterator(&expected, i).Type().c_str(),
                     TypeTreeIterator(&actual, i).Type().c_str());
        if (withIndexAndMeta)
        {
            EXPECT_EQ(a.m_Index, b.m_Index) << i;
            EXPECT_EQ(a.m_MetaFlag, b.m_MetaFlag) << i;
        }
    }
}

// A chain of `levels` nodes (the root counts) or a root with `children` leaves.
TypeTree MakeChain(int levels)
{
    TypeTree tree;
    SetTestRoot(tree, "Chain");
    // Each node sits one level below the one before it, the largest step down that AppendNode
    // accepts. With levels = 50 the loop adds 49 nodes, at levels 1 to 49.
    for (int level = 1; level < levels; ++level)
        tree.AssignNameString(tree.AppendNode(level), "link");
    return tree;
}

TypeTree MakeWide(int children)
{
    TypeTree tree;
    SetTestRoot(tree, "Wide");
    for (int i = 0; i < children; ++i)
        tree.AssignTypeString(tree.AppendNode(1), "int");
    return tree;
}

std::vector<uint8_t> Recursive(const TypeTree& tree, int version = 9, bool swap = false)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteTypeTreeRecursive(tree, bytes, version, swap);
    return ToBytes(bytes);
}

std::vector<uint8_t> Blob(const TypeTree& tree, bool swap = false)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteTypeTree(tree, bytes, swap);
    return ToBytes(bytes);
}

// ReadTypeTree moves the cursor by reference, so its distance from the start is the number of
// bytes used, or 0 when a failed read left it alone.
bool Read(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap = false,
          size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    const bool ok = ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap);
    if (consumed != nullptr)
        *consumed = size_t(cursor - bytes.data());
    return ok;
}

// Writes in host byte order, and through memcpy because the offset need not be a multiple of 4:
// the child count patched further down sits at byte 29. The caller must keep at + 4 within the
// vector.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

uint32_t GetWord(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
} // namespace

TEST(TypeTreeEncoding, RoundTripsInEveryVersionAndByteOrder)
{
    const TypeTree sample = MakeSampleTree();
    // The list straddles the format switches: 9 is recursive, 10 is a blob, 11 is recursive again,
    // and from 12 on they are blobs.
    const int versions[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 22};
    for (int version : versions)
    {
        for (bool swap : {false, true})
        {
            SCOPED_TRACE("version " + std::to_string(version) + (swap ? " swapped" : ""));
            const std::vector<uint8_t> bytes =
                version == 10 || version >= 12 ? Blob(sample, swap) : Recursive(sample, version, swap);
            TypeTree read;
            size_t consumed = 0;
            ASSERT_TRUE(Read(read, bytes, version, swap, &consumed));
            // A reader that stopped early would leave its caller at the wrong place in the data,
            // so the whole buffer must be used up.
            EXPECT_EQ(consumed, bytes.size());
            // Version 3 records carry neither indices nor meta flags.
            ExpectSameTree(sample, read, version != 3);
            if (version != 3)
            {
                EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(sample.Root(), read.Root()));
            }
        }
    }
}

TEST(TypeTreeEncoding, BlobLayoutAndByteOrder)
{
    const TypeTree sample = MakeSampleTree();
    const std::vector<uint8_t> little = Blob(sample);
    const std::vector<uint8_t> big = Blob(sample, true);
    // The blob is an 8-byte header with node count and string size, then 24 bytes per node, then
    // the local strings.
    ASSERT_EQ(little.size(), 8 + 24 * sample.GetNodeCount() + sample.GetStringBuffer().size());
    EXPECT_EQ(GetWord(little, 0), sample.GetNodeCount());
    EXPECT_EQ(GetWord(big, 0), __builtin_bswap32(uint32_t(sample.GetNodeCount())));
    // Node 2 ("m_Weight", version 3): the 16-bit version is reversed, level and is-array bytes are not.
    const size_t node = 8 + 24 * 2;
    // Looking at single bytes ties these checks to a little-endian host: version 3 is stored there
    // as 03 00 and, swapped, as 00 03.
    EXPECT_EQ(little[node], 3);
    EXPECT_EQ(big[node], 0);
    EXPECT_EQ(big[node + 1], 3);
    EXPECT_EQ(big[node + 2], 1);
    // Trailing bytes are left for the caller.
    std::vector<uint8_t> longer = little;
    longer.push_back(0xAB);
    TypeTree read;
    size_t consumed = 0;
    ASSERT_TRUE(Read(read, longer, 17, false, &consumed));
    EXPECT_EQ(consumed, little.size());
}

// Damaged blobs: each must fail and leave the tree as it was.
TEST(TypeTreeEncoding, MalformedBlobsAreRefused)
{
    TypeTree small;
    SetTestRoot(small, "Thing");                // local type "Thing" at 0
    AddTestNode(small, 0, "m_Value", "int", 4); // local name "m_Value" at 6
    const std::vector<uint8_t> valid = Blob(small);
    // The valid blob has 70 bytes: 8 of header, two records of 24 and 14 of strings. Within a
    // record the level is byte 2, and the two string offsets start at bytes 4 and 8.
    const size_t root = 8, child = 8 + 24;
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // True when the refusal must also log kHeaderInvalid. Input too short for the sizes it
        // declares fails silently; input whose sizes fit but whose contents are wrong is logged.
        bool logs;
    };
    // In 32 bits the string size 0xFFFFFFF0 plus 56 bytes of header and nodes would come to 40,
    // which seems to fit into 70. Offset 14 is the first past the local strings and 1051 the first
    // past the common block, while 223 lands on the second letter of "int" at 222.
    const Case cases[] = {
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(5); }, false},
        {"strings cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
        // 24 * 0x0AAAAAAB is 8 in 32 bits: a wrapping size check would accept it.
        {"node count wraps 32 bits",
         [](std::vector<uint8_t>& b)
         {
             // 8 header bytes, 8 wrapped node bytes and a string size of 70 - 16 = 54 add up to
             // exactly the 70 bytes present, so only a wider product exposes the count.
             PutWord(b, 0, 0x0AAAAAABu);
             PutWord(b, 4, uint32_t(b.size() - 16));
         },
         false},
        {"string size near 4 GiB", [](std::vector<uint8_t>& b) { PutWord(b, 4, 0xFFFFFFF0u); }, false},
        {"no nodes",
         [](std::vector<uint8_t>& b)
         {
             PutWord(b, 0, 0);
             PutWord(b, 4, 0);
         },
         true},
        {"local offset past the buffer", [&](std::vector<uint8_t>& b) { PutWord(b, child + 8, 14); }, true},
        {"local string without terminator", [&](std::vector<uint8_t>& b) { b.back() = 'x'; }, true},
        {"common offset past the block",
         [&](std::vector<uint8_t>& b) { PutWord(b, child + 4, kCommonStringFlag | 1051); }, true},
        {"common offset inside a string",
         [&](std::vector<uint8_t>& b) { PutWord(b, child + 4, kCommonStringFlag | 223); }, true},
        {"root not at level 0", [&](std::vector<uint8_t>& b) { b[root + 2] = 1; }, true},
        {"second root", [&](std::vector<uint8_t>& b) { b[child + 2] = 0; }, true},
        {"level jumps by two", [&](std::vector<uint8_t>& b) { b[child + 2] = 2; }, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = valid;
        c.damage(bytes);
        // Starts from a full tree, so a reader that clears or half fills it before refusing shows
        // up in the dump comparison.
        TypeTree tree = MakeSampleTree();
        const std::string before = tree.DumpToString().c_str();
        LogCapture log;
        size_t consumed = 99;
        EXPECT_FALSE(Read(tree, bytes, 22, false, &consumed)) << c.what;
        EXPECT_EQ(consumed, 0u) << c.what;
        EXPECT_EQ(log.Contains(kHeaderInvalid), c.logs) << c.what;
        EXPECT_EQ(before, tree.DumpToString().c_str()) << c.what;
    }
    // The undamaged bytes still load, which shows that the refusals above come from the damage.
    TypeTree tree;
    ASSERT_TRUE(Read(tree, valid, 22));
    EXPECT_EQ(tree.Root().Children().Name(), "m_Value");
}

TEST(TypeTreeEncoding, RecursiveLimitsOnDepthAndChildren)
{
    struct Case
    {
        const char* what;
        TypeTree tree;
        bool ok;
    };
    // Both limits are inclusive, so each is tested at its last accepted value and one beyond it.
    const Case cases[] = {
        {"50 levels", MakeChain(50), true},
        {"51 levels", MakeChain(51), false},
        {"5000 children", MakeWide(5000), true},
        {"5001 children", MakeWide(5001), false},
    };
    for (const Case& c : cases)
    {
        TypeTree read;
        LogCapture log;
        EXPECT_EQ(Read(read, Recursive(c.tree), 9), c.ok) << c.what;
        EXPECT_EQ(log.Contains(kHeaderInvalid), !c.ok) << c.what;
        // After a refusal the tree has just the single root that a new tree starts with.
        EXPECT_EQ(read.GetNodeCount(), c.ok ? c.tree.GetNodeCount() : 1u) << c.what;
    }
}

TEST(TypeTreeEncoding, RecursiveInputCutAnywhereFails)
{
    const TypeTree sample = MakeSampleTree();
    for (int version : {2, 3, 9})
    {
        const std::vector<uint8_t> bytes = Recursive(sample, version);
        // Tries each proper prefix, from no bytes to one byte short, so cuts fall inside strings
        // and integers as well as between records.
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
            TypeTree read;
            EXPECT_FALSE(Read(read, cut, version)) << version << " at " << length;
            EXPECT_EQ(read.GetNodeCount(), 1u);
        }
    }
}

TEST(TypeTreeEncoding, RecursiveNegativeChildCountAndSizedIntegerNames)
{
    TypeTree tree;
    SetTestRoot(tree, "Old");
    // The recursive round trip does not keep these two type names: SInt32 comes back as "int" and
    // UInt32 as "unsigned int".
    AddTestNode(tree, 0, "a", "SInt32", 4);
    AddTestNode(tree, 0, "b", "UInt32", 4);
    std::vector<uint8_t> bytes = Recursive(tree);
    TypeTree read;
    ASSERT_TRUE(Read(read, bytes, 9));
    EXPECT_EQ(read.Root().Children().Type(), "int");
    EXPECT_EQ(read.Root().Children().Next().Type(), "unsigned int");
    // The root's child count sits after "Old\0Base\0" and five integers.
    const size_t countAt = 4 + 5 + 5 * 4;
    // Confirms that byte 29 (4 + 5 + 20) really holds the count of two children before it is
    // overwritten with the bits of -1.
    ASSERT_EQ(GetWord(bytes, countAt), 2u);
    PutWord(bytes, countAt, 0xFFFFFFFFu);
    LogCapture log;
    EXPECT_FALSE(Read(read, bytes, 9));
    EXPECT_TRUE(log.Contains(kHeaderInvalid));
}

TEST(TypeTreeEncoding, VersionSelectionAndVersionedVector)
{
    const TypeTree sample = MakeSampleTree();
    TypeTree read;
    EXPECT_FALSE(Read(read, Recursive(sample), 1));
    // Taken as a blob header, the first four bytes, "Samp" from the type name SampleLayout, give a
    // node count of 0x706D6153 on a little-endian host, far more than the input can hold.
    EXPECT_FALSE(Read(read, Recursive(sample), 10)); // a blob is expected
    EXPECT_TRUE(Read(read, Recursive(sample, 11), 11));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteVersionedTypeTreeToVector(sample, bytes, 3, true);
    const uint8_t* cursor = bytes.data();
    TypeTree versioned;
    // No version is passed in, so the reader has to find the 3 in the data itself.
    ASSERT_TRUE(ReadVersionedTypeTreeFromVector(versioned, cursor, bytes.data() + bytes.size(), true));
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    ExpectSameTree(sample, versioned, false);

    const uint8_t* empty = bytes.data();
    EXPECT_FALSE(ReadVersionedTypeTreeFromVector(versioned, empty, empty, false));
    // Here a failed read does change the tree: it held the whole sample and is now back to one
    // unnamed root. Callers of this function can't count on keeping the old contents.
    EXPECT_EQ(versioned.GetNodeCount(), 1u);
    EXPECT_TRUE(versioned.Root().Name().IsNull());
}
