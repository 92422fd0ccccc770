// Archives written field by field: the header-size rule of "ZeltaWeb" version 6 archives, and
// malformed headers, blocks info and directories, each refused with its message.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Tests/Runtime/Logging/LogTestSupport.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestSupport.h"

using namespace ArchiveTest;

namespace
{
// Written out as given, with no check against the data, so a test can declare sizes that do not
// fit.
struct TestBlock
{
    uint32_t uncompressed, compressed;
    uint16_t flags;
};
// Offsets count through the uncompressed data of all blocks, not from the start of the file.
struct TestNode
{
    uint64_t offset, size;
    std::string path;
};

// The parts of a hand-made archive with plain blocks and a plain blocks info holding the nodes; each
// test breaks one of them.
struct PlainArchive
{
    std::string signature = "ZeltaFS";
    uint32_t version = 6;
    uint32_t flags = 0;
    std::vector<uint8_t> data = std::vector<uint8_t>(300, 0);
    // The defaults agree with each other: 200 + 100 bytes of blocks fill the 300 of data, and the
    // nodes cover it as 250 + 50. The first node crosses the block boundary at 200.
    std::vector<TestBlock> blocks = {{200, 200, 0}, {100, 100, 0}};
    std::vector<TestNode> nodes = {{0, 250, "a.bin"}, {250, 50, "dir/b.bin"}};
    // Adjusts the fields after they were computed.
    std::function<void(uint64_t& totalSize, uint32_t& compressed, uint32_t& uncompressed)> patchSizes;
    // Replaces the blocks info bytes entirely.
    std::function<void(std::vector<uint8_t>& info)> patchInfo;

    // The pattern runs 3, 10, 17 and so on and repeats only after 256 bytes, so a read that is off
    // by a few bytes cannot match.
    PlainArchive()
    {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + 3);
    }

    // Lays out header, blocks info and data in that order. patchInfo runs before the sizes are
    // taken and patchSizes after, so the first can change the length of the info and still get a
    // matching header, while the second can make the header disagree.
    std::vector<uint8_t> Build() const
    {
        Bytes info;
        // These 16 bytes put the block count at offset 16, on which the patchInfo cases rely.
        for (int i = 0; i < 16; ++i)
            info.data.push_back(uint8_t(i));
        info.U32(uint32_t(blocks.size()));
        for (const TestBlock& b : blocks)
            info.U32(b.uncompressed).U32(b.compressed).U16(b.flags);
        info.U32(uint32_t(nodes.size()));
        for (const TestNode& n : nodes)
            info.U64(n.offset).U64(n.size).U32(0).Str(n.path.c_str());
        if (patchInfo)
            patchInfo(info.data);
        Bytes header;
        header.Str(signature.c_str()).U32(version).Str("5.x.x").Str("test");
        // Counts the fields not yet written: 8 bytes of total size and three of 4. With the
        // default signature that is 23 + 20 = 43.
        const uint64_t headerSize = header.data.size() + 8 + 12;
        uint64_t total = headerSize + info.data.size() + data.size();
        uint32_t compressed = uint32_t(info.data.size()), uncompressed = compressed;
        if (patchSizes)
            patchSizes(total, compressed, uncompressed);
        header.U64(total).U32(compressed).U32(uncompressed).U32(flags);
        return header.Raw(info.data).Raw(data).data;
    }
};

class ArchiveStorageHeaderTest : public LogTest
{
};
} // namespace

// The header-size formula for the 0x100 flag counted 36 bytes besides the version strings where the
// fields take 35; the header now ends where its flags field ended.
TEST_F(ArchiveStorageHeaderTest, WebSignatureVersion6HeaderEndsAfterItsFlags)
{
    PlainArchive archive;
    archive.signature = "ZeltaWeb";
    const std::vector<uint8_t> bytes = archive.Build();
    ArchiveMemorySource source(bytes.data(), bytes.size());
    ArchiveStorageHeader::Header header;
    ASSERT_EQ(ArchiveStorageHeader::ReadHeader(source, 0, header), kArchiveReadOk);
    // Reading replaces the old signature with the current one; the flag checked next is what still
    // tells the two apart.
    EXPECT_EQ(header.signature, "ZeltaFS");
    EXPECT_TRUE(header.flags & kArchiveOldWebPluginCompatibility);
    // Signature, version, two strings with their terminators, total size, two blocks info sizes
    // and flags: 44 bytes.
    const uint64_t expected = 9 + 4 + (5 + 1) + (4 + 1) + 8 + 4 + 4 + 4;
    EXPECT_EQ(ArchiveStorageHeader::GetHeaderSize(header), expected);
    header.headerSize = 0; // the computed form agrees
    EXPECT_EQ(ArchiveStorageHeader::GetHeaderSize(header), expected);

    ArchiveStorageReader* reader = OpenMemoryArchive(bytes);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> got(50);
    uint64_t bytesRead = 0;
    // The last 50 bytes lie in the second block. If the header size were off by one, the data
    // would start one byte away and the pattern would not match.
    ASSERT_EQ(reader->Read(250, 50, got.data(), &bytesRead), kArchiveReaderOk);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), archive.data.begin() + 250));
    reader->Release();
}

