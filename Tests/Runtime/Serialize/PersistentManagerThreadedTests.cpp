/*
 * Stresses the persistent manager from two threads at once. One thread runs a whole-file load that
 * queues its objects, while the main thread loads others on demand and wakes what is queued.
 * Values and references are derived from local identifiers, so the results can be checked after
 * the join however the threads interleaved.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Tests/Runtime/Serialize/PersistentManagerTestSupport.h"

IMPLEMENT_OBJECT_SERIALIZE(FileAsset)

namespace
{
// The loading thread reads a whole scene while the main thread dereferences references into a
// shared file and integrates what is finished; every object must come out exactly once, whole.
TEST_F(PersistentManagerTest, WholeFileThreadedLoadWhileTheMainThreadDereferences)
{
    constexpr int kSceneObjects = 300;
    constexpr int kSharedObjects = 40;
    std::vector<FixtureObject> scene;
    for (int i = 1; i <= kSceneObjects; ++i)
        scene.push_back({i, &ZeltaTypes::PhysicsMaterial2D, i, "shared.assets", 1 + i % kSharedObjects});
    std::vector<FixtureObject> shared;
    for (int i = 1; i <= kSharedObjects; ++i)
        shared.push_back({i, &ZeltaTypes::Texture2D, 1000 + i, "", 0});
    WriteFixture("level0", scene);
    WriteFixture("shared.assets", shared);

    PersistentManager& manager = GetPersistentManager();
    std::vector<int32_t> sharedIDs;
    for (int i = 1; i <= kSharedObjects; ++i)
        sharedIDs.push_back(manager.GetInstanceIDFromPathAndFileID("shared.assets", i));

    std::atomic<bool> done{false};
    // Filled on the loader thread and freed on this one: not temporary memory, which is per thread.
    PersistentManager::LocalIDArray localIDs(kMemSerialization);
    PersistentManager::InstanceIDArray instanceIDs(kMemSerialization);
    bool loaded = false;
    std::thread loader(
        [&]
        {
            loaded = manager.LoadFileCompletelyThreaded("level0", localIDs, instanceIDs, -1, false, nullptr);
            done.store(true);
        });
    int rounds = 0;
    // The second condition guarantees one full round even when the loader finishes before the loop
    // starts.
    while (!done.load() || rounds == 0)
    {
        for (int i = 0; i < kSharedObjects; ++i)
        {
            FileAsset* asset = Asset(sharedIDs[i]);
            ASSERT_NE(asset, nullptr);
            EXPECT_EQ(asset->m_Value, 1001 + i);
        }
        manager.IntegrateAllThreadedObjects();
        ++rounds;
    }
    loader.join();
    ASSERT_TRUE(loaded);
    // The loader may have queued objects after the loop's last integration; this wakes the
    // remainder.
    manager.IntegrateAllThreadedObjects();

    ASSERT_EQ(instanceIDs.size(), size_t(kSceneObjects));
    for (int i = 0; i < kSceneObjects; ++i)
    {
        FileAsset* asset = static_cast<FileAsset*>(Object::IDToPointer(instanceIDs[i]));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->m_Value, localIDs[i]);
        // Object 41 refers to shared local 1 + 41 % 40 = 2, which is index 1 here; object 40 wraps
        // round to local 1, index 0.
        EXPECT_EQ(asset->m_Ref.GetInstanceID(), sharedIDs[localIDs[i] % kSharedObjects]);
    }
    ObjectList all;
    FindObjectsOfType(&ZeltaTypes::PhysicsMaterial2D, all);
    EXPECT_EQ(all.size(), size_t(kSceneObjects));
    FindObjectsOfType(&ZeltaTypes::Texture2D, all);
    // The list was not cleared and the search appends, so the 40 textures join the 300 scene
    // objects: 340.
    EXPECT_EQ(all.size(), size_t(kSceneObjects + kSharedObjects));
    EXPECT_EQ(FileAsset::s_AwakeLog.size(), size_t(kSceneObjects + kSharedObjects));
}
} // namespace
