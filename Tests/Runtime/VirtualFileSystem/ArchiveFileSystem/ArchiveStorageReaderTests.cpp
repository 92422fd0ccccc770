// Archives made by independent tools (python3-lz4, xz) in every block type, blocks-info placement and
// blocks-info compression, read back through ArchiveStorageReader.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestSupport.h"

using namespace ArchiveTest;

namespace
{
// One manifest line. The name is the stem of both the archive file and the directory with its
// expected contents, and nodeCount is how many nodes the reader must list.
struct FixtureCase
{
    std::string name;
    size_t nodeCount;
};

// Each line holds a name and a count separated by white space. A manifest that cannot be opened
// gives an empty list, which the test refuses before its loop; otherwise it would pass without
// having read an archive.
std::vector<FixtureCase> LoadManifest(const std::string& directory)
{
    std::vector<FixtureCase> cases;
    std::ifstream manifest(directory + "/manifest.txt");
    std::string line;
    while (std::getline(manifest, line))
    {
        std::istringstream fields(line);
        FixtureCase c;
        fields >> c.name >> c.nodeCount;
        cases.push_back(c);
    }
    return cases;
}

// Reads [offset, offset + size) of a node and compares it with the expected bytes.
void ExpectRange(ArchiveStorageReader& reader, const ArchiveNode& node, const std::vector<uint8_t>& expected,
                 uint64_t offset, uint64_t size)
{
    std::vector<uint8_t> got(size);
    uint64_t bytesRead = 0;
    // A node's offset counts from the start of the archive's uncompressed data, so a range inside
    // the node has to be shifted by it: offset 20 in a node at 100 reads from 120.
    ASSERT_EQ(reader.Read(node.offset + offset, size, got.data(), &bytesRead), kArchiveReaderOk);
    ASSERT_EQ(bytesRead, size);
    // Only the length of got bounds the comparison, so callers must keep offset + size within
    // expected.
    ASSERT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + offset))
        << node.path << " at " << offset << " size " << size;
}
} // namespace

TEST(ArchiveStorageReader, ReadsArchivesMadeByIndependentTools)
{
    const std::string& directory = FixtureDirectory();
    const std::vector<FixtureCase> cases = LoadManifest(directory);
    ASSERT_FALSE(cases.empty());
    // A fixed seed gives the same ranges on each run, so a failure can be repeated. One generator
    // serves all fixtures, so adding a fixture changes the ranges tried on those after it.
    std::mt19937 random(1234);
    for (const FixtureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = ReadWholeFile(directory + "/" + c.name + ".archive");
        ArchiveStorageReader* reader = OpenMemoryArchive(bytes);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->GetNodes().size(), c.nodeCount);
        for (const ArchiveNode& node : reader->GetNodes())
        {
            const std::vector<uint8_t> expected =
                ReadWholeFile(directory + "/" + c.name + ".expected/" + node.path.c_str());
            ASSERT_EQ(node.size, expected.size()) << node.path;
            ASSERT_EQ(ReadNode(*reader, node), expected) << node.path;
            // An empty node would make the modulo below divide by zero, and a node of one byte has
            // no second half to read apart from the whole.
            if (expected.size() < 2)
                continue;
            // Backwards: the end first, then the start (a stream block restarts its decoder).
            ExpectRange(*reader, node, expected, expected.size() / 2, expected.size() - expected.size() / 2);
            ExpectRange(*reader, node, expected, 0, std::min<uint64_t>(expected.size(), 70000));
            for (int i = 0; i < 8; ++i)
            {
                const uint64_t offset = random() % expected.size();
                // The size runs from 1 to what is left after offset, so the range is not empty and
                // does not leave the node. With 10 bytes and offset 7 it is 1 to 3.
                const uint64_t size = 1 + random() % (expected.size() - offset);
                ExpectRange(*reader, node, expected, offset, size);
            }
        }
        // A read running past the end of the data delivers what is there; one beyond it nothing.
        const uint64_t total = reader->GetUncompressedSize();
        // The buffer takes the full 64 bytes asked for although only 10 remain. The fixture's data
        // must be at least 10 bytes long, because total - 10 is unsigned and would wrap.
        std::vector<uint8_t> tail(64);
        uint64_t bytesRead = 0;
        EXPECT_EQ(reader->Read(total - 10, 64, tail.data(), &bytesRead), kArchiveReaderOk);
        EXPECT_EQ(bytesRead, 10u);
        // bytesRead still holds 10 from the read before, so the zero expected next shows that the
        // reader resets it when it delivers nothing.
        EXPECT_EQ(reader->Read(total + 1, 64, tail.data(), &bytesRead), kArchiveReaderEndOfData);
        EXPECT_EQ(bytesRead, 0u);
        reader->Release();
    }
}

TEST(ArchiveStorageReader, ReportsLayoutFlagsOfFixtures)
{
    const std::string& directory = FixtureDirectory();
    // flagsSet names the bits that must be present; other bits in the header are ignored. A row
    // with 0 therefore tells only through its streamed column.
    struct Expectation
    {
        const char* name;
        uint32_t flagsSet;
        bool streamed;
    } const table[] = {
        {"fs_lzma_stream_end_infolz4_combined",
         kArchiveBlocksInfoAtTheEnd | kArchiveBlocksAndDirectoryInfoCombined | kCompressionLz4, true},
        {"fs_lz4_chunk_head_infonone_flagclear", 0, false},
        {"web6_lz4_chunk", kArchiveOldWebPluginCompatibility, false},
        {"legacy_web_v3", kArchiveBlocksAndDirectoryInfoCombined, true},
    };
    for (const Expectation& e : table)
    {
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> bytes = ReadWholeFile(directory + "/" + e.name + ".archive");
        ArchiveStorageReader* reader = OpenMemoryArchive(bytes);
        ASSERT_NE(reader, nullptr);
        // Masking first and comparing with the whole mask demands every listed bit, where a plain
        // test for non-zero would accept just one of them.
        EXPECT_EQ(reader->GetHeader().flags & e.flagsSet, e.flagsSet);
        EXPECT_EQ(reader->HasStreamBlocks(), e.streamed);
        reader->Release();
    }
}
