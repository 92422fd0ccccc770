// Converting downloaded archives on the converter's thread: every source layout into every target,
// fed in pieces of several sizes; truncated, forged and corrupt downloads; cancellation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverter.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestSupport.h"

using namespace ArchiveTest;

namespace
{
// The callbacks lock because they can arrive on the converter's thread. The tests read the fields
// without the lock, which holds only because they do so after EndOfData has returned or the
// converter has been destroyed.
struct RecordingListener : ArchiveStorageConverterListener
{
    void OnConversionProgress(float progress) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Equal values are allowed, since only a drop counts. The flag stays set: 0.5, 0.4, 0.9
        // ends with lastProgress 0.9 and progressWentBack still true.
        if (progress < lastProgress)
            progressWentBack = true;
        lastProgress = progress;
    }
    void OnConversionError(const char* message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++errors;
        // Copied into a string, so the text can be printed after the callback's pointer is gone.
        lastError = message;
    }
    void OnConversionFinished(const char* path, uint64_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        finishedPath = path;
        finishedSize = size;
    }
    std::mutex mutex;
    int errors = 0;
    int finished = 0;
    float lastProgress = 0;
    bool progressWentBack = false;
    std::string lastError;
    std::string finishedPath;
    uint64_t finishedSize = 0;
};

// Runs of 23 equal values compress well, while each eighth byte gets 0 to 15 of noise. The fixed
// starting state makes the bytes repeatable, so sources of equal size have equal content.
std::vector<uint8_t> Content(size_t size)
{
    std::vector<uint8_t> out(size);
    uint32_t state = 11;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        out[i] = uint8_t((i / 23) + (i % 8 == 0 ? state >> 28 : 0));
    }
    return out;
}

// The values index chunkType in MakeSource, so the order here and there must stay the same.
enum Layout
{
    kStreamLzma,
    kChunkLz4,
    kChunkLz4HC,
    kChunkNone,
};

// The archive as it would be downloaded, next to what it must unpack to. Node offsets count from
// the start of content, not of bytes.
struct Source
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> content;
    std::vector<ArchiveNode> nodes;
};

// Three nodes over data cut into several blocks, so that block and node boundaries fall apart.
Source MakeSource(const std::string& directory, Layout layout,
                  CompressionType infoCompression = kCompressionLz4, size_t contentSize = 150000)
{
    Source source;
    source.content = Content(contentSize);
    const std::string path = directory + "/source.archive";
    {
        // Scoped so that the creator is destroyed before the file is read back and removed below.
        ArchiveStorageCreator creator(path.c_str(), false, infoCompression);
        // Indexed by Layout. The first entry only fills the place of kStreamLzma, which takes the
        // other branch below.
        const CompressionType chunkType[] = {kCompressionNone, kCompressionLz4, kCompressionLz4HC,
                                             kCompressionNone};
        bool ok = layout == kStreamLzma ? creator.BeginStreamBlock(kCompressionLzma, 1)
                                        : creator.BeginBlock(chunkType[layout], 0, 32768);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(creator.AppendData(source.content.data(), source.content.size()));
        // With 32768-byte chunks the second node, 1000 to 90001, starts inside the first block and
        // ends inside the third. contentSize must not be below 90001, or the last node's unsigned
        // size would wrap round.
        const uint64_t cuts[] = {0, 1000, 90001, contentSize};
        const char* names[] = {"CAB-first", "CAB-first.resS", "data/other"};
        for (int i = 0; i < 3; ++i)
        {
            ArchiveNode node;
            node.offset = cuts[i];
            node.size = cuts[i + 1] - cuts[i];
            // Only the first node has a flag, so a conversion that drops flags or gives them to
            // the wrong node shows up.
            node.flags = i == 0 ? uint32_t(kArchiveNodeSerializedFile) : 0u;
            node.path = names[i];
            creator.AddNode(node);
            source.nodes.push_back(node);
        }
        uint64_t total = 0;
        EXPECT_TRUE(creator.Finalize(&total));
    }
    source.bytes = ReadWholeFile(path);
    // Only the bytes in memory are used from here on, and the same path serves the next source.
    std::filesystem::remove(path);
    return source;
}

// Returns the result of the last call only, and goes on feeding after a failure. Empty input makes
// no call and returns pending; piece must not be 0, or the loop would not advance. 1000 bytes in
// pieces of 333 arrive as 333, 333, 333 and 1.
int Feed(ArchiveStorageConverter& converter, const std::vector<uint8_t>& bytes, size_t piece)
{
    int result = kArchiveConversionPending;
    for (size_t at = 0; at < bytes.size(); at += piece)
        result = converter.ProcessData(bytes.data() + at, std::min(piece, bytes.size() - at));
    return result;
}

