#include <cstring>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
class MemoryFileSystemTest : public FileSystemTest
{
};

TEST_F(MemoryFileSystemTest, RootAndCreation)
{
    FileSystemEntry root("mem:/");
    EXPECT_TRUE(root.Exists());
    EXPECT_TRUE(root.IsDir());
    EXPECT_FALSE(root.Delete(true)) << "the root cannot be deleted";
    EXPECT_TRUE(m_Memory->IsEmpty());

    FileSystemEntry dir("mem:/dir");
    EXPECT_TRUE(dir.CreateAsDir());
    EXPECT_FALSE(dir.CreateAsDir()) << "an existing directory";
    EXPECT_FALSE(dir.CreateAsFile()) << "an existing directory, as a file";
    FileSystemEntry orphan("mem:/missing/parent/file");
    EXPECT_TRUE(orphan.CreateAsFile()) << "parents need not exist";
    EXPECT_FALSE(orphan.CreateAsDir());
    FileSystemEntry belowFile("mem:/missing/parent/file/child");
    EXPECT_FALSE(belowFile.CreateAsFile()) << "nothing can live below a file";
    EXPECT_FALSE(WriteWhole("mem:/missing/parent/file/child", "x"));
    EXPECT_FALSE(m_Memory->IsEmpty());
}

TEST_F(MemoryFileSystemTest, OpenStatesAndDirectories)
{
    ASSERT_TRUE(WriteWhole("mem:/a.txt", "abc"));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/a.txt", kReadWritePermission));
    EXPECT_TRUE(FileSystemEntry("mem:/a.txt").IsLocked());
    FileAccessor other;
    EXPECT_FALSE(other.Open("mem:/a.txt", kReadPermission)) << "open for writing: no readers";
    EXPECT_FALSE(other.Open("mem:/a.txt", kWritePermission)) << "open for writing: no second writer";
    FileSystemEntry source("mem:/a.txt");
    FileSystemEntry copy("mem:/b.txt");
    EXPECT_FALSE(source.CopyTo(copy, kFileCopyNone)) << "a file open for writing cannot be copied";
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(FileSystemEntry("mem:/a.txt").IsLocked());

    FileAccessor first;
    FileAccessor second;
    EXPECT_TRUE(first.Open("mem:/a.txt", kReadPermission));
    EXPECT_TRUE(second.Open("mem:/a.txt", kReadPermission)) << "readers share a file";

    // A directory has no bytes: opening one for reading fails instead of handing out a view.
    ASSERT_TRUE(FileSystemEntry("mem:/dir").CreateAsDir());
    FileAccessor dir;
    EXPECT_FALSE(dir.Open("mem:/dir", kReadPermission));
    EXPECT_EQ(dir.LastError(), kFsFailed);
    EXPECT_FALSE(dir.Open("mem:/dir", kWritePermission));
    EXPECT_FALSE(dir.Open("mem:/", kReadPermission));
}

TEST_F(MemoryFileSystemTest, CopiesShareDataUntilWritten)
{
    ASSERT_TRUE(WriteWhole("mem:/src.txt", "original"));
    FileSystemEntry source("mem:/src.txt");
    FileSystemEntry copy("mem:/copy.txt");
    ASSERT_TRUE(source.CopyTo(copy, kFileCopyNone));
    EXPECT_EQ(m_Memory->GetFileRefCount("mem:/src.txt"), 2);

    // A reader of the source keeps what it opened while the copy is rewritten.
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/src.txt", kReadPermission));
    ASSERT_TRUE(WriteWhole("mem:/copy.txt", "changed"));
    EXPECT_EQ(ReadWhole("mem:/src.txt"), "original");
    EXPECT_EQ(ReadWhole("mem:/copy.txt"), "changed");
    ASSERT_TRUE(reader.Close());
    EXPECT_EQ(m_Memory->GetFileRefCount("mem:/src.txt"), 1);
    EXPECT_EQ(m_Memory->GetFileRefCount("mem:/copy.txt"), 1);

    ASSERT_TRUE(FileSystemEntry("mem:/dir").CreateAsDir());
    FileSystemEntry dir("mem:/dir");
    FileEntryData target;
    ASSERT_TRUE(target.SetPath("mem:/dir-copy"));
    EXPECT_FALSE(m_Memory->Copy(dir.Data(), target)) << "the handler copies files only";
}

