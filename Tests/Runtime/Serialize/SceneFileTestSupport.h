#pragma once
// Scene files as the engine writes them: live game objects with real transforms, given local
// identifiers in a file of the scratch data folder, written through the persistent manager's own
// identifier mapping and then destroyed, so that only the file is left to load.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/Remapper.h"
#include "Tests/Runtime/Serialize/PersistentManagerTestSupport.h"

class SceneFileTest : public PersistentManagerTest
{
protected:
    using SceneObjects = std::vector<std::pair<int64_t, Object*>>;

    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        // Other tests walk hierarchies of their own; these game objects live in real transforms.
        m_SavedHierarchy = GetGameObjectHierarchyCallbacks();
        Transform::InstallGameObjectHierarchyCallbacks();
    }

    void TearDown() override
    {
        DestroyAllGameObjects();
        SetGameObjectHierarchyCallbacks(m_SavedHierarchy);
        PersistentManagerTest::TearDown();
    }

    // Destroys what the loads produced (objects from files have positive identifiers), leaving the
    // objects of other tests alone.
    static void DestroyAllGameObjects()
    {
        ObjectList gameObjects;
        FindObjectsOfType(&ZeltaTypes::GameObject, gameObjects);
        std::vector<int32_t> roots;
        for (Object* object : gameObjects)
        {
            GameObject* gameObject = static_cast<GameObject*>(object);
            if (gameObject->GetInstanceID() > 0 && gameObject->GetParent() == nullptr)
                roots.push_back(gameObject->GetInstanceID());
        }
        for (int32_t id : roots)
        {
            if (Object* root = Object::IDToPointer(id))
                DestroyObjectHighLevel(root, true);
        }
        // Whatever a damaged file left outside a game object.
        for (const RTTI* type : {&ZeltaTypes::Component, &ZeltaTypes::GameObject})
        {
            ObjectList rest;
            FindObjectsOfType(type, rest);
            for (Object* object : rest)
            {
                if (object->GetInstanceID() > 0)
                    DestroySingleObject(object);
            }
        }
    }

    // A game object with its transform, under `parent`, at a local position.
    static Transform* MakeNode(const char* name, Transform* parent, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        Transform* transform = static_cast<Transform*>(gameObject->QueryComponentTransform());
        if (parent != nullptr)
        {
            EXPECT_TRUE(transform->SetParent(parent, kLocalPositionStays));
        }
        transform->SetLocalPosition(position);
        return transform;
    }

    // Writes `objects` under their local identifiers as the file `name` of the data folder. The
    // live objects keep their run-time identifiers; the file mapping lasts only while writing.
    // `externals` names the other files the objects refer to, in the order the references first meet
    // them (local file 1 is the first).
    void WriteScene(const std::string& name, const SceneObjects& objects,
                    const std::vector<std::string>& externals = {})
    {
        PersistentManager& manager = GetPersistentManager();
        manager.Lock();
        const int32_t self = manager.InsertPathNameInternal(name.c_str(), true);
        for (const auto& [local, object] : objects)
            manager.GetRemapper().SetupRemapping(object->GetInstanceID(),
                                                 SerializedObjectIdentifier(self, local));
        manager.Unlock();
        SerializedFileWriter writer;
        for (const std::string& external : externals)
            writer.AddExternal({ZeltaStr(external.c_str()), 0, ZeltaGUID()});
        manager.SetActiveNameSpace(self, 1);
        for (const auto& [local, object] : objects)
            EXPECT_TRUE(writer.AddObject(local, *object));
        manager.SetActiveNameSpace(-1, 1);
        manager.Lock();
        for (const auto& [local, object] : objects)
            manager.GetRemapper().Remove(object->GetInstanceID());
        manager.Unlock();
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));
    }

    // The standard scene: "Root" (local 1, transform 2) at (1, 2, 3) with the child "Child" (3, 4)
    // at (4, 5, 6), which has the child "Grandchild" (5, 6) at (7, 8, 9); and a second root
    // "Inactive" (7, 8) that is switched off. Destroyed again once written.
    void WriteStandardScene(const std::string& name)
    {
        Transform* root = MakeNode("Root", nullptr, Vector3f(1, 2, 3));
        Transform* child = MakeNode("Child", root, Vector3f(4, 5, 6));
        Transform* grandchild = MakeNode("Grandchild", child, Vector3f(7, 8, 9));
        Transform* inactive = MakeNode("Inactive", nullptr, Vector3f(0, 0, 0));
        inactive->GetGameObject().Deactivate();
        WriteScene(name, {{1, &root->GetGameObject()},
                          {2, root},
                          {3, &child->GetGameObject()},
                          {4, child},
                          {5, &grandchild->GetGameObject()},
                          {6, grandchild},
                          {7, &inactive->GetGameObject()},
                          {8, inactive}});
        DestroyObjectHighLevel(&root->GetGameObject(), true);
        DestroyObjectHighLevel(&inactive->GetGameObject(), true);
    }

    // The loaded game object of that name (objects from files have positive identifiers).
    static GameObject* FindGameObject(const char* name)
    {
        ObjectList gameObjects;
        FindObjectsOfType(&ZeltaTypes::GameObject, gameObjects);
        for (Object* object : gameObjects)
        {
            if (object->GetInstanceID() > 0 && std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        }
        return nullptr;
    }

    static Transform* TransformOf(GameObject* gameObject)
    {
        return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform())
                                     : nullptr;
    }

    // Everything the standard scene holds, checked on the live objects the load produced. A scene
    // load gives its objects run-time lives (they are active as they were written); objects read as
    // persistent file objects are assets, never active. `withInactive`: the second root was loaded.
    static void ExpectStandardScene(bool loadedAsScene, bool withInactive = true)
    {
        GameObject* root = FindGameObject("Root");
        GameObject* child = FindGameObject("Child");
        GameObject* grandchild = FindGameObject("Grandchild");
        GameObject* inactive = FindGameObject("Inactive");
        ASSERT_NE(root, nullptr);
        ASSERT_NE(child, nullptr);
        ASSERT_NE(grandchild, nullptr);
        ASSERT_EQ(inactive != nullptr, withInactive);
        std::vector<GameObject*> all = {root, child, grandchild};
        if (withInactive)
            all.push_back(inactive);
        for (GameObject* gameObject : all)
        {
            SCOPED_TRACE(gameObject->GetName());
            ASSERT_EQ(gameObject->GetComponentCount(), 1);
            Transform* transform = TransformOf(gameObject);
            ASSERT_NE(transform, nullptr);
            EXPECT_EQ(transform->GetGameObjectPtr(), gameObject);
            EXPECT_EQ(Object::IDToPointer(transform->GetInstanceID()), transform);
            EXPECT_EQ(Object::IDToPointer(gameObject->GetInstanceID()), gameObject);
            EXPECT_NE(transform->GetTransformAccess().hierarchy, nullptr);
            EXPECT_EQ(gameObject->IsPersistent(), !loadedAsScene);
            EXPECT_EQ(transform->IsPersistent(), !loadedAsScene);
        }
        EXPECT_EQ(TransformOf(root)->GetParent(), nullptr);
        ASSERT_EQ(TransformOf(root)->GetChildrenCount(), 1);
        EXPECT_EQ(&TransformOf(root)->GetChild(0), TransformOf(child));
        EXPECT_EQ(TransformOf(child)->GetParent(), TransformOf(root));
        ASSERT_EQ(TransformOf(child)->GetChildrenCount(), 1);
        EXPECT_EQ(&TransformOf(child)->GetChild(0), TransformOf(grandchild));
        EXPECT_EQ(TransformOf(grandchild)->GetParent(), TransformOf(child));
        EXPECT_EQ(TransformOf(grandchild)->GetChildrenCount(), 0);
        EXPECT_EQ(TransformOf(grandchild)->GetLocalPosition(), Vector3f(7, 8, 9));
        EXPECT_EQ(TransformOf(grandchild)->GetPosition(), Vector3f(12, 15, 18));
        EXPECT_EQ(child->GetParent(), root);
        EXPECT_TRUE(root->IsSelfActive());
        EXPECT_EQ(root->IsActive(), loadedAsScene);
        EXPECT_EQ(grandchild->IsActive(), loadedAsScene);
        if (withInactive)
        {
            EXPECT_FALSE(inactive->IsSelfActive());
            EXPECT_FALSE(inactive->IsActive());
        }
    }

    const GameObjectHierarchyCallbacks* m_SavedHierarchy = nullptr;
};
