// Archives written by ArchiveStorageCreator, read back through the reader, the archive file system in
// the global handler chain and the asset-bundle file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMemoryFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestSupport.h"

using namespace ArchiveTest;

namespace
{
// The same size and seed give the same bytes, so expected contents need no stored data. The seed
// wraps as an unsigned number, and its top three bits add a value from 0 to 7 to a slowly changing
// count.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        out[i] = uint8_t((i / 13) ^ (seed >> 29)); // compressible, not constant
    }
    return out;
}

// One way of laying out an archive: streamed selects a single stream block instead of blocks of
// 65536 bytes, and infoAtTheEnd is passed to the creator's constructor.
struct CreatorOptions
{
    CompressionType compression;
    bool streamed;
    bool infoAtTheEnd;
};

// Two files: "CAB-test" (the bundle's own name, 200000 bytes) and "CAB-test.resS" (70000 bytes).
std::vector<std::vector<uint8_t>> WriteArchive(const std::string& path, const CreatorOptions& options)
{
    std::vector<std::vector<uint8_t>> files = {Pattern(200000, 1), Pattern(70000, 2)};
    const char* names[] = {"CAB-test", "CAB-test.resS"};
    ArchiveStorageCreator creator(path.c_str(), options.infoAtTheEnd);
    if (options.streamed)
        EXPECT_TRUE(creator.BeginStreamBlock(options.compression, 0));
    else
        EXPECT_TRUE(creator.BeginBlock(options.compression, 0, 65536));
    // With blocks of 65536 bytes, the first file runs past the borders at 65536, 131072 and
    // 196608, and the second, from 200000 to 270000, passes the one at 262144. Reading either back
    // therefore has to join pieces of several blocks.
    for (size_t i = 0; i < files.size(); ++i)
    {
        ArchiveNode node;
        // The offset has to be taken before AppendData, while the uncompressed size still marks
        // where this file starts: 0 for the first and 200000 for the second.
        node.offset = creator.GetUncompressedSize();
        node.size = files[i].size();
        node.flags = i == 0 ? uint32_t(kArchiveNodeSerializedFile) : 0u;
        node.path = names[i];
        EXPECT_TRUE(creator.AppendData(files[i].data(), files[i].size()));
        creator.AddNode(node);
    }
    uint64_t total = 0;
    // Finalize comes after the last node is added, and the size it reports must be that of the
    // file on disk.
    EXPECT_TRUE(creator.Finalize(&total));
    EXPECT_EQ(total, ReadWholeFile(path).size());
    return files;
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& directory)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to make the listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a started file system and a temporary directory of its own. Mounted handlers and
// open readers are not tracked here; a test has to unmount and release them itself before TearDown
// shuts the file system down.
class ArchiveFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        m_Directory = MakeTemporaryDirectory();
    }
    void TearDown() override
    {
        RemoveTree(m_Directory);
        FileSystem::Shutdown();
    }
    std::string m_Directory;
};
} // namespace

TEST_F(ArchiveFileSystemTest, CreatorRoundTripsEveryWritableLayout)
{
    // The rows mix compression, block layout and the place of the archive information. All write
    // to the same path, so each pass also replaces the archive of the one before, and the
    // directory must still hold just one file.
    const CreatorOptions table[] = {
        {kCompressionNone, false, false}, {kCompressionLz4, false, false}, {kCompressionLz4HC, false, true},
        {kCompressionLzma, false, false}, {kCompressionLzma, true, true},  {kCompressionLz4, true, false},
        {kCompressionNone, true, true},
    };
    std::vector<uint8_t> firstHash;
    for (const CreatorOptions& options : table)
    {
        SCOPED_TRACE(testing::Message() << "compression " << options.compression << " streamed "
                                        << options.streamed << " at end " << options.infoAtTheEnd);
        const std::string path = m_Directory + "/test.archive";
        const std::vector<std::vector<uint8_t>> files = WriteArchive(path, options);
        EXPECT_EQ(Listing(m_Directory), std::vector<std::string>{"test.archive"})
            << "temporary file left behind";
        ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
        // The test never frees the source it hands to Initialize; it releases only the reader, at
        // the end of the pass.
        ASSERT_TRUE(reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path.c_str())));
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->HasStreamBlocks(), options.streamed);
        EXPECT_EQ(reader->GetHeader().engineVersion, "5.5.5f1");
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(ReadNode(*reader, reader->GetNodes()[i]), files[i]);
        // The data hash depends on the uncompressed contents only, not on how they are stored.
        const std::vector<uint8_t> hash(reader->GetDataHash(), reader->GetDataHash() + 16);
        EXPECT_NE(hash, std::vector<uint8_t>(16, 0));
        // The first layout sets the reference hash and the later ones are compared with it. The
        // check against sixteen zero bytes above keeps a hash that was never filled in from
        // passing as equal.
        if (firstHash.empty())
            firstHash = hash;
        EXPECT_EQ(hash, firstHash);
        reader->Release();
    }
}

