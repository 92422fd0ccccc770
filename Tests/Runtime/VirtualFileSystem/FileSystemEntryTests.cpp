// Entries: names that do not fit, and moves that fail half-way and must put everything back.
#include <string>

#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
// A memory file system under "fail:" whose writes or deletions fail on request, to break a move at
// the step under test.
class FailingFileSystem : public MemoryFileSystem
{
public:
    // Paths that begin with this prefix reach the overrides below, while "mem:" paths go to an
    // ordinary memory handler. A move between the two can thus be broken on one side only.
    FailingFileSystem() : MemoryFileSystem("fail:") {}

    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
               uint64_t* written) override
    {
        // A refused write reports zero bytes and leaves an error in the entry, without touching
        // the stored data. The counter stays at 0, so all later writes fail too until a test
        // resets it.
        if (m_WritesLeft == 0)
        {
            if (written != nullptr)
                *written = 0;
            entry.m_LastError = kFsFailed;
            return false;
        }
        // Only a positive count is used up; a negative one is left alone and so never reaches 0.
        // Starting from 1, the first write passes and the second is refused.
        if (m_WritesLeft > 0)
            --m_WritesLeft;
        return MemoryFileSystem::Write(entry, position, size, data, written);
    }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        // Applies to files and directories alike, recursive or not, and lasts until the flag is
        // cleared.
        if (m_FailDeletes)
        {
            entry.m_LastError = kFsAccessDenied;
            return false;
        }
        return MemoryFileSystem::Delete(entry, recursive);
    }

    int m_WritesLeft = -1; // -1: never fail
    bool m_FailDeletes = false;
};

class FileSystemEntryTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The file system is given a pointer to a member of this fixture, so TearDown has to
        // unmount it before the fixture is destroyed. Each test gets a new fixture object, so the
        // failure switches start from their defaults.
        GetFileSystem().MountHandler(&m_Failing);
    }
    void TearDown() override
    {
        GetFileSystem().UnmountHandler(&m_Failing);
        FileSystemTest::TearDown();
    }
    FailingFileSystem m_Failing;
};

TEST_F(FileSystemEntryTest, OverlongPathsAreRefusedNotCut)
{
    // Cut at 1039 characters this would name "mem:/xxx...", a different file.
    const std::string longPath = "mem:/" + std::string(kMaxFilePathLength, 'x');
    // The prefix "mem:/" adds 5 characters, so this path is 5 longer than the limit. Each way of
    // using it below must fail without creating anything.
    FileSystemEntry entry(longPath.c_str());
    EXPECT_FALSE(entry.IsPathValid());
    EXPECT_EQ(entry.LastError(), kFsFailed);
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.Exists());
    FileAccessor file;
    EXPECT_FALSE(file.Open(longPath.c_str(), kWritePermission));
    EXPECT_EQ(file.LastError(), kFsFailed);
    EXPECT_FALSE(GetFileSystem().CreatePath(longPath.c_str()));
    // Has to stand before the next block, which creates a file in the same memory file system.
    EXPECT_TRUE(m_Memory->IsEmpty()) << "nothing was made under the cut name";

    // With the 5 characters of the prefix this path is exactly as long as the limit, which must
    // still be accepted.
    const std::string longest = "mem:/" + std::string(kMaxFilePathLength - 5, 'y');
    FileSystemEntry fits(longest.c_str());
    EXPECT_TRUE(fits.IsPathValid());
    EXPECT_TRUE(fits.CreateAsFile());

    // The target is a good path, so both refusals come from the overlong source.
    FileSystemEntry target("mem:/short");
    EXPECT_FALSE(entry.CopyTo(target, kFileCopyNone));
    EXPECT_FALSE(entry.Move(target, kFileCopyNone));
}

TEST_F(FileSystemEntryTest, FailedCopyMoveRemovesWhatItCopied)
{
    ASSERT_TRUE(WriteWhole("mem:/source.txt", std::string(100000, 's')));
    // 100000 bytes take more than one write, so the target already holds a part of the data when
    // the move breaks.
    m_Failing.m_WritesLeft = 1; // the second piece fails
    FileSystemEntry source("mem:/source.txt");
    FileSystemEntry target("fail:/target.txt");
    EXPECT_FALSE(source.Move(target, kFileCopyNone));
    EXPECT_EQ(ReadWhole("mem:/source.txt"), std::string(100000, 's'));
    EXPECT_FALSE(target.Exists()) << "the partial copy is removed";
}

