/*
 * Steps script enumerators and decides from the yielded value when the next step comes. Run calls
 * MoveNext, and ProcessCoroutineCurrent then either queues a continuation, which comes back
 * through ContinueCoroutine, or links the coroutine to another one whose end resumes it. A queued
 * continuation, a wait, a step in progress and list membership count as one native reference each,
 * and releasing the last one starts the clean-up. A managed wrapper delays deletion beyond that,
 * with finalized pointers handed over through a locked queue.
 */
#include "Runtime/Mono/Coroutine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
// Wrappers finalized on the collector's thread, freed later on the main thread: a coroutine may
// still be in a behaviour's list or queued, which only the main thread may touch.
using CoroutineVector = std::vector<Coroutine*, stl_allocator<Coroutine*, kMemCoroutineId>>;
struct FinalizedWrappers
{
    Mutex mutex;
    CoroutineVector coroutines;
    // Finished natively, freed when their wrapper is finalized; what is left when the runtime stops
    // (its finalizers no longer run) is freed then.
    CoroutineVector awaitingWrapper;
};

FinalizedWrappers& GetFinalizedWrappers()
{
    static NeverDestroyed<FinalizedWrappers> s_Wrappers;
    return s_Wrappers.Get();
}

// Yields a zero value when the class has no such field. mono_field_get_value copies the field's
// full size into the result, so T must match the managed field's type.
template <class T>
T ReadField(MonoObject* object, const char* name)
{
    T value{};
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (field != nullptr)
        mono_field_get_value(object, field, &value);
    return value;
}

void Coroutine_CUSTOM_ReleaseCoroutine(void* pointer)
{
    if (pointer == nullptr)
        return;
    FinalizedWrappers& wrappers = GetFinalizedWrappers();
    Mutex::AutoLock lock(wrappers.mutex);
    wrappers.coroutines.push_back(static_cast<Coroutine*>(pointer));
}
} // namespace

Coroutine::Coroutine() : m_CoroutineListNode(this) {}

Coroutine::~Coroutine()
{
    if (m_CoroutineListNode.IsInList())
        ErrorString("coroutine->IsInList()");
    m_CoroutineListNode.RemoveFromList();
}

bool CoroutineMatches(void* recordUserData, void* coroutine)
{
    return recordUserData == coroutine;
}

void Coroutine::QueueContinuation(Coroutine* coroutine, float delay, int mode)
{
    // Taken before the call is registered, so the queued pointer stays valid; CleanupCoroutine
    // gives it back.
    AddReference(coroutine);
    GetDelayedCallManager().CallDelayed(&ContinueCoroutine, coroutine->m_Behaviour, delay, coroutine, 0.0f,
                                        &CleanupCoroutine, mode);
}

CallObjectState Coroutine::ContinueCoroutine(Object* behaviour, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (static_cast<Object*>(coroutine->m_Behaviour) != behaviour)
    {
        ErrorString("Coroutine continue failure");
        return kCallObjectStateCleanupUserData;
    }
    coroutine->Run();
    return kCallObjectStateCleanupUserData;
}

void Coroutine::CleanupCoroutine(void* userData)
{
    Release(static_cast<Coroutine*>(userData));
}

// After a true result the object may already be deleted, so callers must not touch it again. The
// count is a plain int, so calls need to stay on one thread.
bool Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->m_RefCount > 0)
        return false;
    coroutine->CleanupLastReference();
    return true;
}