TEST_F(ArchiveFileSystemTest, CreatorRefusesWhatItCannotWrite)
{
    const std::string path = m_Directory + "/bad.archive";
    ArchiveStorageCreator creator(path.c_str());
    EXPECT_FALSE(creator.BeginBlock(CompressionType(4), 0));
    // Zero and one above the maximum are the nearest block sizes outside the permitted range.
    EXPECT_FALSE(creator.BeginBlock(kCompressionLz4, 0, 0));
    EXPECT_FALSE(creator.BeginBlock(kCompressionLz4, 0, kMaxChunkBlockSize + 1));
    // The constructor has no result to test, so the missing parent directory shows up as a failure
    // of Finalize.
    ArchiveStorageCreator unwritable((m_Directory + "/missing/dir/x.archive").c_str());
    uint64_t total = 0;
    EXPECT_FALSE(unwritable.Finalize(&total));
}

// A link planted where a temporary file could be named is never written through, in either layout,
// and an unfinished archive leaves what was at its path as it was.
TEST_F(ArchiveFileSystemTest, CreatorWritesThroughNoPlantedLinkAndKeepsTheOldArchiveOnFailure)
{
    // These bytes serve twice: as the contents of the link's target and, further down, as the data
    // of the archive that is never finished.
    const std::vector<uint8_t> untouched = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
    const std::string path = m_Directory + "/out.archive";
    for (const bool infoAtTheEnd : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "at end " << infoAtTheEnd);
        WriteWholeFile(m_Directory + "/victim", untouched);
        // The link takes the obvious temporary name. A creator that opened that name for writing
        // would follow it and overwrite the victim file, which the next check would show.
        std::filesystem::create_symlink(m_Directory + "/victim", path + ".tmp");
        const std::vector<std::vector<uint8_t>> files =
            WriteArchive(path, {kCompressionLz4, false, infoAtTheEnd});
        EXPECT_EQ(ReadWholeFile(m_Directory + "/victim"), untouched);
        // The link itself must still be there, and no other temporary file may remain.
        EXPECT_EQ(Listing(m_Directory),
                  (std::vector<std::string>{"out.archive", "out.archive.tmp", "victim"}));
        ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
        ASSERT_TRUE(reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path.c_str())));
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(ReadNode(*reader, reader->GetNodes()[1]), files[1]);
        reader->Release();

        // Kept as the reference for the finished archive, which the abandoned creator below must
        // not change.
        const std::vector<uint8_t> finished = ReadWholeFile(path);
        {
            // The inner scope destroys the creator without a call to Finalize. Its destructor has
            // to run before the checks that follow, since they expect the old archive intact and
            // no leftover temporary file.
            ArchiveStorageCreator unfinished(path.c_str(), infoAtTheEnd);
            EXPECT_TRUE(unfinished.BeginBlock(kCompressionNone, 0));
            EXPECT_TRUE(unfinished.AppendData(untouched.data(), untouched.size()));
        }
        EXPECT_EQ(ReadWholeFile(path), finished);
        EXPECT_EQ(Listing(m_Directory),
                  (std::vector<std::string>{"out.archive", "out.archive.tmp", "victim"}));
        // The link has to go before the second pass, because create_symlink fails when the name
        // already exists.
        std::filesystem::remove(path + ".tmp");
        std::filesystem::remove(path);
    }
}

