/*
 * Runs the persistent manager against small serialized files and checks the path from a file name
 * and local identifier to a live object. Most tests write fixtures, turn path and local identifier
 * into an instance identifier and dereference it, which opens the file, reads the object and wakes
 * it. Others cover unloading against destroying, whole-file loads, explicit stream loads and which
 * stored paths may be opened. The last test checks path resolution alone, as string work without
 * the fixture.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Remapper.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Serialize/PersistentManagerTestSupport.h"

// The fixture asset of the serialize and resource tests of this binary.
IMPLEMENT_OBJECT_SERIALIZE(FileAsset)

namespace
{
// Class record for tests in which the awake group makes no difference.
RTTI& kAsset = ZeltaTypes::PhysicsMaterial2D;

TEST_F(PersistentManagerTest, ReferenceThroughAnExternalLoadsTheOtherFileOnDemand)
{
    WriteFixture("level0", {{1, &kAsset, 11, "sharedassets0.assets", 5}, {2, &kAsset, 22, "level0", 1}});
    WriteFixture("sharedassets0.assets", {{5, &kAsset, 55, "", 0}});
    PersistentManager& manager = GetPersistentManager();

    const int32_t first = manager.GetInstanceIDFromPathAndFileID("level0", 1);
    FileAsset* asset = Asset(first);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->m_Value, 11);
    EXPECT_TRUE(asset->IsPersistent());
    // Reading the asset stored only an identifier in m_Ref; the shared file stays closed until
    // that reference is dereferenced.
    EXPECT_FALSE(manager.IsStreamLoaded("sharedassets0.assets"));

    FileAsset* shared = static_cast<FileAsset*>(asset->m_Ref.ForceLoadPtr());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_Value, 55);
    // The name is spelt with other capitals than in the fixture: stream lookup ignores case.
    EXPECT_TRUE(manager.IsStreamLoaded("SharedAssets0.assets"));
    EXPECT_EQ(manager.GetLocalFileID(shared->GetInstanceID()), 5);
    EXPECT_EQ(manager.GetPathName(shared->GetInstanceID()), "sharedassets0.assets");

    // A reference within the file resolves to the object already alive.
    FileAsset* second = Asset(manager.GetInstanceIDFromPathAndFileID("level0", 2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Ref.GetInstanceID(), first);
    // Value 11 appears once: reading object 2, which refers to object 1, does not wake object 1
    // again.
    EXPECT_EQ(FileAsset::s_AwakeLog,
              (std::vector<std::string>{"PhysicsMaterial2D 11/3", "PhysicsMaterial2D 55/3",
                                        "PhysicsMaterial2D 22/3"}));
}

TEST_F(PersistentManagerTest, UnloadedObjectsReloadUnderTheirIdentifierAndDestroyedOnesStayGone)
{
    WriteFixture("level0", {{1, &kAsset, 11, "level0", 2}, {2, &kAsset, 22, "", 0}});
    PersistentManager& manager = GetPersistentManager();
    const int32_t id = manager.GetInstanceIDFromPathAndFileID("level0", 2);
    ASSERT_NE(Asset(id), nullptr);

    // Unloading drops the object from memory but keeps its identity, so the next dereference reads
    // it from the file again. Destroying, further down, also makes the identifier unavailable.
    UnloadObject(Asset(id));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    FileAsset* reloaded = Asset(id);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), id);
    EXPECT_EQ(reloaded->m_Value, 22);

    DestroySingleObject(reloaded);
    EXPECT_EQ(Asset(id), nullptr);
    EXPECT_FALSE(manager.IsObjectAvailable(id));
    // Nor through a fresh identifier for the same identity, nor a reference read from the file.
    EXPECT_EQ(Asset(manager.GetInstanceIDFromPathAndFileID("level0", 2)), nullptr);
    FileAsset* referrer = Asset(manager.GetInstanceIDFromPathAndFileID("level0", 1));
    ASSERT_NE(referrer, nullptr);
    EXPECT_EQ(referrer->m_Ref.ForceLoadPtr(), nullptr);
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefused)
{
    WriteFixture("level0", {{1, &kAsset, 11, "level0", 2}, {2, &kAsset, 22, "", 0}});
    // A non-null start value that is never dereferenced: finding null afterwards proves that the
    // hook ran and the load was refused.
    Object* seen = reinterpret_cast<Object*>(1);
    FileAsset::s_OnRead = [&](FileAsset& asset)
    {
        if (asset.m_Value == 11)
            seen = asset.m_Ref.ForceLoadPtr();
    };
    LogCapture log;
    FileAsset* asset = Asset(GetPersistentManager().GetInstanceIDFromPathAndFileID("level0", 1));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(
        log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                     "(Constructors of C# classes may not load objects either. See stacktrace.)"));
    // Outside the read the same reference loads.
    FileAsset::s_OnRead = nullptr;
    ASSERT_NE(asset->m_Ref.ForceLoadPtr(), nullptr);
}

TEST_F(PersistentManagerTest, WholeFileLoadWakesByGroupThenIdentifier)
{
    WriteFixture("level0", {{1, &ZeltaTypes::PhysicsMaterial2D, 1, "", 0},
                            {2, &ZeltaTypes::Material, 2, "", 0},
                            {3, &ZeltaTypes::Texture2D, 3, "", 0},
                            {4, &ZeltaTypes::Material, 4, "", 0}});
    ASSERT_TRUE(GetPersistentManager().LoadFileCompletely("level0"));
    // The texture and the physics material show the group order; the two materials, values 2 and
    // 4, show the identifier order within one group. The number after the slash is the awake mode.
    EXPECT_EQ(FileAsset::s_AwakeLog, (std::vector<std::string>{"Texture2D 3/3", "Material 2/3",
                                                               "Material 4/3", "PhysicsMaterial2D 1/3"}));
    EXPECT_FALSE(GetPersistentManager().HasThreadedObjectsToIntegrate());
}

TEST_F(PersistentManagerTest, PreallocatedWholeFileLoadUsesTheRangeAndLeavesObjectsUnpersistent)
{
    WriteFixture("level1", {{1, &kAsset, 1, "level1", 7}, {7, &kAsset, 7, "", 0}});
    PersistentManager& manager = GetPersistentManager();
    PersistentManager::LocalIDArray localIDs(kMemTempAlloc);
    PersistentManager::InstanceIDArray instanceIDs(kMemTempAlloc);
    // Writing the fixture mapped local 7 already (for the reference): it keeps that identifier, so
    // the object is not loaded twice under two identifiers.
    const int32_t mapped = manager.GetInstanceIDFromPathAndFileID("level1", 7);
    // Must be taken before the load, which draws new identifiers from above this value. If it were
    // 100, first would be 102 and local 1 would get 104.
    const int32_t before = manager.GetRemapper().GetHighestInstanceID();
    ASSERT_TRUE(manager.LoadFileCompletelyThreaded("level1", localIDs, instanceIDs, -1, true, nullptr));
    ASSERT_EQ(instanceIDs.size(), 2u);
    const int32_t first = before + 2;
    EXPECT_EQ(instanceIDs[0], first + 2);
    EXPECT_EQ(instanceIDs[1], mapped);
    EXPECT_FALSE(manager.GetRemapper().HasPreallocatedRange());
    manager.IntegrateAllThreadedObjects();

    // IDToPointer finds only live objects. Asset would load on demand and so hide an object that
    // was never integrated.
    FileAsset* asset = static_cast<FileAsset*>(Object::IDToPointer(instanceIDs[0]));
    ASSERT_NE(asset, nullptr);
    EXPECT_FALSE(asset->IsPersistent());
    EXPECT_EQ(asset->m_Ref.GetInstanceID(), instanceIDs[1]);
    EXPECT_EQ(asset->m_Ref->GetInstanceID(), instanceIDs[1]);
}

TEST_F(PersistentManagerTest, StreamsReportTheirLoadResultsAndRefuseSecondLoads)
{
    WriteFixture("level0", {{1, &kAsset, 1, "", 0}});
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(Asset(manager.GetInstanceIDFromPathAndFileID("missing", 1)), nullptr);
    EXPECT_EQ(manager.GetLoadErrorMessageFromPath("missing"),
              "Unknown error occurred while loading 'missing'.");

    // Asking for the serialized file opens the stream, so the LoadFileStream call below meets a
    // name already in use.
    ASSERT_NE(manager.GetSerializedFileInternal("level0"), nullptr);
    EXPECT_EQ(manager.GetLoadErrorMessageFromPath("level0"), "");
    LogCapture log;
    EXPECT_EQ(
        manager.LoadFileStream("level0", Path("level0").c_str(), kNoTransferInstructionFlags, 0, ~size_t(0)),
        nullptr);
    EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));

    EXPECT_TRUE(manager.UnloadStream("level0"));
    EXPECT_FALSE(manager.IsStreamLoaded("level0"));
    // The same file is opened under another name. Identity follows the stream name, so object 1 is
    // now looked up through bundle.
    ASSERT_NE(
        manager.LoadFileStream("bundle", Path("level0").c_str(), kNoTransferInstructionFlags, 0, ~size_t(0)),
        nullptr);
    FileAsset* fromStream = Asset(manager.GetInstanceIDFromPathAndFileID("bundle", 1));
    ASSERT_NE(fromStream, nullptr);
    EXPECT_EQ(fromStream->m_Value, 1);
    manager.UnloadMemoryStreams();
    EXPECT_FALSE(manager.IsStreamLoaded("bundle"));
}

// Paths stored in files used to be opened wherever they pointed: outside the data folder, through
// the home folder, or at a FIFO that blocks the loading thread.
TEST_F(PersistentManagerTest, StoredPathsOpenOnlyRegularFilesInsideTheDataFolder)
{
    WriteFixture("inside.assets", {{1, &kAsset, 1, "", 0}});
    // The sibling's path begins with the whole data folder path, so a bare prefix comparison would
    // take it as inside: /tmp/x against /tmp/x-outside.
    const std::string outsideFolder = m_DataFolder + "-outside";
    ASSERT_EQ(mkdir(outsideFolder.c_str(), 0700), 0);
    const std::string outsideName = outsideFolder.substr(outsideFolder.rfind('/') + 1);
    // A real serialized file outside the folder, reachable by ".." or by its absolute path.
    ASSERT_EQ(rename(Path("inside.assets").c_str(), (outsideFolder + "/escaped").c_str()), 0);
    WriteFixture("inside.assets", {{1, &kAsset, 1, "", 0}});
    // The pipe lies inside the folder, so its path alone gives no ground for refusal; the kind of
    // file has to be checked. Opening a FIFO for reading normally waits for a writer.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);

    const std::string refused[] = {"../" + outsideName + "/escaped", outsideFolder + "/escaped",
                                   "sub/../../" + outsideName + "/escaped", "~/escaped", "pipe"};
    PersistentManager& manager = GetPersistentManager();
    for (const std::string& path : refused)
        EXPECT_EQ(Asset(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 1)), nullptr) << path;
    EXPECT_NE(Asset(manager.GetInstanceIDFromPathAndFileID("inside.assets", 1)), nullptr);
    // An absolute path is accepted as long as it leads into the data folder.
    EXPECT_NE(Asset(manager.GetInstanceIDFromPathAndFileID(Path("./inside.assets").c_str(), 1)), nullptr);

    // A registered remap may point anywhere: the engine itself made it.
    manager.SetPathRemap("Library/zelta default resources", (outsideFolder + "/escaped").c_str());
    // The key is spelt here with a small l, so remaps too are matched without regard to case.
    EXPECT_NE(Asset(manager.GetInstanceIDFromPathAndFileID("library/zelta default resources", 1)), nullptr);
    DestroyAllAssets();
    // TearDown removes only the data folder, so the sibling has to be deleted here.
    const std::string command = "rm -rf '" + outsideFolder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

TEST(PersistentManagerPaths, ResolveInsideFolder)
{
    struct Case
    {
        const char* path;
        const char* resolved;
    };
    // Accepted paths come back absolute and tidied: ./a//b loses the dot and the doubled slash and
    // gives /data/a/b. The folder name must match as a whole component, so /database/x is treated
    // like /etc/passwd. The path a/.. leads back to the folder itself and is treated like /data.
    const Case cases[] = {
        {"level0", "/data/level0"},
        {"Resources/zelta_builtin_extra", "/data/Resources/zelta_builtin_extra"},
        {"./a//b", "/data/a/b"},
        {"/data/level0", "/data/level0"},
        {"/data", ""},
        {"/database/x", ""},
        {"/etc/passwd", ""},
        {"../x", ""},
        {"a/../../x", ""},
        {"a/..", ""},
        {"~/x", ""},
        {"~root", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePathInsideFolder("/data", c.path), c.resolved) << c.path;
}
} // namespace