void Coroutine::CleanupLastReference()
{
    // A script may still hold the wrapper; a later yield on it sees this flag and goes on at once
    // instead of waiting.
    m_DoneRunning = true;
    // Reached when this coroutine ended without resuming its waiter, as after an exception or
    // Stop. The waiter is not run; only its wait's reference is dropped. Both links are cleared
    // first because that release can clean up the waiter too, which would follow m_WaitingFor back
    // here.
    if (Coroutine* waiter = m_ContinueWhenFinished)
    {
        m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (m_WaitingFor != nullptr)
    {
        m_WaitingFor->m_ContinueWhenFinished = nullptr;
        m_WaitingFor = nullptr;
    }
    m_CoroutineListNode.RemoveFromList();
    // The handle keeps the enumerator alive, so the raw pointer must go with it. Zero means there
    // is no handle to free.
    if (m_EnumeratorHandle != 0)
    {
        mono_gchandle_free(m_EnumeratorHandle);
        m_EnumeratorHandle = 0;
        m_Enumerator = nullptr;
    }
    if (!m_IsReferencedByMono)
    {
        delete_internal(this, kMemCoroutine);
        return;
    }
    // The managed side still stores this address, so the object stays allocated until the
    // finalizer reports it.
    FinalizedWrappers& wrappers = GetFinalizedWrappers();
    Mutex::AutoLock lock(wrappers.mutex);
    wrappers.awaitingWrapper.push_back(this);
}

void Coroutine::ProcessFinalizedWrappers()
{
    CoroutineVector finalized;
    FinalizedWrappers& wrappers = GetFinalizedWrappers();
    {
        Mutex::AutoLock lock(wrappers.mutex);
        finalized.swap(wrappers.coroutines);
    }
    for (Coroutine* coroutine : finalized)
    {
        coroutine->m_IsReferencedByMono = false;
        // Still referenced natively: the last release frees it.
        if (coroutine->m_RefCount <= 0)
        {
            {
                // The last release parked it here while the wrapper flag was still set. Left in
                // place, it would be freed a second time at shutdown.
                Mutex::AutoLock lock(wrappers.mutex);
                CoroutineVector& awaiting = wrappers.awaitingWrapper;
                awaiting.erase(std::remove(awaiting.begin(), awaiting.end(), coroutine), awaiting.end());
            }
            delete_internal(coroutine, kMemCoroutine);
        }
    }
}

void Coroutine::ReleaseAfterRuntimeShutdown()
{
    CoroutineVector finalized, awaiting;
    {
        FinalizedWrappers& wrappers = GetFinalizedWrappers();
        Mutex::AutoLock lock(wrappers.mutex);
        finalized.swap(wrappers.coroutines);
        awaiting.swap(wrappers.awaitingWrapper);
    }
    // A coroutine may be on both lists; each is freed once. Those still referenced natively belong
    // to whoever holds them.
    for (Coroutine* coroutine : finalized)
        if (coroutine->m_RefCount <= 0 &&
            std::find(awaiting.begin(), awaiting.end(), coroutine) == awaiting.end())
            awaiting.push_back(coroutine);
    for (Coroutine* coroutine : awaiting)
        if (coroutine->m_RefCount <= 0)
            delete_internal(coroutine, kMemCoroutine);
}

MonoObject* Coroutine::CreateManagedWrapper()
{
    MonoClass* klass = GetCoreScriptingClasses().coroutine;
    if (klass == nullptr)
        return nullptr;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    MonoClassField* field = mono_class_get_field_from_name(klass, "m_Ptr");
    if (wrapper == nullptr || field == nullptr)
        return nullptr;
    void* pointer = this;
    mono_field_set_value(wrapper, field, &pointer);
    // Set only once the wrapper holds the pointer: a flagged coroutine waits for a finalizer
    // before deletion, and on the failed paths above none would come.
    m_IsReferencedByMono = true;
    return wrapper;
}

bool Coroutine::Run()
{
    // The step's own reference: the script may stop this coroutine from inside MoveNext.
    AddReference(this);
    MonoBoolean keepGoing = 0;
    MonoObject* exception = nullptr;
    {
        ScriptingInvocation moveNext(GetCoreScriptingClasses().invokeMoveNext);
        moveNext.AddObject(m_Enumerator);
        // The managed helper reports MoveNext's result through this pointer.
        moveNext.AddIntPtr(&keepGoing);
        moveNext.logException = false;
        moveNext.Invoke(&exception);
    }
    // Read after the step, because Stop clears m_Behaviour when the script ends its own coroutine;
    // the ID is then 0.
    const int32_t behaviourID = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
    if (exception != nullptr)
        Scripting::LogException(exception, behaviourID, nullptr);
    if (m_Behaviour == nullptr || exception != nullptr)
    {
        // Stopped while stepping, or failed: it ends here.
        Finish();
        Release(this);
        return false;
    }
    if (!keepGoing)
    {
        // This may drop the list's reference, but the step's own keeps the object valid for
        // reading the waiter. The wait links are cut before the waiter runs, since its step may
        // start a new wait.
        Finish();
        if (Coroutine* waiter = m_ContinueWhenFinished)
        {
            m_ContinueWhenFinished = nullptr;
            waiter->m_WaitingFor = nullptr;
            waiter->Run();
            Release(waiter);
        }
        Release(this);
        return true;
    }
    if (m_Behaviour != nullptr)
        ProcessCoroutineCurrent();
    Release(this);
    return true;
}

// The caller must hold a reference of its own, or the release here could be the last. List
// membership stands for one reference, so a second call, or one after Stop, releases nothing.
void Coroutine::Finish()
{
    m_DoneRunning = true;
    if (m_CoroutineListNode.IsInList())
    {
        m_CoroutineListNode.RemoveFromList();
        Release(this);
    }
}

void Coroutine::Stop()
{
    // For a coroutine waiting on another, the list and the wait make 2 references and this one 3;
    // dropping the wait leaves 2, the list 1, and the final release 0, which cleans up. When
    // called from within MoveNext, the step's reference remains, and Run ends the coroutine on
    // finding no behaviour.
    AddReference(this);
    // Has to precede clearing m_Behaviour, the object under which the continuations are
    // registered.
    if (m_Behaviour != nullptr)
        GetDelayedCallManager().CancelCallDelayed(m_Behaviour, &ContinueCoroutine, &CoroutineMatches, this);
    if (Coroutine* waitedFor = m_WaitingFor)
    {
        // Both links go before the nested Stop: otherwise its clean-up would find this coroutine
        // as its waiter and release the wait's reference a second time.
        m_WaitingFor = nullptr;
        waitedFor->m_ContinueWhenFinished = nullptr;
        // A nested enumerator is part of this coroutine and ends with it.
        if (waitedFor->m_IsNested)
            waitedFor->Stop();
        Release(this);
    }
    if (m_CoroutineListNode.IsInList())
    {
        m_CoroutineListNode.RemoveFromList();
        Release(this);
    }
    m_Behaviour = nullptr;
    Release(this);
}

void Coroutine::ProcessCoroutineCurrent()
{
    MonoObject* exception = nullptr;
    MonoObject* current = mono_runtime_invoke(m_Current, m_Enumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, m_Behaviour->GetInstanceID(), nullptr);
        return;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (current == nullptr)
    {
        // With a delay of zero, it is the not-this-frame flag that keeps the next step out of the
        // current frame.
        QueueContinuation(this, 0.0f, kDelayedCallFrame | kDelayedCallNotThisFrame);
        return;
    }
    MonoClass* klass = mono_object_get_class(current);
    // Classes are compared for identity, so a type derived from one of these is not recognised and
    // falls through to the later cases.
    if (klass == core.waitForSeconds)
    {
        float seconds = ReadField<float>(current, "m_Seconds");
        if (std::isnan(seconds))
            ErrorString(
                "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
        QueueContinuation(this, seconds, kDelayedCallFrame | kDelayedCallNotThisFrame);
        return;
    }
    if (klass == core.waitForFixedUpdate)
    {
        QueueContinuation(this, 0.0f, kDelayedCallFixedStep);
        return;
    }
    if (klass == core.waitForEndOfFrame)
    {
        QueueContinuation(this, -1.0f, kDelayedCallEndOfFrame);
        return;
    }
    if (klass == core.coroutine)
    {
        Coroutine* other = static_cast<Coroutine*>(ReadField<void*>(current, "m_Ptr"));
        // Nothing is left to wait for, so the next step follows at once within this call, without
        // a frame between.
        if (other == nullptr || other->m_DoneRunning)
        {
            Run();
            return;
        }
        if (other->m_ContinueWhenFinished != nullptr)
        {
            ErrorString(
                "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                "can wait for another coroutine!");
            return;
        }
        // Held for the wait and given back by whichever ends it: the other's normal finish, its
        // clean-up, or Stop on this coroutine.
        AddReference(this);
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return;
    }
    MonoClass* enumeratorClass = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    if (enumeratorClass != nullptr && mono_class_is_assignable_from(enumeratorClass, klass))
    {
        AddReference(this);
        bool failed = false;
        Coroutine* nested =
            m_Behaviour->TryCreateAndRunCoroutine(current, ScriptingMethodMono::Null, &failed);
        if (failed)
        {
            Release(this);
            return;
        }
        if (nested != nullptr)
        {
            // The reference taken above now belongs to the wait.
            nested->m_IsNested = m_IsNested = true;
            nested->m_ContinueWhenFinished = this;
            m_WaitingFor = nested;
            return;
        }
        // No coroutine came back to wait for, so the wait's reference is returned and a queued
        // continuation takes its place.
        Release(this);
        QueueContinuation(this, 0.0f, kDelayedCallFrame | kDelayedCallNotThisFrame);
        return;
    }
    // Other values, such as a boxed number, are treated like a yielded null.
    QueueContinuation(this, 0.0f, kDelayedCallFrame | kDelayedCallNotThisFrame);
}

void ExportCoroutineBindings()
{
    // Entry i names function i in kFunctions, and a null ends both tables, so additions go to the
    // same position in each.
    static const char* const kNames[] = {
        "ZeltaEngine.Coroutine::ReleaseCoroutine",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Coroutine_CUSTOM_ReleaseCoroutine),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