TEST_F(FileSystemEntryTest, FailedMoveRestoresTheBackedUpTarget)
{
    ASSERT_TRUE(WriteWhole("mem:/source.txt", "new contents"));
    ASSERT_TRUE(WriteWhole("fail:/target.txt", "old contents"));
    // Set only after the old target was written, because that write passes through the same
    // handler.
    m_Failing.m_WritesLeft = 0;
    FileSystemEntry source("mem:/source.txt");
    FileSystemEntry target("fail:/target.txt");
    // Writes are still refused while the move undoes its work, so the old contents have to return
    // to their name without a single new write.
    EXPECT_FALSE(source.Move(target, kFileCopyBackupTarget));
    EXPECT_EQ(ReadWhole("fail:/target.txt"), "old contents");
    EXPECT_FALSE(FileSystemEntry("fail:/target.txt.bak").Exists());
    EXPECT_EQ(ReadWhole("mem:/source.txt"), "new contents");

    // The same entries are used again with writes allowed, which also shows that the failed
    // attempt left nothing behind that blocks a second one.
    m_Failing.m_WritesLeft = -1;
    EXPECT_TRUE(source.Move(target, kFileCopyBackupTarget));
    EXPECT_EQ(ReadWhole("fail:/target.txt"), "new contents");
    EXPECT_FALSE(FileSystemEntry("fail:/target.txt.bak").Exists()) << "the backup goes after success";
    EXPECT_FALSE(source.Exists());
}

TEST_F(FileSystemEntryTest, FailedMoveKeepsAnExistingDirectoryTarget)
{
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/tree"));
    ASSERT_TRUE(WriteWhole("mem:/tree/a.txt", "a"));
    ASSERT_TRUE(GetFileSystem().CreatePath("fail:/existing"));
    ASSERT_TRUE(WriteWhole("fail:/existing/keep.txt", "keep"));
    // Even the first write fails. Undoing the move must then remove only what the move itself
    // made, not the directory that stood there before with its file.
    m_Failing.m_WritesLeft = 0;
    FileSystemEntry source("mem:/tree");
    FileSystemEntry target("fail:/existing");
    EXPECT_FALSE(source.Move(target, kFileCopyNone));
    EXPECT_EQ(ReadWhole("fail:/existing/keep.txt"), "keep") << "what was there before the move stays";
    EXPECT_EQ(ReadWhole("mem:/tree/a.txt"), "a");
}

TEST_F(FileSystemEntryTest, UndeletableDirectorySourceIsRolledBack)
{
    ASSERT_TRUE(GetFileSystem().CreatePath("fail:/tree/sub"));
    ASSERT_TRUE(WriteWhole("fail:/tree/sub/b.txt", "b"));
    // Copying to "mem:" still works, so the move fails only at its last step, when it removes the
    // source.
    m_Failing.m_FailDeletes = true;
    FileSystemEntry source("fail:/tree");
    FileSystemEntry target("mem:/moved");
    EXPECT_FALSE(source.Move(target, kFileCopyNone));
    // Cleared only after the move has returned, so the rollback had to manage while deletions in
    // "fail:" were still refused.
    m_Failing.m_FailDeletes = false;
    EXPECT_EQ(ReadWhole("fail:/tree/sub/b.txt"), "b") << "the data is back at the source path";
    EXPECT_FALSE(target.Exists()) << "and the copy is gone again";

    // A file source that cannot be deleted: the copy goes and the move fails.
    ASSERT_TRUE(WriteWhole("fail:/file.txt", "f"));
    m_Failing.m_FailDeletes = true;
    FileSystemEntry file("fail:/file.txt");
    FileSystemEntry fileTarget("mem:/file.txt");
    EXPECT_FALSE(file.Move(fileTarget, kFileCopyNone));
    // The handler's own error must survive the removal of the copy and reach the caller through
    // the source entry.
    EXPECT_EQ(file.LastError(), kFsAccessDenied);
    EXPECT_FALSE(fileTarget.Exists());
    m_Failing.m_FailDeletes = false;
}
} // namespace