// Gives each test a running file system and its own directory. m_Output is only a path: the file
// appears when a conversion succeeds, and a test that converts several times removes it between
// runs.
class ArchiveStorageConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        m_Directory = MakeTemporaryDirectory();
        m_Output = m_Directory + "/converted.archive";
    }
    void TearDown() override
    {
        RemoveTree(m_Directory);
        FileSystem::Shutdown();
    }
    // Looks for the temporary name as well, so a partial file left behind counts as output.
    bool NothingWritten() const
    {
        return !std::filesystem::exists(m_Output) && !std::filesystem::exists(m_Output + ".tmp");
    }

    std::string m_Directory;
    std::string m_Output;
};
} // namespace

// Runs 4 layouts, 2 targets and 4 piece sizes, 32 conversions in all. Each one is checked through
// the converter's getters, then the listener, and last by reading the written file back.
TEST_F(ArchiveStorageConverterTest, ConvertsEveryLayoutIntoEveryTargetFedInAnyPieces)
{
    struct Case
    {
        Layout layout;
        const char* name;
        bool requiresLz4;
        bool requiresNone;
    };
    // A stream archive needs conversion for either target. LZ4HC data has the LZ4 format, so it
    // already suits an LZ4 target, and plain chunks suit both; compressed chunks need work only
    // when the target is uncompressed.
    const Case cases[] = {
        {kStreamLzma, "stream lzma", true, true},
        {kChunkLz4, "chunk lz4", false, true},
        {kChunkLz4HC, "chunk lz4hc", false, true},
        {kChunkNone, "chunk none", false, false},
    };
    const CompressionType targets[] = {kCompressionLz4, kCompressionNone};
    for (const Case& c : cases)
    {
        const Source source = MakeSource(m_Directory, c.layout);
        // One byte at a time puts a cut inside every field wider than a byte; the last entry hands
        // over the whole archive in a single call.
        const size_t pieces[] = {1, 7, 4096, source.bytes.size()};
        for (CompressionType target : targets)
            for (size_t piece : pieces)
            {
                SCOPED_TRACE(testing::Message()
                             << c.name << " -> " << int(target) << " in pieces of " << piece);
                // Declared outside the converter's scope so that it outlives it: callbacks made up
                // to the end of the destructor still have a target, and the checks after the scope
                // see the final counts.
                RecordingListener listener;
                {
                    ArchiveStorageConverter converter(&listener, m_Output.c_str(), target);
                    EXPECT_FALSE(converter.IsHeaderProcessed());
                    EXPECT_EQ(converter.GetProgress(), 0.0f);
                    converter.SetPriority(kNormalPriority);
                    // The conversion runs on its own thread, so after the last piece the result
                    // may be pending or already complete. Only failure is ruled out here.
                    EXPECT_NE(Feed(converter, source.bytes, piece), kArchiveConversionFailed);
                    EXPECT_TRUE(converter.IsHeaderProcessed());
                    // Asked only once the header has been processed, as the answer depends on the
                    // blocks the source declares.
                    EXPECT_EQ(converter.ArchiveRequiresConversion(kCompressionLz4), c.requiresLz4);
                    EXPECT_EQ(converter.ArchiveRequiresConversion(kCompressionNone), c.requiresNone);
                    // The final result comes from here, not from Feed, so the sizes and the
                    // progress of 1 are checked after it. An assertion, because the output file is
                    // opened below.
                    ASSERT_EQ(converter.EndOfData(), kArchiveConversionOk) << listener.lastError;
                    EXPECT_EQ(converter.GetProgress(), 1.0f);
                    // Original and processed sizes agree because nothing follows the archive in
                    // this input. The uncompressed size is that of the content, 150000 bytes
                    // whatever the layout.
                    EXPECT_EQ(converter.GetOriginalArchiveSize(), source.bytes.size());
                    EXPECT_EQ(converter.GetProcessedArchiveSize(), source.bytes.size());
                    EXPECT_EQ(converter.GetUncompressedArchiveSize(), source.content.size());
                    EXPECT_EQ(converter.GetDirectoryInfo().nodes.size(), source.nodes.size());
                }
                EXPECT_EQ(listener.errors, 0);
                // Exactly one finish, counted after the destructor, so a second report during
                // shutdown would be caught too.
                EXPECT_EQ(listener.finished, 1);
                EXPECT_EQ(listener.lastProgress, 1.0f);
                EXPECT_FALSE(listener.progressWentBack);
                EXPECT_EQ(listener.finishedPath, m_Output);
                EXPECT_EQ(listener.finishedSize, std::filesystem::file_size(m_Output));
                EXPECT_FALSE(std::filesystem::exists(m_Output + ".tmp"));

                ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
                ASSERT_TRUE(reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(m_Output.c_str())));
                for (const StorageBlock& block : reader->GetBlocks())
                {
                    EXPECT_FALSE(block.IsStreamed());
                    // The creator stores a chunk plainly when compressing does not make it smaller.
                    EXPECT_TRUE(block.GetCompression() == target ||
                                block.GetCompression() == kCompressionNone);
                }
                // Feeds the result back into the static check: an archive just converted for a
                // target must not ask to be converted for it again. Only the blocks are filled in.
                BlocksInfo converted;
                converted.blocks = reader->GetBlocks();
                EXPECT_FALSE(ArchiveStorageConverter::ArchiveRequiresConversion(converted, target));
                ASSERT_EQ(reader->GetNodes().size(), source.nodes.size());
                for (const ArchiveNode& expected : source.nodes)
                {
                    // Looked up by path, so the check does not depend on the order of the nodes in
                    // the output.
                    const ArchiveNode* node = reader->FindNode(expected.path.c_str());
                    ASSERT_NE(node, nullptr) << expected.path;
                    EXPECT_EQ(node->flags, expected.flags);
                    const std::vector<uint8_t> data = ReadNode(*reader, *node);
                    // With both ends given, std::equal compares the lengths as well, so a node
                    // that comes back short fails instead of matching as a prefix.
                    EXPECT_TRUE(std::equal(data.begin(), data.end(), source.content.begin() + expected.offset,
                                           source.content.begin() + expected.offset + expected.size))
                        << expected.path;
                }
                // The reader lets go of the file before it is removed, which Windows needs for an
                // open file. Removing it makes the next pass prove that it wrote its own output.
                reader->Release();
                std::filesystem::remove(m_Output);
            }
    }
}

