#pragma once
// The two intrusive lists of game objects that are active in the hierarchy: tagged and untagged.
// Tag searches walk the tagged list only. Objects join at the end, so the lists run in activation
// order (a scene's objects in the order they were woken) and a tag search finds the earliest.
#include <cstdint>

class GameObject;

class GameObjectManager
{
public:
    struct List
    {
        GameObject* head = nullptr;
        GameObject* tail = nullptr;
        int count = 0;
    };

    static GameObjectManager& Get();

    void Add(GameObject& gameObject);
    void Remove(GameObject& gameObject);
    bool Contains(const GameObject& gameObject) const;
    const List& GetTaggedList() const { return m_Tagged; }
    const List& GetUntaggedList() const { return m_Untagged; }
    GameObject* FindWithTag(uint32_t tag) const;

private:
    List m_Tagged;
    List m_Untagged;
};