// Each case breaks one aspect of a fresh archive and names part of the message, so being refused
// for another reason does not pass.
TEST_F(ArchiveStorageHeaderTest, MalformedArchivesAreRefusedWithAMessage)
{
    struct Case
    {
        const char* what;
        std::function<void(PlainArchive&)> breakIt;
        const char* message;
    };
    // Some values worked through: 0x10 in the top byte of the block count makes 0x10000002 out of
    // 2. The node count follows two 10-byte entries, at 16 + 4 + 20 = 40. Replacing the last info
    // byte removes the terminator of the last path. A node of 51 bytes at 250 ends at 301, one
    // past the data.
    const Case cases[] = {
        {"version 7", [](PlainArchive& a) { a.version = 7; },
         "Unable to read header from archive file: test"},
        {"unknown signature", [](PlainArchive& a) { a.signature = "ZeltaZip"; }, "Unable to read header"},
        {"blocks info smaller uncompressed",
         [](PlainArchive& a) { a.patchSizes = [](uint64_t&, uint32_t& c, uint32_t& u) { u = c - 1; }; },
         "larger compressed than uncompressed"},
        {"blocks info above the limit",
         [](PlainArchive& a)
         {
             // Marks the blocks info as compressed, where a larger uncompressed size is normal, so
             // the limit is what refuses it.
             a.flags |= kCompressionLz4;
             a.patchSizes = [](uint64_t&, uint32_t&, uint32_t& u) { u = kMaxBlocksInfoSize + 1; };
         },
         "exceeds the limit"},
        {"blocks info past the file",
         [](PlainArchive& a)
         { a.patchSizes = [](uint64_t&, uint32_t& c, uint32_t& u) { c = u = 1u << 20; }; },
         "blocks info lies outside the file"},
        {"blocks info at the end of an archive of unknown size",
         [](PlainArchive& a)
         {
             // Blocks info at the end is found by counting back from the total size, which is
             // impossible once that is 0.
             a.flags |= kArchiveBlocksInfoAtTheEnd;
             a.patchSizes = [](uint64_t& total, uint32_t&, uint32_t&) { total = 0; };
         },
         "position is unknown"},
        {"archive larger than the file",
         [](PlainArchive& a) { a.patchSizes = [](uint64_t& total, uint32_t&, uint32_t&) { total += 1; }; },
         "bytes are present"},
        {"compression type 4", [](PlainArchive& a) { a.blocks[1].flags = 4; },
         "Decompressing this format (4) is not supported on this platform."},
        {"block count beyond the blocks info",
         [](PlainArchive& a) { a.patchInfo = [](std::vector<uint8_t>& info) { info[16] = 0x10; }; },
         "block count does not fit"},
        {"node count beyond the blocks info",
         [](PlainArchive& a)
         { a.patchInfo = [](std::vector<uint8_t>& info) { info[16 + 4 + 2 * 10] = 0x7F; }; },
         "node count does not fit"},
        {"path running past the blocks info",
         [](PlainArchive& a) { a.patchInfo = [](std::vector<uint8_t>& info) { info.back() = 'x'; }; },
         "does not end inside"},
        {"plain block with two sizes", [](PlainArchive& a) { a.blocks[0].compressed = 199; },
         "two different sizes"},
        {"blocks past the end of the file", [](PlainArchive& a) { a.data.resize(299); },
         "extend past the end"},
        {"node past the data", [](PlainArchive& a) { a.nodes[1].size = 51; },
         "lies outside the archive data"},
        {"node offset and size overflowing",
         [](PlainArchive& a) {
             // The sum wraps round to 9, which would look well inside the 300 bytes if offset and
             // size were simply added and compared.
             a.nodes[1] = {UINT64_MAX - 10, 20, "x"};
         },
         "lies outside the archive data"},
        {"node path with ..", [](PlainArchive& a) { a.nodes[1].path = "dir/../../etc/passwd"; },
         "not a plain relative path"},
        {"absolute node path", [](PlainArchive& a) { a.nodes[1].path = "/etc/passwd"; },
         "not a plain relative path"},
        // The file-entry layer opens '\' as '/': these climb as surely as their '/' forms.
        {"node path with ..\\", [](PlainArchive& a) { a.nodes[1].path = "..\\..\\escaped.txt"; },
         "not a plain relative path"},
        {"node path with mixed separators", [](PlainArchive& a) { a.nodes[1].path = "sub/..\\..\\x"; },
         "not a plain relative path"},
        {"node path starting with \\", [](PlainArchive& a) { a.nodes[1].path = "\\etc\\passwd"; },
         "not a plain relative path"},
        {"empty node path", [](PlainArchive& a) { a.nodes[1].path = ""; }, "not a plain relative path"},
        {"LZ4 chunk above the block limit",
         [](PlainArchive& a)
         {
             // The compressed size stays 100, so the blocks still fit the file and only the
             // uncompressed size is out of range.
             a.blocks[1] = {kMaxChunkBlockSize + 1, 100, kCompressionLz4};
             a.nodes.clear();
         },
         "exceeds the limit"},
        {"LZMA block shorter than its properties",
         [](PlainArchive& a)
         {
             // LZMA properties take 5 bytes, so 3 cannot hold them. The first block shrinks to 197
             // to keep the sum at 300, so that the file size is not what gets refused.
             a.blocks[1] = {1000, 3, kCompressionLzma};
             a.blocks[0] = {197, 197, 0};
             a.nodes.clear();
         },
         "too small for its properties"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlainArchive archive;
        c.breakIt(archive);
        const std::vector<uint8_t> bytes = archive.Build();
        // The search starts here, so a message left by an earlier case cannot satisfy this one.
        const size_t before = Console().size();
        EXPECT_EQ(OpenMemoryArchive(bytes), nullptr);
        EXPECT_NE(Console().find(c.message, before), std::string::npos) << Console().substr(before);
    }
    // Every prefix of a good archive is refused (or, when it holds everything, read) without a fault.
    const std::vector<uint8_t> good = PlainArchive().Build();
    // The loop stops before the full size, so each prefix lacks at least one byte and has to be
    // refused.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        const std::vector<uint8_t> prefix(good.begin(), good.begin() + cut);
        EXPECT_EQ(OpenMemoryArchive(prefix), nullptr) << cut;
    }
}