TEST_F(MemoryFileSystemTest, NamesFoldCaseAndKeepTheirSpelling)
{
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/Assets/Textures"));
    ASSERT_TRUE(WriteWhole("mem:/Assets/Textures/Stone.PNG", "png"));
    EXPECT_EQ(ReadWhole("mem:/assets/textures/stone.png"), "png");
    EXPECT_EQ(ReadWhole("mem://assets\\textures//stone.png/"), "png") << "separators are normalised";

    FileEntryInfoArray infos;
    ASSERT_TRUE(GetFileSystem().Enumerate("mem:/ASSETS", infos, true, kEnumerateAll));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_STREQ(infos[0].path, "mem:/Assets/Textures");
    EXPECT_TRUE(infos[0].isDirectory);
    EXPECT_STREQ(infos[1].path, "mem:/Assets/Textures/Stone.PNG");

    // A move to the same name in another case renames the spelling.
    FileSystemEntry dir("mem:/Assets");
    FileSystemEntry lower("mem:/assets");
    ASSERT_TRUE(dir.Move(lower, kFileCopyNone));
    infos.clear();
    ASSERT_TRUE(GetFileSystem().Enumerate("mem:/", infos, true, kEnumerateAll));
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_STREQ(infos[2].path, "mem:/assets/Textures/Stone.PNG");
    FileSystemEntry same("mem:/assets");
    EXPECT_FALSE(lower.AtomicMove(same)) << "a move onto itself";

    // Hidden is a flag here.
    FileSystemEntry stone("mem:/assets/textures/stone.png");
    ASSERT_TRUE(stone.SetFlags(kFileFlagHidden, kFileFlagHidden));
    EXPECT_TRUE(stone.IsHidden());
    infos.clear();
    ASSERT_TRUE(GetFileSystem().Enumerate("mem:/assets/textures", infos, false, kSkipHiddenFiles));
    EXPECT_TRUE(infos.empty());
}

TEST_F(MemoryFileSystemTest, DataWrappedLockedAndMoved)
{
    static const char kBytes[] = "wrapped bytes";
    ASSERT_TRUE(m_Memory->CreateFileFromData("mem:/wrapped", kBytes, sizeof(kBytes) - 1));
    EXPECT_EQ(ReadWhole("mem:/wrapped"), "wrapped bytes");

    const void* data = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(m_Memory->LockFileData("mem:/wrapped", &data, &size));
    EXPECT_EQ(data, kBytes) << "not copied";
    EXPECT_EQ(size, sizeof(kBytes) - 1);
    // Writing goes to a private duplicate: the caller's constant memory is never written.
    ASSERT_TRUE(WriteWhole("mem:/wrapped", "new"));
    EXPECT_STREQ(kBytes, "wrapped bytes");
    EXPECT_TRUE(m_Memory->UnlockFileData("mem:/wrapped"));
    EXPECT_FALSE(m_Memory->UnlockFileData("mem:/wrapped"));

    // Owned memory is freed by the file system with its label (the leak checker sees the rest).
    void* owned = ZELTA_MALLOC(kMemTest, 4);
    std::memcpy(owned, "mine", 4);
    const MemLabelId label = kMemTest;
    ASSERT_TRUE(m_Memory->CreateFileFromData("mem:/owned", owned, 4, &label));
    EXPECT_EQ(ReadWhole("mem:/owned"), "mine");

    ASSERT_TRUE(FileSystemEntry("mem:/dir").CreateAsDir());
    FileAccessor open;
    ASSERT_TRUE(open.Open("mem:/dir/inner", kWritePermission));
    FileSystemEntry dir("mem:/dir");
    FileSystemEntry elsewhere("mem:/elsewhere");
    EXPECT_FALSE(dir.AtomicMove(elsewhere)) << "entries below an open directory must be closed";
    ASSERT_TRUE(open.Close());
    EXPECT_TRUE(dir.AtomicMove(elsewhere));
    EXPECT_TRUE(FileSystemEntry("mem:/elsewhere/inner").Exists());
}

TEST_F(MemoryFileSystemTest, SizesBeyondTheLimitAreRefused)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/big", kWritePermission));
    uint64_t written = 0;
    EXPECT_FALSE(file.Write(uint64_t(1) << 40, 1, "x", &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(file.SetLength(uint64_t(1) << 40));
    EXPECT_TRUE(file.Write(3, 1, "x", &written)) << "a gap below the limit is zero-filled";
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadWhole("mem:/big"), std::string("\0\0\0x", 4));
}

