// Scenes written by the engine and read back through the persistent manager: whole, and one game
// object at a time through its PPtr. The links inside a game object (its components, their owner,
// transform parents and children) are direct pointers, so reading one object must make the others
// it links to exist before they are read.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace
{
TEST_F(SceneFileTest, WholeSceneLoadsIntoLinkedWokenGameObjects)
{
    WriteStandardScene("level0");
    ASSERT_EQ(FindGameObject("Root"), nullptr);

    LogCapture log;
    ASSERT_TRUE(GetPersistentManager().LoadFileCompletely("level0"));
    ExpectStandardScene(false);
    EXPECT_FALSE(log.Contains("Recursive Serialization"));
    EXPECT_FALSE(GetPersistentManager().HasPreallocatedObjects());
    EXPECT_FALSE(GetPersistentManager().HasThreadedObjectsToIntegrate());

    // Every object keeps its file identity.
    GameObject* root = FindGameObject("Root");
    EXPECT_EQ(GetPersistentManager().GetLocalFileID(root->GetInstanceID()), 1);
    EXPECT_EQ(GetPersistentManager().GetLocalFileID(TransformOf(root)->GetInstanceID()), 2);
}

TEST_F(SceneFileTest, DereferencingOneGameObjectLoadsWhatItLinksTo)
{
    WriteStandardScene("level0");
    PersistentManager& manager = GetPersistentManager();
    const int32_t childID = manager.GetInstanceIDFromPathAndFileID("level0", 3);

    LogCapture log;
    GameObject* child = PPtr<GameObject>(childID);
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->GetName(), "Child");
    EXPECT_FALSE(log.Contains("Recursive Serialization"));
    // Its transform's parent and child came with it, and their game objects with them. The second
    // root is linked to nothing that was read: it stays in its file.
    ExpectStandardScene(false, false);
    EXPECT_EQ(FindGameObject("Child"), child);
    EXPECT_FALSE(manager.HasPreallocatedObjects());

    // A reference to the transform of a game object that is already loaded finds the same object.
    Transform* transform = PPtr<Transform>(manager.GetInstanceIDFromPathAndFileID("level0", 4));
    EXPECT_EQ(transform, TransformOf(child));
}

// A component entry that names nothing in the file, and one that names an object of another
// class, are refused with a message when the game object wakes; what is sound still loads.
TEST_F(SceneFileTest, UnloadableComponentEntriesAreRefusedNotFollowed)
{
    Transform* root = MakeNode("Root", nullptr, Vector3f(1, 2, 3));
    GameObject& gameObject = root->GetGameObject();
    // Two extra transforms stand for the entries while writing; the file holds neither as a
    // component: local 9 is not in the file and local 10 is an asset.
    Transform* missing = MakeNode("Missing", nullptr, Vector3f(0, 0, 0));
    Transform* wrongClass = MakeNode("WrongClass", nullptr, Vector3f(0, 0, 0));
    GameObject::Container& components = gameObject.GetComponentContainerInternal();
    components.push_back({missing->GetRuntimeTypeIndex(), missing});
    components.push_back({wrongClass->GetRuntimeTypeIndex(), wrongClass});
    FileAsset asset(kMemBaseObject, kObjectCreateDefault, &ZeltaTypes::Material);
    asset.m_Value = 77;
    PersistentManager& manager = GetPersistentManager();
    const std::pair<int32_t, int64_t> mapping[] = {{gameObject.GetInstanceID(), 1},
                                                   {root->GetInstanceID(), 2},
                                                   {missing->GetInstanceID(), 9},
                                                   {wrongClass->GetInstanceID(), 10}};
    // The same damaged scene twice: one is loaded whole, the other on demand (a load would find
    // the identifiers of the first destroyed from its file once its objects are cleaned up).
    for (const char* name : {"level0", "level1"})
    {
        manager.Lock();
        const int32_t self = manager.InsertPathNameInternal(name, true);
        for (const auto& [id, local] : mapping)
            manager.GetRemapper().SetupRemapping(id, SerializedObjectIdentifier(self, local));
        manager.Unlock();
        SerializedFileWriter writer;
        manager.SetActiveNameSpace(self, 1);
        ASSERT_TRUE(writer.AddObject(1, gameObject));
        ASSERT_TRUE(writer.AddObject(2, *root));
        ASSERT_TRUE(writer.AddObject(10, asset));
        manager.SetActiveNameSpace(-1, 1);
        manager.Lock();
        for (const auto& [id, local] : mapping)
            manager.GetRemapper().Remove(id);
        manager.Unlock();
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));
    }
    components.resize(1);
    for (Transform* transform : {root, missing, wrongClass})
        DestroyObjectHighLevel(&transform->GetGameObject(), true);

    for (bool onDemand : {false, true})
    {
        const char* name = onDemand ? "level1" : "level0";
        SCOPED_TRACE(name);
        LogCapture log;
        GameObject* loaded = nullptr;
        if (onDemand)
            loaded = PPtr<GameObject>(manager.GetInstanceIDFromPathAndFileID(name, 1));
        else if (manager.LoadFileCompletely(name))
            loaded = FindGameObject("Root");
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetComponentCount(), 1);
        ASSERT_NE(TransformOf(loaded), nullptr);
        EXPECT_EQ(TransformOf(loaded)->GetGameObjectPtr(), loaded);
        EXPECT_EQ(TransformOf(loaded)->GetLocalPosition(), Vector3f(1, 2, 3));
        EXPECT_EQ(log.Count("Component could not be loaded when loading game object. Cleaning up!"), 2u);
        // The asset itself is intact and loads as what it is.
        FileAsset* material = Asset(manager.GetInstanceIDFromPathAndFileID(name, 10));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->m_Value, 77);
        DestroyAllGameObjects();
        DestroyAllAssets();
    }
}
} // namespace
