// Loading on a second thread while the main thread integrates: a scene read the way scene loading
// reads it, and a large batch whose activation queue grows and is emptied by the other thread
// through every integration path at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace
{
TEST_F(SceneFileTest, SceneReadOnTheLoadingThreadIntegratesIntoLiveGameObjects)
{
    WriteStandardScene("level0");
    PersistentManager& manager = GetPersistentManager();
    // Filled on the loading thread and freed here: serialization memory, not one thread's stack.
    PersistentManager::LocalIDArray localIDs(kMemSerialization);
    PersistentManager::InstanceIDArray instanceIDs(kMemSerialization);
    LoadProgress progress;
    std::atomic<bool> done{false};
    bool loaded = false;
    // As a scene load reads it: identifiers preallocated for the file, objects not persistent.
    std::thread loader(
        [&]
        {
            loaded = manager.LoadFileCompletelyThreaded("level0", localIDs, instanceIDs, -1, true, &progress);
            done.store(true);
        });
    // The main thread keeps asking while the loading thread works; nothing is integrated early.
    while (!done.load())
        (void)manager.HasThreadedObjectsToIntegrate();
    loader.join();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(progress.totalItems, 8);
    EXPECT_EQ(progress.processedItems, 8);
    EXPECT_EQ(FindGameObject("Root"), nullptr);
    EXPECT_FALSE(manager.HasPreallocatedObjects());

    manager.IntegrateAllThreadedObjects();
    ExpectStandardScene(true);
    for (size_t i = 1; i < instanceIDs.size(); ++i)
        EXPECT_EQ(instanceIDs[i] - instanceIDs[0], 2 * (localIDs[i] - localIDs[0]));
    Transform* root = TransformOf(FindGameObject("Root"));
    EXPECT_TRUE(root->IsSceneRoot());
    EXPECT_FALSE(TransformOf(FindGameObject("Child"))->IsSceneRoot());
}

// The loading thread fills the activation queue (growing it many times over) while the main thread
// empties it by whole-queue integration, by time slices and by dereferencing finished objects. With
// eager preallocation every reference also makes a shell, so shells and reads interleave.
TEST_F(SceneFileTest, BatchLoadRacesEveryIntegrationPath)
{
    constexpr int kObjects = 1500;
    std::vector<FixtureObject> objects;
    for (int i = 1; i <= kObjects; ++i)
        objects.push_back({i, &ZeltaTypes::PhysicsMaterial2D, i, "level0", 1 + (i * 7) % kObjects});
    WriteFixture("level0", objects);
    PersistentManager& manager = GetPersistentManager();
    std::vector<int32_t> ids;
    for (int i = 1; i <= kObjects; ++i)
        ids.push_back(manager.GetInstanceIDFromPathAndFileID("level0", i));
    manager.SetEagerPreallocation(true);

    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            manager.LoadObjectsThreaded(ids.data(), kObjects, nullptr);
            done.store(true);
        });
    int round = 0;
    while (!done.load())
    {
        switch (round++ % 3)
        {
        case 0:
            manager.IntegrateAllThreadedObjects();
            break;
        case 1:
        {
            PersistentManager::InstanceIDArray slice(kMemTempAlloc);
            manager.ExtractTimeSliceAwakeFromLoadQueue(slice);
            for (int32_t id : slice)
            {
                if (manager.TryLockIntegrationMutex())
                    manager.IntegrateObjectAndUnlockIntegrationMutex(id);
            }
            break;
        }
        default:
            // Only finished objects: anything else would wait for the whole batch.
            for (int i = round % 50; i < kObjects; i += 50)
            {
                if (manager.GetFromActivationQueue(ids[size_t(i)]) != nullptr)
                {
                    EXPECT_NE(Asset(ids[size_t(i)]), nullptr);
                }
            }
            break;
        }
    }
    loader.join();
    manager.SetEagerPreallocation(false);
    manager.IntegrateAllThreadedObjects();

    EXPECT_FALSE(manager.HasPreallocatedObjects());
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    for (int i = 0; i < kObjects; ++i)
    {
        FileAsset* asset = static_cast<FileAsset*>(Object::IDToPointer(ids[size_t(i)]));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->m_Value, i + 1);
        EXPECT_EQ(asset->m_Ref.GetInstanceID(), ids[size_t((i + 1) * 7 % kObjects)]);
    }
    ObjectList all;
    FindObjectsOfType(&ZeltaTypes::PhysicsMaterial2D, all);
    EXPECT_EQ(all.size(), size_t(kObjects));
    EXPECT_EQ(FileAsset::s_AwakeLog.size(), size_t(kObjects));
}
} // namespace
