// The same operations run against the disk handler and the memory handler: both must behave alike
// behind FileSystemEntry and FileAccessor.
#include <set>
#include <string>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
// Chooses the handler a test instance runs on. Each test body runs once for either value.
enum class Storage
{
    kDisk,
    kMemory,
};

class FileSystemOperationsTest : public FileSystemTest, public ::testing::WithParamInterface<Storage>
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // Everything that differs between the two runs is settled here: the tests build their
        // paths from this root and seldom ask which handler is behind it. Any value other than
        // kDisk means memory.
        m_Root = GetParam() == Storage::kDisk ? m_Scratch : std::string("mem:/root");
        ASSERT_TRUE(GetFileSystem().CreatePath(m_Root.c_str()));
    }
    // The name may hold several components but no leading separator, since one is added here.
    std::string At(const std::string& name) const { return m_Root + "/" + name; }

    // The names below the root that an enumeration reported.
    std::set<std::string> Enumerated(const std::string& path, bool recursive, uint32_t flags)
    {
        FileEntryInfoArray infos;
        EXPECT_TRUE(GetFileSystem().Enumerate(path.c_str(), infos, recursive, flags));
        std::set<std::string> names;
        for (const FileEntryInfo& info : infos)
        {
            std::string name = info.path;
            EXPECT_EQ(name.compare(0, m_Root.size() + 1, m_Root + "/"), 0) << name;
            names.insert(name.substr(m_Root.size() + 1));
        }
        return names;
    }

    std::string m_Root;
};

