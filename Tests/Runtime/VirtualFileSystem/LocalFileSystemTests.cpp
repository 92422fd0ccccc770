/*
 * Runs the file classes against a real disk, inside the fixture's scratch folder, and against the
 * memory file system where a rule or a move spans both. The tests prepare the awkward cases, such
 * as FIFOs, symbolic links and link cycles, with direct POSIX calls, then act through File,
 * FileAccessor and FileSystemEntry and read the contents back to see what really happened. HOME,
 * the current directory, the application path and the console file outlive a single test, so the
 * tests that change them set them back before they end.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Runtime/Logging/ConsoleOutput.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"
#include "Tests/Runtime/Logging/LogTestSupport.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
class LocalFileSystemTest : public FileSystemTest
{
};

// Needs no fixture, as the conversion touches no files. EPERM and EACCES share one result, and
// codes without a counterpart of their own, such as EISDIR and ENOSPC, become the general failure.
TEST(LocalFileSystemErrors, ErrnoConversion)
{
    const struct
    {
        int errorNumber;
        FileSystemError expected;
    } cases[] = {{0, kFsOk},
                 {EPERM, kFsAccessDenied},
                 {ENOENT, kFsNotFound},
                 {EACCES, kFsAccessDenied},
                 {EXDEV, kFsCrossDevice},
                 {EISDIR, kFsFailed},
                 {ENOSPC, kFsFailed}};
    for (const auto& c : cases)
        EXPECT_EQ(ConvertErrnoToFileSystemError(c.errorNumber), c.expected) << c.errorNumber;
}

TEST_F(LocalFileSystemTest, RegularFilesOnlyRefusesFifosAndDirectories)
{
    const std::string fifo = Disk("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(WriteWhole(Disk("regular"), "ok"));
    // Without a writer, a plain open of the FIFO would block the loading thread for ever.
    for (FilePermission permission :
         {kReadPermission, kWritePermission, kReadWritePermission, kAppendPermission})
    {
        // Opening a FIFO only for writing waits for a reader in the same way, so the other
        // permissions are tried as well.
        File file;
        EXPECT_FALSE(file.Open(fifo.c_str(), permission, kFileBehaviourRegularFilesOnly)) << permission;
        EXPECT_EQ(file.LastError(), kFsFailed);
    }
    File dir;
    // POSIX lets a directory be opened for reading, so the refusal has to come from a check of the
    // file type.
    EXPECT_FALSE(dir.Open(m_Scratch.c_str(), kReadPermission, kFileBehaviourRegularFilesOnly));
    File regular;
    ASSERT_TRUE(regular.Open(Disk("regular").c_str(), kReadPermission, kFileBehaviourRegularFilesOnly));
    char buffer[2];
    EXPECT_EQ(regular.Read(buffer, 2), 2u);
    File created;
    // The flag does not demand that the file exists: a missing name is still created as a regular
    // file.
    ASSERT_TRUE(created.Open(Disk("new").c_str(), kWritePermission, kFileBehaviourRegularFilesOnly));
    EXPECT_TRUE(created.Write("abc", 3));
    // The truncation of the write permission applies to a regular file once it is known to be one.
    ASSERT_TRUE(created.Open(Disk("new").c_str(), kWritePermission, kFileBehaviourRegularFilesOnly));
    // The three bytes written before the second open are gone.
    EXPECT_EQ(created.GetFileLength(), 0u);
}

// Temporary files are created exclusively: nothing that already has the name is opened, and a link
// there is not followed, dangling or not. The memory file system refuses a taken name too.
TEST_F(LocalFileSystemTest, CreateNewRefusesEveryTakenName)
{
    ASSERT_TRUE(WriteWhole(Disk("victim"), "untouched"));
    ASSERT_EQ(symlink(Disk("victim").c_str(), Disk("link").c_str()), 0);
    ASSERT_EQ(symlink(Disk("nowhere").c_str(), Disk("dangling").c_str()), 0);
    // The three names are a regular file, a link to it and a link to nothing. Following the first
    // link would damage "victim"; following the second would create "nowhere".
    for (const char* taken : {"victim", "link", "dangling"})
    {
        for (FilePermission permission : {kWritePermission, kReadWritePermission, kAppendPermission})
        {
            File file;
            EXPECT_FALSE(file.Open(Disk(taken).c_str(), permission, kFileBehaviourCreateNew))
                << taken << " " << permission;
        }
    }
    EXPECT_EQ(ReadWhole(Disk("victim")), "untouched");
    EXPECT_FALSE(FileSystemEntry(Disk("nowhere").c_str()).Exists()) << "the dangling link was followed";

    File created;
    // A new file that could only be read is refused although the name is free. The next open
    // succeeds with the same name, which shows that the refused one left no file behind.
    EXPECT_FALSE(created.Open(Disk("fresh").c_str(), kReadPermission, kFileBehaviourCreateNew));
    ASSERT_TRUE(created.Open(Disk("fresh").c_str(), kWritePermission, kFileBehaviourCreateNew));
    EXPECT_TRUE(created.Write("new", 3));
    EXPECT_TRUE(created.Close());
    EXPECT_EQ(ReadWhole(Disk("fresh")), "new");

    File memory;
    ASSERT_TRUE(memory.Open("mem:/fresh", kWritePermission, kFileBehaviourCreateNew));
    EXPECT_TRUE(memory.Close());
    // The file was closed before this, so it is the existing name that causes the refusal and not
    // an open writer.
    EXPECT_FALSE(memory.Open("mem:/fresh", kWritePermission, kFileBehaviourCreateNew));
}

TEST_F(LocalFileSystemTest, LinkCyclesEndWalksAndCopies)
{
    ASSERT_TRUE(GetFileSystem().CreatePath(Disk("loop/sub").c_str()));
    ASSERT_TRUE(WriteWhole(Disk("loop/sub/file.txt"), "x"));
    // A relative link target is resolved from the directory that holds the link, so ".." in
    // "loop/sub" leads back to "loop".
    ASSERT_EQ(symlink("..", Disk("loop/sub/up").c_str()), 0);

    FileEntryInfoArray infos;
    ASSERT_TRUE(GetFileSystem().Enumerate(Disk("loop").c_str(), infos, true, kEnumerateAll));
    ASSERT_EQ(infos.size(), 3u) << "sub, sub/file.txt and the link, which is not walked again";
    bool sawLink = false;
    for (const FileEntryInfo& info : infos)
        sawLink |= info.isSymLink && info.isDirectory && std::string(info.path) == Disk("loop/sub/up");
    EXPECT_TRUE(sawLink);

    FileSystemEntry loop(Disk("loop").c_str());
    FileSystemEntry copy(Disk("copy").c_str());
    // The copy goes through directory links, so this tree would have no end. It has to fail with a
    // message instead.
    EXPECT_FALSE(loop.CopyTo(copy, kFileCopyNone));
    EXPECT_TRUE(LoggedMessages::Get().Contains("links back to a directory that contains it"));

    // Moving the looping tree to memory fails by copying and leaves the source as it was.
    FileSystemEntry memoryTarget("mem:/loop");
    EXPECT_FALSE(loop.Move(memoryTarget, kFileCopyNone));
    EXPECT_EQ(ReadWhole(Disk("loop/sub/file.txt")), "x");
    // The failed move leaves no partial tree in memory.
    EXPECT_FALSE(memoryTarget.Exists());

    // A target that reaches into the source through a link or ".." is still inside it.
    ASSERT_EQ(symlink(Disk("loop").c_str(), Disk("alias").c_str()), 0);
    ASSERT_TRUE(GetFileSystem().CreatePath(Disk("other").c_str()));
    // Both spellings lead to "loop/sub/inner", below the source "loop/sub". Comparing the path
    // text alone would miss that, and the copy would then write into the tree it is reading.
    for (const std::string& inside : {Disk("alias/sub/inner"), Disk("other/../loop/sub/inner")})
    {
        FileSystemEntry sub(Disk("loop/sub").c_str());
        FileSystemEntry target(inside.c_str());
        EXPECT_FALSE(sub.CopyTo(target, kFileCopyNone)) << inside;
        EXPECT_FALSE(target.Exists()) << inside;
    }

    // Deleting removes the link, not what it points to.
    FileSystemEntry link(Disk("loop/sub/up").c_str());
    EXPECT_TRUE(link.IsSymLink());
    // The delete is recursive, so following the link would take "loop" and everything in it,
    // including the file read next.
    ASSERT_TRUE(link.Delete(true));
    EXPECT_EQ(ReadWhole(Disk("loop/sub/file.txt")), "x");
}

TEST_F(LocalFileSystemTest, ExclusiveLocks)
{
    ASSERT_TRUE(WriteWhole(Disk("locked"), "data"));
    FileSystemEntry entry(Disk("locked").c_str());
    FileAccessor first;
    FileAccessor second;
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, first));
    EXPECT_TRUE(entry.IsLocked());
    EXPECT_TRUE(FileSystemEntry(m_Scratch.c_str()).IsLocked()) << "a directory with a locked file is in use";
    // The lock belongs to the accessor and not to the process: a second accessor in the same
    // process is refused until the first one unlocks.
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, second));
    ASSERT_TRUE(entry.Lock(kFileLockUnlock, first));
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_TRUE(entry.Lock(kFileLockExclusive, second));

    // An accessor's own open file stays usable after its lock is released.
    File file;
    ASSERT_TRUE(file.Open(Disk("other").c_str(), kWritePermission));
    ASSERT_TRUE(file.Lock(kFileLockExclusive));
    ASSERT_TRUE(file.Lock(kFileLockUnlock));
    EXPECT_TRUE(file.Write("still open", 10));

    // Two readers one after the other.
    File reader;
    char buffer[4];
    ASSERT_TRUE(reader.Open(Disk("locked").c_str(), kReadPermission));
    EXPECT_EQ(reader.Read(buffer, 4), 4u);
    // Opened again without a close in between. Reading starts from the beginning, so all four
    // bytes arrive a second time.
    ASSERT_TRUE(reader.Open(Disk("locked").c_str(), kReadPermission));
    EXPECT_EQ(reader.Read(buffer, 4), 4u);
}

TEST_F(LocalFileSystemTest, PathsAndFolders)
{
    LocalFileSystemPosix& local = GetFileSystem().GetLocalHandler();
    const char* home = getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedHome = home != nullptr ? home : "";
    // From here on the home directory is the scratch folder, so the folders created below do not
    // end up in the user's real home.
    setenv("HOME", m_Scratch.c_str(), 1);
    EXPECT_EQ(local.ToAbsolute("~"), m_Scratch.c_str());
    EXPECT_EQ(local.ToAbsolute("~/x"), (m_Scratch + "/x").c_str());
    const ZeltaStr current = File::GetCurrentDirectory();
    File::SetCurrentDirectory("/work/base");
    EXPECT_EQ(local.ToAbsolute("~name"), "/work/base/~name") << "only ~ and ~/ name the home directory";
    EXPECT_EQ(local.ToAbsolute("rel/x"), "/work/base/rel/x");
    EXPECT_EQ(local.ToAbsolute("/abs"), "/abs");
    File::SetCurrentDirectory(current.c_str());

    // Creating the config folder writes a message to the console, so the stream is captured around
    // the first request for it.
    CapturedStream console;
    SetConsoleFile(console.File());
    EXPECT_EQ(local.GetUserConfigFolder(), (m_Scratch + "/.config/zelta3d").c_str());
    SetConsoleFile(nullptr);
    EXPECT_TRUE(FileSystemEntry(Disk(".config/zelta3d").c_str()).IsDir());
    EXPECT_NE(console.Text().find("Creating user config folder: " + m_Scratch + "/.config/zelta3d\n"),
              std::string::npos);
    EXPECT_EQ(local.GetUserAppCacheFolder(), (m_Scratch + "/.config/zelta3d/Caches").c_str());
    EXPECT_TRUE(FileSystemEntry(Disk(".config/zelta3d/Caches").c_str()).IsDir());
    setenv("HOME", savedHome.c_str(), 1);

    // The application folder is this path without its last part, and the managed path is built on
    // that folder.
    LocalFileSystemHandler::SetApplicationPath("/opt/game/bin/player");
    EXPECT_EQ(local.GetApplicationFolder(), "/opt/game/bin");
    EXPECT_EQ(local.GetApplicationManagedPath(), "/opt/game/bin/Data/Managed");
    LocalFileSystemHandler::SetApplicationPath("");

    // An arbitrary start value: finding it unchanged after the failed call proves that the output
    // is left alone on failure.
    uint64_t bytes = 12345;
    EXPECT_FALSE(local.GetAvailableDiskSpace("", bytes));
    EXPECT_EQ(bytes, 12345u);
    EXPECT_TRUE(local.GetAvailableDiskSpace(m_Scratch.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
}

TEST_F(LocalFileSystemTest, CurrentDirectoryAndAppendPositions)
{
    ASSERT_TRUE(WriteWhole(Disk("log.txt"), "12345"));
    const ZeltaStr saved = File::GetCurrentDirectory();
    // An empty path means the current directory, so the listing below sees the scratch folder with
    // its single file.
    File::SetCurrentDirectory(m_Scratch.c_str());
    FileEntryInfoArray infos;
    EXPECT_TRUE(GetFileSystem().Enumerate("", infos, false, kEnumerateAll));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_STREQ(infos[0].path, "log.txt") << "names in the current directory are not put below /";
    EXPECT_EQ(ReadWhole("log.txt"), "12345") << "relative paths resolve against the current directory";
    File::SetCurrentDirectory(saved.c_str());

    // Appends land at the end wherever the position was, and the position follows them.
    FileAccessor file;
    uint64_t written = 0;
    ASSERT_TRUE(file.Open(Disk("log.txt").c_str(), kAppendPermission));
    // Opening for append starts at the end of the five existing bytes.
    EXPECT_EQ(file.Position(), 5u);
    // The requested offset 0 is ignored: the two bytes go in at 5 and the position moves to 7,
    // giving "12345ab".
    ASSERT_TRUE(file.Write(0, 2, "ab", &written));
    EXPECT_EQ(file.Position(), 7u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadWhole(Disk("log.txt")), "12345ab");
}

TEST_F(LocalFileSystemTest, TouchTargetAndMoveAcrossHandlers)
{
    ASSERT_TRUE(WriteWhole(Disk("file"), "disk"));
    FileSystemEntry file(Disk("file").c_str());
    ASSERT_EQ(symlink(Disk("file").c_str(), Disk("alias").c_str()), 0);
    FileSystemEntry alias(Disk("alias").c_str());
    FileSystemEntry target;
    ASSERT_TRUE(alias.Target(target));
    // The scratch folder may itself lie behind a link, so the expected path is resolved too. With
    // a null buffer realpath allocates the result, which has to be released with free.
    char* real = realpath(Disk("file").c_str(), nullptr);
    EXPECT_STREQ(target.Path(), real);
    free(real);
    EXPECT_TRUE(file.Touch());
    // Touching a missing file fails; it does not create one.
    EXPECT_FALSE(FileSystemEntry(Disk("missing").c_str()).Touch());

    // A memory file moves to disk by copying, and the memory file goes.
    ASSERT_TRUE(WriteWhole("mem:/m.txt", "memory"));
    FileSystemEntry memoryFile("mem:/m.txt");
    FileSystemEntry diskTarget(Disk("from-memory.txt").c_str());
    ASSERT_TRUE(memoryFile.Move(diskTarget, kFileCopyNone));
    EXPECT_FALSE(memoryFile.Exists());
    EXPECT_EQ(ReadWhole(Disk("from-memory.txt")), "memory");
}
} // namespace
