// Which handler serves which path: mounted handlers newest first, the memory prefix, the data
// archive chain in front of the disk.
#include <string>

#include "Runtime/VirtualFileSystem/FileSystemEnumerator.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
class HandlerChainTest : public FileSystemTest
{
};

TEST_F(HandlerChainTest, PathsGoToTheNewestHandlerThatClaimsThem)
{
    // The expected handler depends on how a path begins, not on what it contains.
    FileSystem& fs = GetFileSystem();
    FileSystemHandler* local = &fs.GetLocalHandler();
    const struct
    {
        const char* path;
        FileSystemHandler* expected;
    } cases[] = {
        {"mem:/a/b", m_Memory},
        {"mem:a", m_Memory},
        // A disk path that merely contains the prefix stays on disk.
        {"/tmp/mem:/a", local},
        {"data/mem:x", local},
        {"/tmp/file", local},
        {"relative", local},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs.GetHandlerForPath(c.path), c.expected) << c.path;
    EXPECT_TRUE(fs.IsAbsoluteFilePath("mem:/x"));
    EXPECT_FALSE(fs.IsAbsoluteFilePath("relative"));
    EXPECT_EQ(fs.ToAbsolute("mem:/x"), "mem:/x");

    // Claims the same prefix as the fixture's memory file system, so it hides that one while
    // mounted. It lives on the stack and has to be unmounted before the test returns.
    MemoryFileSystem newer("mem:/");
    EXPECT_TRUE(fs.MountHandler(&newer));
    EXPECT_FALSE(fs.MountHandler(&newer)) << "already mounted";
    EXPECT_FALSE(fs.MountHandler(nullptr));
    EXPECT_EQ(fs.GetHandlerForPath("mem:/a"), &newer);
    EXPECT_TRUE(fs.UnmountHandler(&newer));
    EXPECT_FALSE(fs.UnmountHandler(&newer));
    EXPECT_EQ(fs.GetHandlerForPath("mem:/a"), m_Memory);

    // The memory file system is mounted as long as anyone holds a mount.
    EXPECT_EQ(fs.MountMemoryFileSystem(), m_Memory);
    // Two mounts are held at this point, the fixture's and the one just taken. This call leaves
    // one, so the handler stays; the next leaves none, and "mem:/a" falls through to the local
    // handler.
    fs.UnmountMemoryFileSystem();
    EXPECT_EQ(fs.GetHandlerForPath("mem:/a"), m_Memory);
    fs.UnmountMemoryFileSystem();
    EXPECT_EQ(fs.GetHandlerForPath("mem:/a"), local);
    fs.MountMemoryFileSystem(); // for TearDown
}

TEST_F(HandlerChainTest, MembersAreAskedLastAddedFirst)
{
    // Both members claim the same prefix, so only their order in the chain decides which one
    // answers.
    MemoryFileSystem base("x:");
    MemoryFileSystem overlay("x:");
    HandlerChain chain;
    chain.First(&base);
    chain.Then(&overlay);
    {
        // Entries built with an explicit handler bypass the global lookup, which lets each member
        // be filled separately. "both" becomes a file in the base and a directory in the overlay.
        FileSystemEntry inBase("x:/base-only", base);
        ASSERT_TRUE(inBase.CreateAsFile());
        FileSystemEntry inBoth("x:/both", base);
        ASSERT_TRUE(inBoth.CreateAsFile());
        FileSystemEntry overlayBoth("x:/both", overlay);
        ASSERT_TRUE(overlayBoth.CreateAsDir());
    }
    {
        FileSystemEntry baseOnly("x:/base-only", chain);
        FileSystemEntry both("x:/both", chain);
        FileSystemEntry missing("x:/missing", chain);
        EXPECT_TRUE(baseOnly.Exists());
        EXPECT_FALSE(baseOnly.IsDir());
        EXPECT_TRUE(both.IsDir()) << "the overlay's directory hides the base's file";
        EXPECT_FALSE(missing.Exists());
        EXPECT_STREQ(chain.Name(), "Chain");

        // An opened file belongs to the member that opened it.
        FileAccessor file;
        ASSERT_TRUE(file.Open(baseOnly, kReadPermission));
        EXPECT_EQ(file.Data().m_OperatingHandler, &base);
        ASSERT_TRUE(file.Close());
        // No member has this file yet, so the write permission has to create it, and the first
        // member asked is the overlay.
        ASSERT_TRUE(file.Open(missing, kWritePermission));
        EXPECT_EQ(file.Data().m_OperatingHandler, &overlay) << "created by the newest member";
        ASSERT_TRUE(file.Close());
        // The chain is now called directly, after the accessor was closed: the read is refused and
        // the position is reported as 0.
        FileEntryData& direct = missing.Data();
        uint64_t count = 1;
        EXPECT_FALSE(chain.Read(direct, 1, &count, &count));
        EXPECT_EQ(chain.Position(direct), 0u);

        FileEntryInfoArray infos;
        EXPECT_TRUE(chain.Enumerate("x:/", infos, false, nullptr, kEnumerateAll));
        // The base gives "base-only" and "both", the overlay "both" and the "missing" created
        // above. The shared name is counted twice because the chain does not merge duplicates.
        EXPECT_EQ(infos.size(), 4u) << "every member is listed";
    }
    // Takes off the overlay, the member added last. The new entry for "both" then finds the base's
    // file, where the chain had reported a directory.
    chain.PopHandler();
    FileSystemEntry both("x:/both", chain);
    EXPECT_FALSE(both.IsDir());
}