// A name such as "dir.txt" sorts between "dir" and "dir/..." and used to end walks of "dir" early:
// its entries were neither listed nor moved with it.
TEST_F(MemoryFileSystemTest, SiblingsThatSortBeforeTheSeparatorDoNotHideEntries)
{
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/dir/sub"));
    ASSERT_TRUE(WriteWhole("mem:/dir/sub/x", "x"));
    ASSERT_TRUE(WriteWhole("mem:/dir.txt", "sibling"));
    ASSERT_TRUE(WriteWhole("mem:/dir-b", "sibling"));

    FileEntryInfoArray infos;
    ASSERT_TRUE(GetFileSystem().Enumerate("mem:/dir", infos, true, kEnumerateAll));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_STREQ(infos[0].path, "mem:/dir/sub");
    EXPECT_STREQ(infos[1].path, "mem:/dir/sub/x");

    FileSystemEntry dir("mem:/dir");
    FileSystemEntry moved("mem:/moved");
    ASSERT_TRUE(dir.AtomicMove(moved));
    EXPECT_EQ(ReadWhole("mem:/moved/sub/x"), "x");
    EXPECT_FALSE(FileSystemEntry("mem:/dir/sub/x").Exists()) << "nothing left behind under the old name";
    EXPECT_EQ(ReadWhole("mem:/dir.txt"), "sibling");
}

// A rename that lengthens a deep tree used to leave names longer than any path: they could not be
// opened, and every enumeration of the root failed from then on.
TEST_F(MemoryFileSystemTest, MovesThatWouldMakeAPathTooLongAreRefused)
{
    const std::string deep = "mem:/d/" + std::string(kMaxFilePathLength - std::strlen("mem:/d/"), 'n');
    ASSERT_EQ(deep.size(), kMaxFilePathLength);
    FileSystemEntry dir("mem:/d");
    ASSERT_TRUE(dir.CreateAsDir());
    ASSERT_TRUE(WriteWhole(deep, "deep"));
    FileSystemEntry longer("mem:/dd");
    EXPECT_FALSE(dir.AtomicMove(longer));
    EXPECT_EQ(ReadWhole(deep), "deep");
    FileSystemEntry sameLength("mem:/e");
    EXPECT_TRUE(dir.AtomicMove(sameLength));

    FileEntryInfoArray infos;
    EXPECT_TRUE(GetFileSystem().Enumerate("mem:/", infos, true, kEnumerateAll));
}

// Entries may live below a directory that was never made; a file made or moved to that name would
// have entries below it that no walk reaches and no file delete removes.
TEST_F(MemoryFileSystemTest, NoFileTakesTheNameOfADirectoryWithEntries)
{
    ASSERT_TRUE(WriteWhole("mem:/missing/child", "child"));
    ASSERT_TRUE(WriteWhole("mem:/file", "file"));
    EXPECT_FALSE(FileSystemEntry("mem:/missing").CreateAsFile());
    EXPECT_FALSE(WriteWhole("mem:/missing", "x"));
    FileSystemEntry file("mem:/file");
    FileSystemEntry missing("mem:/missing");
    EXPECT_FALSE(file.AtomicMove(missing));
    EXPECT_FALSE(missing.IsDir()) << "the name is still free for a directory";
    EXPECT_TRUE(missing.CreateAsDir());
    EXPECT_EQ(ReadWhole("mem:/missing/child"), "child");
}

// A rename re-keys a whole tree. Its new names used to be inserted one by one, and one that was
// taken (by an entry below a target never made, or by an entry of the tree itself not yet re-keyed
// when the target is above the source) dropped that node: its data was lost and its memory leaked.
TEST_F(MemoryFileSystemTest, MovesNeverDropEntriesWhoseNewNameIsTaken)
{
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/src/sub"));
    ASSERT_TRUE(WriteWhole("mem:/src/sub/x", "moving"));
    ASSERT_TRUE(WriteWhole("mem:/missing/sub/x", "staying"));
    FileSystemEntry source("mem:/src");
    FileSystemEntry missing("mem:/missing");
    EXPECT_FALSE(source.AtomicMove(missing));
    EXPECT_EQ(ReadWhole("mem:/src/sub/x"), "moving");
    EXPECT_EQ(ReadWhole("mem:/missing/sub/x"), "staying");

    // "top" was never made; "top/a/a/y" becomes "top/a/y", the old name of an entry that moves next.
    ASSERT_TRUE(FileSystemEntry("mem:/top/a").CreateAsDir());
    ASSERT_TRUE(FileSystemEntry("mem:/top/a/a").CreateAsDir());
    ASSERT_TRUE(WriteWhole("mem:/top/a/a/y", "inner"));
    ASSERT_TRUE(WriteWhole("mem:/top/a/y", "outer"));
    FileSystemEntry inner("mem:/top/a");
    FileSystemEntry top("mem:/top");
    ASSERT_TRUE(inner.AtomicMove(top));
    EXPECT_EQ(ReadWhole("mem:/top/a/y"), "inner");
    EXPECT_EQ(ReadWhole("mem:/top/y"), "outer");
}
} // namespace