TEST_P(FileSystemOperationsTest, OpenReadWriteSeekSizeAndClose)
{
    const std::string path = At("data.bin");
    FileAccessor file;
    uint64_t count = 0;
    ASSERT_TRUE(file.Open(path.c_str(), kWritePermission));
    // Without a position the call works at the accessor's own position and moves it on, which the
    // checks of 11 below rely on.
    ASSERT_TRUE(file.Write(11, "hello world", &count));
    EXPECT_EQ(count, 11u);
    EXPECT_EQ(file.Position(), 11u);
    EXPECT_EQ(file.Size(), 11u);
    ASSERT_TRUE(file.Close());

    char buffer[16] = {};
    ASSERT_TRUE(file.Open(path.c_str(), kReadPermission));
    // The form with a leading position reads from there: 5 bytes from 6 of "hello world" are
    // "world".
    ASSERT_TRUE(file.Read(6, 5, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "world");
    // The file has 11 bytes, so 11 back from the end is the start. Reading "hello" then leaves the
    // position at 5, and the seek by 1 steps over the space.
    ASSERT_TRUE(file.Seek(-11, kFileOriginEnd));
    ASSERT_TRUE(file.Read(5, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "hello");
    ASSERT_TRUE(file.Seek(1, kFileOriginCurrent));
    // Asks for 16 bytes with 5 left. A short read succeeds as long as it delivers something, so
    // callers must go by the count.
    ASSERT_TRUE(file.Read(16, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "world");
    // At the end a sequential read reports nothing read; a read at a position is not an error.
    EXPECT_FALSE(file.Read(4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file.Read(100, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(file.Close());

    // Appending needs no seek: the byte lands behind the 11 already there.
    ASSERT_TRUE(file.Open(path.c_str(), kAppendPermission));
    ASSERT_TRUE(file.Write(1, "!", &count));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadWhole(path), "hello world!");

    // Opening for reading and writing keeps the contents, so the write turns the start into "HELLO
    // world!" and position 6 still reads "world". SetLength then cuts the file to its first 5
    // bytes.
    ASSERT_TRUE(file.Open(path.c_str(), kReadWritePermission));
    ASSERT_TRUE(file.Write(5, "HELLO", &count));
    ASSERT_TRUE(file.Read(6, 5, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "world");
    ASSERT_TRUE(file.SetLength(5));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadWhole(path), "HELLO");

    // Read-write creates a missing file; write truncates an existing one.
    ASSERT_TRUE(file.Open(At("created.bin").c_str(), kReadWritePermission));
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(FileSystemEntry(At("created.bin").c_str()).Exists());
    // Writing nothing still opens the file for writing, and that alone must empty it.
    ASSERT_TRUE(WriteWhole(path, ""));
    EXPECT_EQ(FileSystemEntry(path.c_str()).Size(), 0u);
}

TEST_P(FileSystemOperationsTest, FileKeepsItsPositionAndReportsShortWrites)
{
    File file;
    ASSERT_TRUE(file.Open(At("file.bin").c_str(), kWritePermission));
    EXPECT_TRUE(file.Write("abc", 3));
    EXPECT_TRUE(file.Write("def", 3));
    EXPECT_EQ(file.GetFileLength(), 6u);
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(At("file.bin").c_str(), kReadPermission));
    char buffer[8] = {};
    // This class returns byte counts where the accessor returns success. The second read wants 4
    // bytes, gets the 2 that remain, and is not an error.
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.Read(buffer + 4, 4), 2u);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    // With a leading position the call reads from there, here bytes 2 and 3 of "abcdef".
    EXPECT_EQ(file.Read(2, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    // A file opened for reading cannot be written: the write reports failure.
    EXPECT_FALSE(file.Write("x", 1));
}

TEST_P(FileSystemOperationsTest, OpenFailures)
{
    FileAccessor file;
    EXPECT_TRUE(file.Close()) << "closing an accessor that was never opened succeeds";
    EXPECT_FALSE(file.Open(At("missing").c_str(), kReadPermission));
    EXPECT_EQ(file.LastError(), kFsNotFound);
    EXPECT_TRUE(file.Close()) << "closing after a failed open succeeds";
    // The value 7 stands for an unsupported permission. It must be refused before the file is
    // opened, or an empty file would be left behind.
    EXPECT_FALSE(file.Open(At("any").c_str(), static_cast<FilePermission>(7)));
    EXPECT_FALSE(FileSystemEntry(At("any").c_str()).Exists()) << "a refused permission creates nothing";
    // Starts at 1 so that the zero expected below proves that a read on a closed accessor sets the
    // count.
    uint64_t count = 1;
    char byte = 0;
    EXPECT_FALSE(file.Read(1, &byte, &count));
    EXPECT_EQ(count, 0u);
}

TEST_P(FileSystemOperationsTest, ExistsCreatePathAndDelete)
{
    const std::string deep = At("a/b/c");
    ASSERT_TRUE(GetFileSystem().CreatePath(deep.c_str()));
    EXPECT_TRUE(FileSystemEntry(deep.c_str()).IsDir());
    EXPECT_TRUE(GetFileSystem().CreatePath(deep.c_str())) << "an existing path is done";
    ASSERT_TRUE(WriteWhole(At("a/b/c/file.txt"), "x"));
    // The entry stands for a path and looks at the storage when asked, so the same object reports
    // the file now and its absence after the tree is deleted.
    FileSystemEntry file(At("a/b/c/file.txt").c_str());
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDir());
    EXPECT_FALSE(file.FolderExists());
    EXPECT_EQ(file.Filename(), "file.txt");
    EXPECT_STREQ(file.Parent().Path(), At("a/b/c").c_str());

    // A file in the way: the path cannot be made, and that is reported.
    EXPECT_FALSE(GetFileSystem().CreatePath(At("a/b/c/file.txt/sub").c_str()));

    FileSystemEntry top(At("a").c_str());
    // The refusal must come before anything is removed, since the tree has to be whole for the
    // recursive delete that follows.
    EXPECT_FALSE(top.Delete(false)) << "a directory with entries needs a recursive delete";
    EXPECT_TRUE(top.Exists());
    EXPECT_TRUE(top.Delete(true));
    EXPECT_FALSE(top.Exists());
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.Delete(false));
    EXPECT_EQ(file.LastError(), kFsNotFound);

    // There is no trash: the entry is deleted, and a failure is not reported as success.
    ASSERT_TRUE(WriteWhole(At("trash.txt"), "t"));
    EXPECT_TRUE(GetFileSystem().MoveToTrash(At("trash.txt").c_str()));
    EXPECT_FALSE(FileSystemEntry(At("trash.txt").c_str()).Exists());
    // The file is already gone, so a second call has nothing to delete and must say so.
    EXPECT_FALSE(GetFileSystem().MoveToTrash(At("trash.txt").c_str()));
}

TEST_P(FileSystemOperationsTest, EnumerationAndItsFilters)
{
    for (const char* name :
         {"A.txt", "sub/B.txt", "sub/deep/C.txt", ".dot", "CVS", "tilde~", "x.TMP", "d.tmp/in"})
    {
        // Gives "sub/deep" for "sub/deep/C.txt" and an empty string for "A.txt", which lies
        // directly in the root. Writing a file does not make its directories, so they are created
        // first.
        const std::string parent = DeleteLastPathNameComponent(name).c_str();
        if (!parent.empty())
        {
            ASSERT_TRUE(GetFileSystem().CreatePath(At(parent).c_str()));
        }
        ASSERT_TRUE(WriteWhole(At(name), "x")) << name;
    }
    // One enumeration of the root: whether it descends, which entries it leaves out, and the exact
    // names it must report.
    struct Case
    {
        bool recursive;
        uint32_t flags;
        std::set<std::string> expected;
    };
    // Each row names the full result, so an extra entry fails as well as a missing one. The names
    // cover the special cases: a leading dot, "CVS", a trailing tilde, and a ".tmp" ending in
    // capitals on a file and in small letters on a directory.
    const Case cases[] = {
        {false, kEnumerateAll, {"A.txt", "sub", ".dot", "CVS", "tilde~", "x.TMP", "d.tmp"}},
        {true,
         kEnumerateAll,
         {"A.txt", "sub", "sub/B.txt", "sub/deep", "sub/deep/C.txt", ".dot", "CVS", "tilde~", "x.TMP",
          "d.tmp", "d.tmp/in"}},
        // Files of every level, no directories.
        {true,
         kSkipDirectories,
         {"A.txt", "sub/B.txt", "sub/deep/C.txt", ".dot", "CVS", "tilde~", "x.TMP", "d.tmp/in"}},
        {false, kSkipFiles, {"sub", "d.tmp"}},
        {false, kSkipBlacklisted, {"A.txt", "sub", "x.TMP", "d.tmp"}},
        // Only files named ".tmp" go; a directory with that ending stays.
        {false, kSkipTemporary, {"A.txt", "sub", ".dot", "CVS", "tilde~", "d.tmp"}},
    };
    for (const Case& c : cases)
    {
        // Hidden means a dot name on disk and a flag in memory; keep the dot file out of the way.
        std::set<std::string> expected = c.expected;
        // The disk handler takes the dot name as hidden and so does not skip it with the ordinary
        // files. In the memory handler the same name is an ordinary file and goes.
        if (GetParam() == Storage::kDisk && (c.flags & kSkipFiles) != 0)
            expected.insert(".dot"); // hidden files are not "files that are not hidden"
        EXPECT_EQ(Enumerated(m_Root, c.recursive, c.flags), expected)
            << "recursive " << c.recursive << " flags " << c.flags;
    }
    FileEntryInfoArray infos;
    // A missing directory is a failure and not an empty listing, so callers can tell the two
    // apart.
    EXPECT_FALSE(GetFileSystem().Enumerate(At("missing").c_str(), infos, false, kEnumerateAll));
}

TEST_P(FileSystemOperationsTest, CopyFilesAndTrees)
{
    ASSERT_TRUE(WriteWhole(At("one.txt"), "first"));
    ASSERT_TRUE(WriteWhole(At("empty.txt"), ""));
    ASSERT_TRUE(GetFileSystem().CreatePath(At("tree/sub").c_str()));
    ASSERT_TRUE(WriteWhole(At("tree/a.txt"), "A"));
    ASSERT_TRUE(WriteWhole(At("tree/sub/b.txt"), "B"));

    FileSystemEntry one(At("one.txt").c_str());
    FileSystemEntry oneCopy(At("one-copy.txt").c_str());
    ASSERT_TRUE(one.CopyTo(oneCopy, kFileCopyNone));
    EXPECT_EQ(ReadWhole(At("one-copy.txt")), "first");
    // Changing the copy and reading the source again shows that the two do not share storage.
    ASSERT_TRUE(WriteWhole(At("one-copy.txt"), "changed"));
    EXPECT_EQ(ReadWhole(At("one.txt")), "first") << "writing the copy leaves the source alone";

    FileSystemEntry empty(At("empty.txt").c_str());
    FileSystemEntry emptyCopy(At("empty-copy.txt").c_str());
    // There are no bytes to write here, so the target must come from opening it and not from the
    // first write.
    ASSERT_TRUE(empty.CopyTo(emptyCopy, kFileCopyNone));
    EXPECT_TRUE(emptyCopy.Exists());
    EXPECT_EQ(emptyCopy.Size(), 0u);

    FileSystemEntry tree(At("tree").c_str());
    FileSystemEntry treeCopy(At("tree-copy").c_str());
    // Neither the target directory nor its "sub" exists yet, so the copy has to make each level
    // before the files in it.
    ASSERT_TRUE(tree.CopyTo(treeCopy, kFileCopyNone));
    EXPECT_EQ(ReadWhole(At("tree-copy/a.txt")), "A");
    EXPECT_EQ(ReadWhole(At("tree-copy/sub/b.txt")), "B");

    FileSystemEntry missing(At("missing").c_str());
    EXPECT_FALSE(missing.CopyTo(oneCopy, kFileCopyNone));
}

TEST_P(FileSystemOperationsTest, CopyRefusesToOverwriteOrEnterItsSource)
{
    ASSERT_TRUE(GetFileSystem().CreatePath(At("tree/sub").c_str()));
    ASSERT_TRUE(WriteWhole(At("tree/a.txt"), "A"));
    FileSystemEntry tree(At("tree").c_str());
    FileSystemEntry file(At("tree/a.txt").c_str());
    // The target is kept as text, so each row can build a new entry from its exact spelling,
    // doubled separators included.
    struct Case
    {
        FileSystemEntry* source;
        std::string target;
        uint32_t flags;
    };
    const Case cases[] = {
        {&tree, At("tree"), kFileCopyDeleteTarget},           // deleting the target would delete the source
        {&tree, At("tree/sub/inner"), kFileCopyDeleteTarget}, // inside the source
        {&tree, At("tree/sub/inner"), kFileCopyNone},         // copying into itself never ends
        {&tree, m_Root + "//tree/sub/inner", kFileCopyNone},  // a doubled separator names the same tree
        {&file, At("tree/a.txt"), kFileCopyNone},             // opening the target would truncate the source
        {&file, At("tree"), kFileCopyDeleteTarget},           // the target contains the source
    };
    // All rows share one tree, so each refusal must leave it untouched for the next. Reading the
    // file after each attempt pins damage to the row that caused it.
    for (const Case& c : cases)
    {
        FileSystemEntry target(c.target.c_str());
        EXPECT_FALSE(c.source->CopyTo(target, c.flags)) << c.source->Path() << " -> " << c.target;
        EXPECT_EQ(ReadWhole(At("tree/a.txt")), "A") << c.source->Path() << " -> " << c.target;
        EXPECT_FALSE(FileSystemEntry(At("tree/sub/inner").c_str()).Exists());
    }
}

TEST_P(FileSystemOperationsTest, MoveFilesAndDirectories)
{
    ASSERT_TRUE(WriteWhole(At("file.txt"), "data"));
    FileSystemEntry file(At("file.txt").c_str());
    FileSystemEntry moved(At("moved.txt").c_str());
    // Source and target lie in the same handler here; moves between two handlers take another path
    // and have their own tests.
    ASSERT_TRUE(file.Move(moved, kFileCopyNone));
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(ReadWhole(At("moved.txt")), "data");

    ASSERT_TRUE(GetFileSystem().CreatePath(At("dir/sub").c_str()));
    ASSERT_TRUE(WriteWhole(At("dir/sub/x.txt"), "x"));
    FileSystemEntry dir(At("dir").c_str());
    FileSystemEntry renamed(At("renamed").c_str());
    ASSERT_TRUE(dir.Move(renamed, kFileCopyNone));
    EXPECT_FALSE(dir.Exists());
    EXPECT_EQ(ReadWhole(At("renamed/sub/x.txt")), "x");

    // Starts from the directory's new place, so it also needs the move before it to have worked.
    // The refusal must leave the contents where they are.
    FileSystemEntry inner(At("renamed/sub/inner").c_str());
    EXPECT_FALSE(renamed.Move(inner, kFileCopyNone)) << "a directory cannot move below itself";
    EXPECT_EQ(ReadWhole(At("renamed/sub/x.txt")), "x");
}

// The function gives the runs the endings Disk and Memory in place of index numbers. These names
// must be unique, so a third storage needs its own name here, as well as its own root in SetUp.
INSTANTIATE_TEST_SUITE_P(Storage, FileSystemOperationsTest,
                         ::testing::Values(Storage::kDisk, Storage::kMemory),
                         [](const ::testing::TestParamInfo<Storage>& info)
                         { return info.param == Storage::kDisk ? "Disk" : "Memory"; });
} // namespace
