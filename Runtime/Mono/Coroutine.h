#pragma once
// A running script coroutine: the managed enumerator, pinned, stepped by the engine. It lives while
// native references hold it (the step in progress, a queued continuation, a waiting coroutine) and
// while a managed ZeltaEngine.Coroutine wraps it; the last of them frees it, on the main thread.
#include <cstdint>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Mono/IntrusiveList.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class VudoRuvoviroz;

struct Coroutine
{
    Coroutine();
    ~Coroutine();

    ListNode<Coroutine> m_CoroutineListNode;
    MonoObject* m_Enumerator = nullptr;
    uint32_t m_EnumeratorHandle = 0;
    ScriptingMethodMono m_CreatingMethod;
    MonoMethod* m_MoveNext = nullptr;
    MonoMethod* m_Current = nullptr;
    VudoRuvoviroz* m_Behaviour = nullptr;
    int m_RefCount = 1;
    bool m_IsReferencedByMono = false;
    bool m_DoneRunning = false;
    bool m_IsNested = false;
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;

    // One step: MoveNext, then what the yielded value asks for. False when the coroutine is gone
    // or MoveNext threw.
    bool Run();
    // The managed wrapper the script receives (marks the coroutine referenced by it).
    MonoObject* CreateManagedWrapper();

    static void AddReference(Coroutine* coroutine) { ++coroutine->m_RefCount; }
    // True when that was the last native reference.
    static bool Release(Coroutine* coroutine);
    // The continuation queued in the delayed-call manager and its cleanup (one reference each).
    static CallObjectState ContinueCoroutine(Object* behaviour, void* userData);
    static void CleanupCoroutine(void* userData);
    // Queues a continuation of `coroutine` on its behaviour, taking a reference for it.
    static void QueueContinuation(Coroutine* coroutine, float delay, int mode);
    // Deletes the coroutines whose managed wrappers were finalized since the last call (main thread).
    static void ProcessFinalizedWrappers();
    // Frees the finished coroutines whose wrappers the stopped runtime will never finalize.
    static void ReleaseAfterRuntimeShutdown();

    // Cancels its continuations, ends its waits and leaves the behaviour's list.
    void Stop();

private:
    // Marks it done and drops the list's reference.
    void Finish();
    void ProcessCoroutineCurrent();
    void CleanupLastReference();
};

// The delayed-call match function for "continuations of this coroutine".
bool CoroutineMatches(void* recordUserData, void* coroutine);

// The managed entry points of ZeltaEngine.Coroutine and the coroutine calls of VudoRuvoviroz.
void ExportCoroutineBindings();
