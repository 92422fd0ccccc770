// Handing objects read on the loading thread over to the main thread: registration in the
// identifier map and AwakeFromLoad in awake-queue order.
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/SerializationSafetyCheck.h"

void PersistentManager::MoveCompletedToQueue(AwakeFromLoadQueue& queue, bool onlyListed,
                                             const int32_t* instanceIDs, int count)
{
    // Caller holds the integration mutex. Only completed reads move: an entry still being read (or
    // preallocated and not read yet) stays for a later integration.
    InstanceIDArray moved(kMemTempAlloc);
    if (onlyListed)
    {
        for (int i = 0; i < count; ++i)
        {
            ActivationQueue::iterator queued = m_ActivationQueue.find(instanceIDs[i]);
            if (queued != m_ActivationQueue.end() && queued->second.completedThreadAwake)
            {
                queue.Add(*queued->second.object, queued->second.typeTree, queued->second.safeLoaded);
                moved.push_back(instanceIDs[i]);
            }
        }
    }
    else
    {
        for (const auto& entry : m_ActivationQueue)
        {
            if (entry.second.completedThreadAwake)
            {
                queue.Add(*entry.second.object, entry.second.typeTree, entry.second.safeLoaded);
                moved.push_back(entry.first);
            }
        }
    }
    for (int32_t id : moved)
        m_ActivationQueue.erase(id);
    // Registered before the integration mutex is released: an object that has left the queue but is
    // not in the map yet would look unloaded to the loading thread, which would read it again.
    queue.RegisterObjectInstanceIDs();
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    for (const auto& entry : m_ActivationQueue)
    {
        if (entry.second.completedThreadAwake)
            return true;
    }
    return false;
}

bool PersistentManager::HasPreallocatedObjects()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    for (const auto& entry : m_ActivationQueue)
    {
        if (!entry.second.loadStarted)
            return true;
    }
    return false;
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        MoveCompletedToQueue(queue, false, nullptr, 0);
    }
    // Woken without any lock held: AwakeFromLoad may dereference PPtrs, which takes the locks in
    // their order.
    DisableSerializationSafetyCheckScope awakeAllowed;
    queue.PersistentManagerAwakeFromLoad();
}

void PersistentManager::ExtractTimeSliceAwakeFromLoadQueue(InstanceIDArray& instanceIDs)
{
    AwakeFromLoadQueue grouped(kMemTempAlloc);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        for (const auto& entry : m_ActivationQueue)
        {
            if (entry.second.completedThreadAwake)
                grouped.Add(*entry.second.object, entry.second.typeTree, entry.second.safeLoaded);
        }
    }
    for (int group = 0; group < AwakeFromLoadQueue::kMaxQueues; ++group)
    {
        const size_t start = instanceIDs.size();
        for (const AwakeFromLoadQueue::Item& item : grouped.GetQueue(group))
            instanceIDs.push_back(item.instanceID);
        std::sort(instanceIDs.begin() + start, instanceIDs.end());
    }
}

Object* PersistentManager::IntegrateObjectAndUnlockIntegrationMutex(int32_t instanceID)
{
    ActivationQueue::iterator queued = m_ActivationQueue.find(instanceID);
    if (queued == m_ActivationQueue.end() || !queued->second.completedThreadAwake)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = queued->second.object;
    m_ActivationQueue.erase(queued);
    // Registered before the mutex is released, for the same reason as a whole-queue integration.
    Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    DisableSerializationSafetyCheckScope awakeAllowed;
    object->AwakeFromLoad(static_cast<AwakeFromLoadMode>(kAwakeLoadedFromFile | kAwakeLoadedOnThread));
    return object;
}

void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    MoveCompletedToQueue(queue, false, nullptr, 0);
}

void PersistentManager::ExtractAwakeFromLoadQueue(const int32_t* instanceIDs, int count,
                                                  AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    MoveCompletedToQueue(queue, true, instanceIDs, count);
}

Object* PersistentManager::GetFromActivationQueue(int32_t instanceID)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    ActivationQueue::iterator queued = m_ActivationQueue.find(instanceID);
    return queued != m_ActivationQueue.end() && queued->second.completedThreadAwake ? queued->second.object
                                                                                    : nullptr;
}

Object* PersistentManager::GetPartiallyLoadedObject(int32_t instanceID)
{
    // Both looked at under the integration mutex: integration moves an object from the queue into
    // the map while holding it, so an object is always found in one or the other.
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    ActivationQueue::iterator queued = m_ActivationQueue.find(instanceID);
    if (queued != m_ActivationQueue.end())
        return queued->second.object;
    Mutex::AutoLock creationLock(gCreateObjectMutex);
    return Object::IDToPointer(instanceID);
}