TEST_F(ArchiveStorageConverterTest, IgnoresBytesAfterTheArchive)
{
    Source source = MakeSource(m_Directory, kChunkLz4);
    // resize fills only the 100 new bytes, so the archive in front of them stays intact.
    source.bytes.resize(source.bytes.size() + 100, 0xEE);
    RecordingListener listener;
    ArchiveStorageConverter converter(&listener, m_Output.c_str());
    // The result is not looked at here; EndOfData decides.
    Feed(converter, source.bytes, 1000);
    EXPECT_EQ(converter.EndOfData(), kArchiveConversionOk) << listener.lastError;
    // The original size is what the archive itself takes up, not the number of bytes fed.
    EXPECT_EQ(converter.GetOriginalArchiveSize(), source.bytes.size() - 100);
}

TEST_F(ArchiveStorageConverterTest, TruncatedDownloadsFailWithoutOutput)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"current", MakeSource(m_Directory, kStreamLzma).bytes},
        {"legacy web", ReadWholeFile(FixtureDirectory() + "/legacy_web_v4.archive")},
        {"legacy raw", ReadWholeFile(FixtureDirectory() + "/legacy_raw_v1.archive")},
    };
    for (const Case& c : cases)
    {
        // Opening the uncut archive first shows that it is good, so the failures below come from
        // the cut alone. It also gives the data offset, around which two of the cuts are placed.
        ArchiveStorageReader* reader = OpenMemoryArchive(c.bytes);
        ASSERT_NE(reader, nullptr) << c.name;
        const size_t dataOffset = size_t(reader->GetDataOffset());
        reader->Release();
        // Inside the signature, the header, the blocks info or the legacy stream's size field, and the
        // data.
        const size_t lengths[] = {
            0, 5, 30, 60, dataOffset, dataOffset + 7, c.bytes.size() / 2, c.bytes.size() - 1};
        // For length 0 Feed makes no call at all, so EndOfData alone has to report the failure.
        // The longest prefix lacks a single byte, so the converter must not accept an archive that
        // is nearly complete.
        for (size_t length : lengths)
        {
            SCOPED_TRACE(testing::Message() << c.name << " cut at " << length);
            RecordingListener listener;
            ArchiveStorageConverter converter(&listener, m_Output.c_str());
            Feed(converter, std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + length), 333);
            EXPECT_EQ(converter.EndOfData(), kArchiveConversionFailed);
            // One error for each download, however many pieces are fed after the failure is found.
            EXPECT_EQ(listener.errors, 1);
            EXPECT_EQ(listener.finished, 0);
            EXPECT_LT(converter.GetProgress(), 1.0f);
            EXPECT_TRUE(NothingWritten());
        }
    }
}

