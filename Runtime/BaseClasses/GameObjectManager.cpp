/*
 * The list links live inside the game objects, so joining and leaving take constant time and
 * allocate nothing. Each object's m_ActiveList names the list that holds it, or is null. That
 * pointer answers Contains, tells Remove whose head, tail and count to correct, and makes repeated
 * calls to Add or Remove harmless.
 */
#include "Runtime/BaseClasses/GameObjectManager.h"

#include "Runtime/BaseClasses/GameObject.h"

GameObjectManager& GameObjectManager::Get()
{
    static GameObjectManager s_Manager;
    return s_Manager;
}

void GameObjectManager::Add(GameObject& gameObject)
{
    List& list = gameObject.GetTag() != 0 ? m_Tagged : m_Untagged;
    // An object already in the right list keeps its place. One whose tag went from zero to
    // non-zero, or back, is unlinked and joins the end of the other list.
    if (gameObject.m_ActiveList == &list)
        return;
    Remove(gameObject);
    gameObject.m_ActivePrevious = list.tail;
    gameObject.m_ActiveNext = nullptr;
    if (list.tail != nullptr)
        list.tail->m_ActiveNext = &gameObject;
    else
        list.head = &gameObject;
    list.tail = &gameObject;
    gameObject.m_ActiveList = &list;
    ++list.count;
}

void GameObjectManager::Remove(GameObject& gameObject)
{
    List* list = static_cast<List*>(gameObject.m_ActiveList);
    if (list == nullptr)
        return;
    if (gameObject.m_ActivePrevious != nullptr)
        gameObject.m_ActivePrevious->m_ActiveNext = gameObject.m_ActiveNext;
    else
        list->head = gameObject.m_ActiveNext;
    if (gameObject.m_ActiveNext != nullptr)
        gameObject.m_ActiveNext->m_ActivePrevious = gameObject.m_ActivePrevious;
    else
        list->tail = gameObject.m_ActivePrevious;
    gameObject.m_ActiveNext = gameObject.m_ActivePrevious = nullptr;
    gameObject.m_ActiveList = nullptr;
    --list->count;
}

bool GameObjectManager::Contains(const GameObject& gameObject) const
{
    return gameObject.m_ActiveList != nullptr;
}

GameObject* GameObjectManager::FindWithTag(uint32_t tag) const
{
    for (GameObject* at = m_Tagged.head; at != nullptr; at = at->m_ActiveNext)
    {
        if (at->GetTag() == tag)
            return at;
    }
    return nullptr;
}
