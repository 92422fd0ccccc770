/*
 * Checks how threaded loads hand objects over from reading to activation. A threaded read leaves
 * its finished objects in a queue without waking them; integration later takes them out and wakes
 * them. Fixture assets log each wake in FileAsset::s_AwakeLog and can run a hook during their
 * read, which lets the tests observe order and timing. The cases cover time-sliced integration,
 * the boundary between reading and waking, and how far a load follows references.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializationSafetyCheck.h"
#include "Tests/Runtime/Serialize/PersistentManagerTestSupport.h"

namespace
{
// Counts the ids still waiting for integration. The lookup does not take objects out, so it can be
// repeated between steps.
int QueuedCount(PersistentManager& manager, const PersistentManager::InstanceIDArray& ids)
{
    int count = 0;
    for (int32_t id : ids)
        count += manager.GetFromActivationQueue(id) != nullptr ? 1 : 0;
    return count;
}

TEST_F(PersistentManagerTest, TimeSliceExtractionListsByGroupAndIntegratesOneAtATime)
{
    // Object 1 has the lowest identifier but the last awake group, so sorting by identifier alone
    // would give a different order.
    WriteFixture("level0", {{1, &ZeltaTypes::PhysicsMaterial2D, 1, "", 0},
                            {2, &ZeltaTypes::Material, 2, "", 0},
                            {3, &ZeltaTypes::Texture2D, 3, "", 0},
                            {4, &ZeltaTypes::Material, 4, "", 0}});
    PersistentManager& manager = GetPersistentManager();
    PersistentManager::LocalIDArray localIDs(kMemTempAlloc);
    PersistentManager::InstanceIDArray instanceIDs(kMemTempAlloc);
    ASSERT_TRUE(manager.LoadFileCompletelyThreaded("level0", localIDs, instanceIDs, -1, false, nullptr));
    ASSERT_EQ(instanceIDs.size(), 4u);

    PersistentManager::InstanceIDArray slice(kMemTempAlloc);
    manager.ExtractTimeSliceAwakeFromLoadQueue(slice);
    // Textures (group 3), materials (5) by identifier, then the rest (7).
    ASSERT_EQ(slice.size(), 4u);
    // The results follow the file's order: index 2 is the texture, 1 and 3 are the materials, 0 is
    // the physics material.
    EXPECT_EQ(slice[0], instanceIDs[2]);
    EXPECT_EQ(slice[1], instanceIDs[1]);
    EXPECT_EQ(slice[2], instanceIDs[3]);
    EXPECT_EQ(slice[3], instanceIDs[0]);
    EXPECT_TRUE(FileAsset::s_AwakeLog.empty());
    EXPECT_EQ(QueuedCount(manager, instanceIDs), 4);

    // Integration is entered with the mutex held and releases it itself, so each call needs its
    // own successful TryLock and no unlock here.
    ASSERT_TRUE(manager.TryLockIntegrationMutex());
    Object* first = manager.IntegrateObjectAndUnlockIntegrationMutex(slice[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Object::IDToPointer(slice[0]), first);
    EXPECT_EQ(FileAsset::s_AwakeLog, (std::vector<std::string>{"Texture2D 3/3"}));
    EXPECT_EQ(QueuedCount(manager, instanceIDs), 3);
    // Once integrated it is no longer waiting; the mutex is released either way.
    ASSERT_TRUE(manager.TryLockIntegrationMutex());
    EXPECT_EQ(manager.IntegrateObjectAndUnlockIntegrationMutex(slice[0]), nullptr);

    for (size_t i = 1; i < slice.size(); ++i)
    {
        ASSERT_TRUE(manager.TryLockIntegrationMutex());
        EXPECT_NE(manager.IntegrateObjectAndUnlockIntegrationMutex(slice[i]), nullptr);
    }
    EXPECT_EQ(FileAsset::s_AwakeLog, (std::vector<std::string>{"Texture2D 3/3", "Material 2/3",
                                                               "Material 4/3", "PhysicsMaterial2D 1/3"}));
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
}

TEST_F(PersistentManagerTest, ReadsRunInsideSerializationAndWakesOutsideIt)
{
    WriteFixture("level0",
                 {{1, &ZeltaTypes::PhysicsMaterial2D, 1, "", 0}, {2, &ZeltaTypes::Material, 2, "", 0}});
    PersistentManager& manager = GetPersistentManager();
    bool readInside = false;
    // Transfer calls the hook while reading, so this samples the state in mid-read; AwakeFromLoad
    // samples the same state at the wake.
    FileAsset::s_OnRead = [&](FileAsset&) { readInside = IsInsideSerialization(); };

    // On demand.
    const int32_t direct = manager.GetInstanceIDFromPathAndFileID("level0", 1);
    ASSERT_NE(Asset(direct), nullptr);
    EXPECT_TRUE(readInside);
    EXPECT_FALSE(FileAsset::s_AwokeInsideSerialization);
    EXPECT_FALSE(IsInsideSerialization());

    // A completed threaded read integrated by a dereference made from inside a read.
    const int32_t threaded = manager.GetInstanceIDFromPathAndFileID("level0", 2);
    ASSERT_NE(manager.ReadObjectThreaded(threaded), nullptr);
    {
        // The scope makes this thread count as being inside a read. The wake has to step out of
        // that state and then restore it, or the outer read would continue without its guard.
        SerializationSafetyScope outerRead;
        ASSERT_NE(manager.ReadObject(threaded), nullptr);
        EXPECT_FALSE(FileAsset::s_AwokeInsideSerialization);
        EXPECT_TRUE(IsInsideSerialization());
    }
    EXPECT_FALSE(IsInsideSerialization());
}

TEST_F(PersistentManagerTest, EagerPreallocationReadsTheReachableGraphInOneBatch)
{
    for (bool eager : {false, true})
    {
        SCOPED_TRACE(eager ? "eager" : "lazy");
        // Separate files per pass: the first pass leaves its objects alive.
        const std::string scene = eager ? "level1" : "level0";
        const std::string shared = eager ? "sharedassets1.assets" : "sharedassets0.assets";
        // The references form a ring over two files: scene 1 to scene 2, to shared 3, back to
        // scene 1. Object 9 stands outside it.
        WriteFixture(scene, {{1, &ZeltaTypes::PhysicsMaterial2D, 1, scene, 2},
                             {2, &ZeltaTypes::PhysicsMaterial2D, 2, shared, 3},
                             {9, &ZeltaTypes::PhysicsMaterial2D, 9, "", 0}});
        WriteFixture(shared, {{3, &ZeltaTypes::Material, 3, scene, 1}});
        PersistentManager& manager = GetPersistentManager();
        manager.SetEagerPreallocation(eager);
        PersistentManager::InstanceIDArray ids(kMemTempAlloc);
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(scene.c_str(), 1));
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(scene.c_str(), 2));
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(shared.c_str(), 3));
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(scene.c_str(), 9));

        // Only the first identifier is requested. The lazy pass queues that one object; the eager
        // pass adds the two reached through references, which makes 3.
        manager.LoadObjectsThreaded(ids.data(), 1, nullptr);
        // The cycle back to the first object ends the walk; the unreferenced object stays unread.
        EXPECT_EQ(QueuedCount(manager, ids), eager ? 3 : 1);
        EXPECT_EQ(manager.GetFromActivationQueue(ids[3]), nullptr);
        EXPECT_FALSE(manager.HasPreallocatedObjects());
        manager.IntegrateAllThreadedObjects();
        FileAsset* last = static_cast<FileAsset*>(Asset(ids[2]));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->m_Ref.GetInstanceID(), ids[0]);
        manager.SetEagerPreallocation(false);
    }
}
} // namespace