TEST_F(ArchiveStorageConverterTest, ForgedAndCorruptDownloadsFail)
{
    // Blocks info stored plainly, so that its fields can be forged in place.
    const Source plain = MakeSource(m_Directory, kChunkLz4, kCompressionNone);
    ArchiveStorageReader* reader = OpenMemoryArchive(plain.bytes);
    ASSERT_NE(reader, nullptr);
    const size_t headerSize = size_t(ArchiveStorageHeader::GetHeaderSize(reader->GetHeader()));
    const size_t dataOffset = size_t(reader->GetDataOffset());
    // The corruption below needs a block that is decoded, not stored.
    ASSERT_EQ(reader->GetBlocks()[0].GetCompression(), kCompressionLz4);
    reader->Release();
    // The blocks info starts straight after the header with 16 bytes and the 4-byte block count.
    // Each block entry then takes 10 bytes: uncompressed size, compressed size and 2 bytes of
    // flags.
    const size_t firstBlock = headerSize + 16 + 4;
    // After the five entries, 4 bytes of node count lead to the first node, which opens with its
    // 8-byte offset.
    const size_t firstNode = firstBlock + 10 * 5 + 4; // 150000 bytes in 32 KiB chunks: five blocks
    // Takes the bytes by value and returns the changed copy, so each case starts from the intact
    // archive. The value is written big-endian, as the format stores it: 20 becomes 00 00 00 14.
    auto patchU32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (24 - 8 * i));
        return bytes;
    };

    // result separates damaged archives, which fail, from formats the converter does not handle,
    // which are unsupported.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Header, blocks info and sizes all stay valid, so only decoding the first block can notice
    // the damage.
    std::vector<uint8_t> corrupt = plain.bytes;
    std::memset(corrupt.data() + dataOffset, 0xFF, 64);
    std::vector<uint8_t> version7 = plain.bytes;
    // The signature with its terminator takes bytes 0 to 7 and the big-endian version 8 to 11, so
    // this is its lowest byte.
    version7[11] = 7;
    std::vector<uint8_t> unknown = plain.bytes;
    // Seven bytes leave the terminator in place, so the signature has its usual length and only
    // its text is unknown.
    std::memcpy(unknown.data(), "ZeltaXX", 7);
    const std::vector<uint8_t> legacy = ReadWholeFile(FixtureDirectory() + "/legacy_web_v4.archive");
    // The unknown-compression patch straddles two fields: its upper half becomes the low half of
    // the compressed size, its lower half sets all the flag bits. The node patch hits the low half
    // of the 8-byte offset, giving 1048576 where the data ends at 150000. In the legacy cases the
    // version is at 9, after the eight letters of the signature and its terminator.
    const Case cases[] = {
        {"huge block", patchU32(plain.bytes, firstBlock, 0xFFFFFF00u), kArchiveConversionFailed},
        {"huge compressed block", patchU32(plain.bytes, firstBlock + 4, 0xFFFFFF00u),
         kArchiveConversionFailed},
        {"unknown block compression", patchU32(plain.bytes, firstBlock + 6, 0x0009FFFFu),
         kArchiveConversionUnsupported},
        {"node outside the data", patchU32(plain.bytes, firstNode + 4, 0x00100000u),
         kArchiveConversionFailed},
        {"huge block count", patchU32(plain.bytes, headerSize + 16, 0x7FFFFFFFu), kArchiveConversionFailed},
        {"corrupt data", corrupt, kArchiveConversionFailed},
        {"format version 7", version7, kArchiveConversionUnsupported},
        {"unknown signature", unknown, kArchiveConversionUnsupported},
        // Legacy "ZeltaWeb" version 4: the level count at 55, the header size at 47 and the last
        // level's compressed size at 67.
        {"legacy huge level count", patchU32(legacy, 55, 0x7FFFFFFFu), kArchiveConversionFailed},
        {"legacy header size inside the header", patchU32(legacy, 47, 20), kArchiveConversionFailed},
        {"legacy stream too small for its properties", patchU32(legacy, 67, 12), kArchiveConversionFailed},
        {"legacy stream beyond the download", patchU32(legacy, 67, 0xFFFFFF00u), kArchiveConversionFailed},
        {"legacy version 6 without the current fields", patchU32(legacy, 9, 6), kArchiveConversionFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        ArchiveStorageConverter converter(&listener, m_Output.c_str());
        Feed(converter, c.bytes, 4096);
        EXPECT_EQ(converter.EndOfData(), c.result);
        // The result must stick: data offered after the end gets the same answer, and the error
        // count below shows that it is not reported twice.
        EXPECT_EQ(converter.ProcessData(c.bytes.data(), 1), c.result);
        EXPECT_EQ(listener.errors, 1);
        EXPECT_EQ(listener.finished, 0);
        EXPECT_TRUE(NothingWritten());
    }
}