TEST_F(ArchiveStorageHeaderTest, OlderLayoutWithoutLevelsIsRefused)
{
    Bytes legacy;
    // 64 is the header size, and the second field after it is the level count, the 0 that the
    // message names.
    legacy.Str("ZeltaRaw").U32(3).Str("2.x.x").Str("old").U32(0).U32(64).U32(0).U32(0).U32(0).U32(0);
    // Room for the full 64-byte header and 16 bytes of data, so the declared header size does not
    // reach past the end.
    legacy.data.resize(64 + 16);
    EXPECT_EQ(OpenMemoryArchive(legacy.data), nullptr);
    EXPECT_NE(Console().find("level count 0 is not valid"), std::string::npos);
}

TEST_F(ArchiveStorageHeaderTest, CorruptCompressedBlockFailsTheReadNotTheProcess)
{
    PlainArchive archive;
    // 300 bytes of garbage called an LZ4 block of 1000 bytes, and an LZMA block of 1000.
    archive.blocks = {{1000, 150, kCompressionLz4}, {1000, 150, uint16_t(kCompressionLzma | 0x40)}};
    archive.nodes = {{0, 2000, "a"}};
    const std::vector<uint8_t> bytes = archive.Build(); // the reader reads from it until released
    ArchiveStorageReader* reader = OpenMemoryArchive(bytes);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> out(2000);
    uint64_t bytesRead = 0;
    EXPECT_EQ(reader->Read(0, 1000, out.data(), &bytesRead), kArchiveReaderDecoderError);
    // A small read inside the block that just failed must fail too, not return bytes left over
    // from the first attempt.
    EXPECT_EQ(reader->Read(10, 10, out.data(), &bytesRead), kArchiveReaderDecoderError);
    // Offset 1000 is where the LZMA block begins, so this read tests the other decoder.
    EXPECT_EQ(reader->Read(1000, 1000, out.data(), &bytesRead), kArchiveReaderDecoderError);
    EXPECT_EQ(bytesRead, 0u);
    reader->Release();
}