// The archive layer's part, played by a memory file system under the data folder's name.
FileSystemHandler* CreateFakeArchive(const char* dataFolder, const char*)
{
    // The data folder's own path serves as the prefix, so the archive claims exactly the names
    // that the disk holds below that folder. The caller owns the result and gives it back through
    // DestroyFakeArchive, which frees it with the same label.
    MemoryFileSystem* archive = ZELTA_NEW(MemoryFileSystem, kMemTest)(dataFolder);
    archive->CreateFileFromData((std::string(dataFolder) + "/level0").c_str(), "scene", 5);
    return archive;
}
void DestroyFakeArchive(FileSystemHandler* archive)
{
    ZELTA_DELETE(archive, kMemTest);
}
// Plays an archive that exists on disk but cannot be opened, so the mount has to cope with a null
// handler.
FileSystemHandler* FailToCreateArchive(const char*, const char*)
{
    return nullptr;
}

TEST_F(HandlerChainTest, DataArchiveIsLookedIntoBeforeTheDisk)
{
    FileSystem& fs = GetFileSystem();
    const std::string data = Disk("Data");
    ASSERT_TRUE(fs.CreatePath(data.c_str()));
    // "level0" exists on disk and in the fake archive with different contents, so the text read
    // back tells which one answered. "loose.txt" exists only on disk.
    ASSERT_TRUE(WriteWhole(data + "/level0", "disk scene"));
    ASSERT_TRUE(WriteWhole(data + "/loose.txt", "loose"));
    const std::string archivePath = data + "/data.zelta3d";

    FileSystem::SetDataArchiveFactory({&FailToCreateArchive, &DestroyFakeArchive});
    EXPECT_FALSE(fs.MountDataFolderFileSystem(data.c_str(), archivePath.c_str())) << "no archive file yet";
    // With the file in place the mount gets as far as the factory, which returns null. The call
    // still fails, but now an error is logged.
    ASSERT_TRUE(WriteWhole(archivePath, "archive"));
    EXPECT_FALSE(fs.MountDataFolderFileSystem(data.c_str(), archivePath.c_str()));
    EXPECT_TRUE(
        LoggedMessages::Get().Contains("Failed to install Player data archive: " + archivePath + "!"));
    // A failed mount leaves the local handler as the default instead of a half-built chain.
    EXPECT_EQ(fs.GetDefaultHandler(), static_cast<FileSystemHandler*>(&fs.GetLocalHandler()));

    // The factory stays registered after the test, because its destroy function is needed when the
    // archive is released.
    FileSystem::SetDataArchiveFactory({&CreateFakeArchive, &DestroyFakeArchive});
    ASSERT_TRUE(fs.MountDataFolderFileSystem(data.c_str(), archivePath.c_str()));
    EXPECT_NE(fs.GetDataArchive(), nullptr);
    EXPECT_STREQ(fs.GetDefaultHandler()->Name(), "Chain");
    EXPECT_EQ(ReadWhole(data + "/level0"), "scene") << "the archive comes first";
    EXPECT_EQ(ReadWhole(data + "/loose.txt"), "loose") << "the disk is still behind it";
    EXPECT_TRUE(WriteWhole(Disk("written.txt"), "w")) << "writes reach the disk";
    EXPECT_EQ(ReadWhole(Disk("written.txt")), "w");

    // A second mount is refused while the first is in place, even with the same arguments.
    EXPECT_FALSE(fs.MountDataFolderFileSystem(data.c_str(), archivePath.c_str()));
    EXPECT_TRUE(LoggedMessages::Get().Contains("Player data archive is already mounted!"));
    // TearDown's Shutdown releases the archive through the factory.
}

TEST_F(HandlerChainTest, EnumeratorDescendsWhereTheCallbackSays)
{
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/walk/keep/inner"));
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/walk/skip/inner"));
    FileSystemEnumerator enumerator;
    enumerator.Mount("mem:/walk", m_Memory);
    std::vector<std::string> seen;
    auto callback = [](const FileEntryInfo& info, void* context)
    {
        // The callback captures nothing, so the result list reaches it through the context
        // pointer.
        static_cast<std::vector<std::string>*>(context)->push_back(info.path);
        // The return value decides whether a directory is entered, not whether it is listed:
        // "skip" is reported, but its "inner" is not.
        return std::string(info.path).find("skip") == std::string::npos;
    };
    EXPECT_TRUE(enumerator.Enumerate(callback, &seen, kEnumerateAll));
    // The order is breadth first: both directories of the top level come before anything inside
    // "keep".
    EXPECT_EQ(seen, (std::vector<std::string>{"mem:/walk/keep", "mem:/walk/skip", "mem:/walk/keep/inner"}));
}
} // namespace