TEST_F(ArchiveStorageConverterTest, CancelAndDestroyWhileConverting)
{
    // 3000000 bytes give the conversion thread far more to do than the default 150000.
    const Source source = MakeSource(m_Directory, kStreamLzma, kCompressionLz4, 3000000);
    // The first pass cancels and then destroys; the second destroys a converter that is still
    // waiting for data, with no call to Cancel or EndOfData.
    for (bool destroyOnly : {false, true})
    {
        SCOPED_TRACE(destroyOnly);
        RecordingListener listener;
        {
            ArchiveStorageConverter converter(&listener, m_Output.c_str());
            converter.SetPriority(kLowPriority);
            // The last 10 bytes are held back, so the conversion cannot finish before it is
            // stopped, however the threads are scheduled. Without this the checks for no finish
            // and no output would depend on timing.
            Feed(converter, std::vector<uint8_t>(source.bytes.begin(), source.bytes.end() - 10), 65536);
            if (!destroyOnly)
            {
                converter.Cancel();
                // After Cancel both calls report the cancellation, whatever data is passed.
                EXPECT_EQ(converter.ProcessData(source.bytes.data(), 1), kArchiveConversionCancelled);
                EXPECT_EQ(converter.EndOfData(), kArchiveConversionCancelled);
            }
        }
        // Stopping is neither an error nor a finish, so the listener hears of neither. Checked
        // after the destructor, when the converter can make no more callbacks.
        EXPECT_EQ(listener.errors, 0);
        EXPECT_EQ(listener.finished, 0);
        EXPECT_TRUE(NothingWritten());
    }
}

// Archives made by independent tools in every block type, blocks-info placement and compression, with
// the directory in the blocks info or at the start of the data, and in the older layouts.
TEST_F(ArchiveStorageConverterTest, ConvertsArchivesMadeByIndependentTools)
{
    const std::string& directory = FixtureDirectory();
    std::ifstream manifest(directory + "/manifest.txt");
    std::string name;
    size_t nodeCount = 0;
    int converted = 0;
    // Each entry is an archive name and its node count. Reading stops at the first pair that
    // cannot be read, so a manifest that cannot be opened gives no passes; the count after the
    // loop turns that into a failure.
    while (manifest >> name >> nodeCount)
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadWholeFile(directory + "/" + name + ".archive");
        // The older layouts are also fed a byte at a time, so that every cut through their header and
        // the size field of their stream is met.
        const bool legacy = name.rfind("legacy_", 0) == 0;
        // Each pair is a piece size and a target: large pieces go to LZ4, single bytes to
        // uncompressed chunks.
        const std::pair<size_t, CompressionType> runs[] = {{777, kCompressionLz4}, {1, kCompressionNone}};
        for (const auto& [piece, target] : runs)
        {
            if (piece == 1 && !legacy)
                continue;
            SCOPED_TRACE(piece);
            RecordingListener listener;
            ArchiveStorageConverter converter(&listener, m_Output.c_str(), target);
            Feed(converter, bytes, piece);
            ASSERT_EQ(converter.EndOfData(), kArchiveConversionOk) << listener.lastError;
            // Equal only if the archive fills its file to the last byte, so a fixture with
            // trailing bytes would fail here.
            EXPECT_EQ(converter.GetOriginalArchiveSize(), bytes.size());
            EXPECT_EQ(converter.GetProcessedArchiveSize(), bytes.size());
            EXPECT_EQ(converter.GetDirectoryInfo().nodes.size(), nodeCount);
            ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
            ASSERT_TRUE(reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(m_Output.c_str())));
            // Stream blocks must be gone for both targets, whatever block type the source used.
            EXPECT_FALSE(reader->HasStreamBlocks());
            ASSERT_EQ(reader->GetNodes().size(), nodeCount);
            // Walks the nodes of the output and takes each path from there, so both the name and
            // the bytes have to match a file in the archive's .expected directory.
            for (const ArchiveNode& node : reader->GetNodes())
                EXPECT_EQ(ReadNode(*reader, node),
                          ReadWholeFile(directory + "/" + name + ".expected/" + node.path.c_str()))
                    << node.path;
            reader->Release();
            std::filesystem::remove(m_Output);
        }
        ++converted;
    }
    EXPECT_GT(converted, 0);
}