TEST_F(ArchiveFileSystemTest, FilesOpenThroughTheGlobalFileSystem)
{
    const std::string path = m_Directory + "/data.archive";
    const std::vector<std::vector<uint8_t>> files = WriteArchive(path, {kCompressionLz4, false, false});
    ArchiveFileSystem archive("zarc:");
    // The mount prefix becomes a directory under the handler's own prefix, so the node "CAB-test"
    // opens as "zarc:/bundle/CAB-test".
    ASSERT_TRUE(archive.MountArchive(path.c_str(), "bundle/"));
    ASSERT_TRUE(GetFileSystem().MountHandler(&archive));

    // The handler takes paths that start with its prefix, not ones that merely contain it.
    EXPECT_TRUE(archive.CanHandle("zarc:/bundle/CAB-test"));
    EXPECT_FALSE(archive.CanHandle("/tmp/zarc:/bundle/CAB-test"));

    File file;
    ASSERT_TRUE(file.Open("zarc:/bundle/CAB-test.resS", kReadPermission));
    EXPECT_EQ(file.GetFileLength(), files[1].size());
    // The extra 100 bytes let the read of the whole buffer below ask for more than the node holds,
    // so its result shows the clamping.
    std::vector<uint8_t> got(files[1].size() + 100);
    // Past the node's end only the remaining bytes come back, and at the end nothing.
    EXPECT_EQ(file.Read(files[1].size() - 10, got.data(), 100), 10u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, files[1].end() - 10));
    EXPECT_EQ(file.Read(files[1].size(), got.data(), 100), 0u);
    EXPECT_EQ(file.Read(uint64_t(0), got.data(), got.size()), files[1].size());
    EXPECT_TRUE(std::equal(files[1].begin(), files[1].end(), got.begin()));
    EXPECT_FALSE(file.Write(got.data(), 1));
    file.Close();

    File writer;
    // Writing is refused at both stages: a handle opened for reading rejects Write above, and
    // opening with write permission fails here.
    EXPECT_FALSE(writer.Open("zarc:/bundle/CAB-test", kWritePermission));
    EXPECT_TRUE(FileSystemEntry("zarc:/bundle/CAB-test").Exists());
    EXPECT_TRUE(FileSystemEntry("zarc:/bundle").IsDir());
    EXPECT_FALSE(FileSystemEntry("zarc:/bundle/missing").Exists());
    FileEntryInfoArray infos;
    // Entries come back with the full path, handler prefix included, so they can be opened as they
    // are.
    EXPECT_TRUE(GetFileSystem().Enumerate("zarc:/bundle", infos, false, 0));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_STREQ(infos[0].path, "zarc:/bundle/CAB-test");

    // A file kept open survives the unmount of its archive.
    ASSERT_TRUE(file.Open("zarc:/bundle/CAB-test", kReadPermission));
    EXPECT_TRUE(archive.UnmountArchive(path.c_str()));
    EXPECT_FALSE(archive.HasMountedArchives());
    // The archive is no longer mounted, yet the open handle still has to reach the data, so
    // unmounting must not destroy what an open file reads from.
    EXPECT_EQ(file.Read(uint64_t(0), got.data(), 100), 100u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, files[0].begin()));
    file.Close();
    // The archive file system is a local object. It has to leave the global handler chain before
    // this scope ends, or the chain would keep a pointer to a destroyed handler.
    GetFileSystem().UnmountHandler(&archive);
}

