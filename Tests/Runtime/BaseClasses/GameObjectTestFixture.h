#pragma once
// A fixture for game object tests: the object model, the fake hierarchy and the recording log,
// with everything created destroyed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

class GameObjectFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        FakeHierarchy::Clear();
        SetGameObjectHierarchyCallbacks(&FakeHierarchy::kCallbacks);
        RecordingComponent::s_Log.clear();
        RecordingComponent::s_Hook = nullptr;
    }
    void TearDown() override
    {
        RecordingComponent::s_Hook = nullptr;
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
            {
                object->SetHideFlags(0);
                DestroyObjectHighLevel(object, true);
            }
        }
        SetGameObjectHierarchyCallbacks(nullptr);
        FakeHierarchy::Clear();
    }

    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name);
        FakeHierarchy::SetParent(*gameObject, parent);
        gameObject->TransformParentHasChanged();
        m_Created.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // A recording component; a second one on the same game object must be a RecordingChild (one
    // instance of a class per game object).
    RecordingComponent* Record(GameObject& gameObject, const char* tag = "",
                               int32_t classID = kClassRecordingComponent)
    {
        auto* component = static_cast<RecordingComponent*>(AddComponent(gameObject, classID));
        if (component == nullptr)
            return nullptr;
        component->m_Tag = tag;
        return component;
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(RecordingComponent::s_Log);
        return log;
    }

    std::vector<int32_t> m_Created;
};