TEST_F(ArchiveFileSystemTest, MemoryArchivesAreStoredAsNumberedMemoryFiles)
{
    const std::string path = m_Directory + "/memory.archive";
    const std::vector<std::vector<uint8_t>> files = WriteArchive(path, {kCompressionLz4, false, false});
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    ArchiveFileSystem archive("zmem:");
    ASSERT_TRUE(archive.MountArchiveFromMemory(bytes.data(), bytes.size(), "a/"));
    // The same buffer is mounted again under another prefix. Each mount gets a memory file of its
    // own, which the two different names below confirm.
    ASSERT_TRUE(archive.MountArchiveFromMemory(bytes.data() + 0, bytes.size(), "b/"));
    ASSERT_TRUE(GetFileSystem().MountHandler(&archive));

    FileEntryInfoArray stored;
    ASSERT_TRUE(
        ArchiveMemoryFileSource::GetMemoryArchives().Enumerate("memarchives:/", stored, false, nullptr, 0));
    // The memory file store is shared by the whole process, so this count also relies on earlier
    // mounts having removed their files.
    ASSERT_EQ(stored.size(), 2u);
    const std::string firstName = stored[0].path, secondName = stored[1].path;
    EXPECT_EQ(firstName.rfind("memarchives:/memarchive", 0), 0u) << firstName;
    EXPECT_NE(firstName, secondName);

    File file;
    ASSERT_TRUE(file.Open("zmem:/b/CAB-test.resS", kReadPermission));
    std::vector<uint8_t> got(files[1].size());
    EXPECT_EQ(file.Read(uint64_t(0), got.data(), got.size()), files[1].size());
    EXPECT_EQ(got, files[1]);
    file.Close();

    // Unmounting removes the memory file with the reader; a failed mount leaves none behind.
    EXPECT_TRUE(archive.UnmountArchiveFromMemory(bytes.data()));
    EXPECT_TRUE(archive.UnmountArchiveFromMemory(bytes.data()));
    // Sixty-four zero bytes hold no archive header, so the mount must fail and take back any
    // memory file it had stored.
    const uint8_t garbage[64] = {};
    EXPECT_FALSE(archive.MountArchiveFromMemory(garbage, sizeof(garbage), ""));
    EXPECT_TRUE(ArchiveMemoryFileSource::GetMemoryArchives().IsEmpty());
    EXPECT_FALSE(archive.HasMountedArchives());
    GetFileSystem().UnmountHandler(&archive);
}

TEST_F(ArchiveFileSystemTest, AssetBundleFilesOpenUnderTheirBundleName)
{
    const std::string path = m_Directory + "/bundle.archive";
    const std::vector<std::vector<uint8_t>> files = WriteArchive(path, {kCompressionLzma, false, true});
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
    ASSERT_TRUE(reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path.c_str())));
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    // The reader stays in the test's hands after it is added: it is removed from the bundle file
    // system first and released only at the end.
    ASSERT_TRUE(bundles.AddArchive(reader));
    EXPECT_EQ(reader->GetMountPrefix(), "CAB-test/");
    File file;
    // The name appears twice because the first is the mount prefix, taken from the first node, and
    // the second is that node itself.
    ASSERT_TRUE(file.Open("archive:/CAB-test/CAB-test", kReadPermission));
    std::vector<uint8_t> got(files[0].size());
    EXPECT_EQ(file.Read(got.data(), got.size()), got.size());
    EXPECT_EQ(got, files[0]);
    file.Close();
    EXPECT_EQ(AssetBundleFileSystem::GetRelativeFileSystemPath("archive:/CAB-test/x"), "CAB-test/x");
    EXPECT_TRUE(bundles.RemoveArchive(reader));
    // Once the archive is removed the bundle file system no longer claims the path, so the lookup
    // falls through to the default handler.
    EXPECT_EQ(GetFileSystem().GetHandlerForPath("archive:/CAB-test/CAB-test"),
              GetFileSystem().GetDefaultHandler());
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, MountPrefixesFollowTheFirstNode)
{
    // For "BuildPlayer-Level/level1.assets" the prefix comes from the part after the slash without
    // its extension, giving "level1/". The CAB and CustomAssetBundle names are used whole, and an
    // unrecognised name gives an empty prefix.
    struct Case
    {
        const char* firstNode;
        const char* prefix;
    } const table[] = {{"CAB-abc", "CAB-abc/"},
                       {"CustomAssetBundle-1", "CustomAssetBundle-1/"},
                       {"BuildPlayer-Level/level1.assets", "level1/"},
                       {"other.bin", ""}};
    for (const Case& c : table)
    {
        const std::string path = m_Directory + "/p.archive";
        {
            // Data is appended here without a BeginBlock call, and Finalize must still succeed.
            // The creator's scope closes before the file is read back.
            ArchiveStorageCreator creator(path.c_str());
            ArchiveNode node;
            node.size = 4;
            node.path = c.firstNode;
            creator.AppendData("abcd", 4);
            creator.AddNode(node);
            uint64_t total = 0;
            ASSERT_TRUE(creator.Finalize(&total));
        }
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        // The bytes are declared before the reader and the reader is released within the same
        // pass, so the buffer outlives it.
        ArchiveStorageReader* reader = OpenMemoryArchive(bytes);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->ComputeBundleMountPrefix(), c.prefix) << c.firstNode;
        reader->Release();
    }
}
