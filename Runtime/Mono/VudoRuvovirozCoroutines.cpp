// Starting and stopping the coroutines of a script behaviour.
#include <cstring>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/ScriptingMethodLookup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Falls back to an empty string so that the %s in the log messages always has text to print, even
// for a behaviour without a game object.
const char* GameObjectNameOf(const VudoRuvoviroz& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// Compares the bare method name, case included, without class or parameters, so overloads match
// alike. The null test must come first: a coroutine started directly from an enumerator has no
// creating method to ask for a name.
bool CreatedBy(const Coroutine& coroutine, const char* name)
{
    return !coroutine.m_CreatingMethod.IsNull() &&
           std::strcmp(mono_method_get_name(coroutine.m_CreatingMethod.method), name) == 0;
}

// Every match is stopped. Cancelling the continuations of all matches but unlinking only the first
// would leave the others in the list for good: they could never resume, yet they would hold their
// enumerators until the behaviour goes.
template <class Predicate>
void StopMatching(List<Coroutine>& active, Predicate predicate)
{
    // Matches are gathered first because Stop takes a coroutine out of the active list, which
    // would pull the current node from under the walk.
    std::vector<Coroutine*, stl_allocator<Coroutine*, kMemCoroutineId>> matches;
    for (ListNode<Coroutine>* node = active.Begin(); node != active.End(); node = node->GetNext())
    {
        if (predicate(*node->GetData()))
            matches.push_back(node->GetData());
    }
    // Stopping one match may release another that comes later in the vector. The extra references
    // keep every pointer valid until the last loop.
    for (Coroutine* coroutine : matches)
        Coroutine::AddReference(coroutine);
    for (Coroutine* coroutine : matches)
    {
        // A match that lost its behaviour through an earlier Stop is already finished with and is
        // skipped.
        if (coroutine->m_Behaviour != nullptr)
            coroutine->Stop();
    }
    for (Coroutine* coroutine : matches)
        Coroutine::Release(coroutine);
}
} // namespace

// Wraps an enumerator in a Coroutine, links it to this behaviour and runs it at once up to its
// first pause or its end. A null result has two meanings, which only failed tells apart: true for
// an error, false for a coroutine that simply finished in this first run.
Coroutine* VudoRuvoviroz::TryCreateAndRunCoroutine(MonoObject* enumerator, ScriptingMethodMono creatingMethod,
                                                   bool* failed)
{
    if (failed != nullptr)
        *failed = false;
    MonoClass* klass = enumerator != nullptr ? mono_object_get_class(enumerator) : nullptr;
    MonoClass* enumeratorInterface =
        mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    MonoMethod* moveNext = nullptr;
    MonoMethod* current = nullptr;
    if (klass != nullptr && enumeratorInterface != nullptr)
    {
        // The methods are looked up on the IEnumerator interface and then resolved for the actual
        // object. A lookup by name on its own class would miss explicit implementations, such as
        // the get_Current of C# iterators.
        MonoMethod* interfaceMoveNext = mono_class_get_method_from_name(enumeratorInterface, "MoveNext", 0);
        MonoMethod* interfaceCurrent = mono_class_get_method_from_name(enumeratorInterface, "get_Current", 0);
        if (interfaceMoveNext != nullptr && interfaceCurrent != nullptr)
        {
            moveNext = mono_object_get_virtual_method(enumerator, interfaceMoveNext);
            current = mono_object_get_virtual_method(enumerator, interfaceCurrent);
        }
    }
    // A null enumerator also ends here, since both methods are then still null. Nothing has been
    // allocated yet, so there is nothing to undo.
    if (moveNext == nullptr || current == nullptr)
    {
        if (creatingMethod.IsNull())
            ErrorStringObjectID("Coroutine couldn't be started!", GetInstanceID());
        else
            ErrorStringObjectID(
                Format("Coroutine '%s' couldn't be started!", mono_method_get_name(creatingMethod.method)),
                GetInstanceID());
        if (failed != nullptr)
            *failed = true;
        return nullptr;
    }

    Coroutine* coroutine = ZELTA_NEW(Coroutine, kMemCoroutine);
    coroutine->m_Enumerator = enumerator;
    // The handle is pinned (true), so the collector neither frees nor moves the enumerator. That
    // keeps the raw m_Enumerator pointer usable, also for the address comparison in
    // StopCoroutineFromEnumeratorManaged.
    coroutine->m_EnumeratorHandle = mono_gchandle_new(enumerator, true);
    coroutine->m_CreatingMethod = creatingMethod;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;
    // The list's reference is the one it was made with; this call holds one more while it looks.
    m_ActiveCoroutines.PushBack(coroutine->m_CoroutineListNode);
    Coroutine::AddReference(coroutine);
    // Owner and list node are set before this call because the script code it runs can already ask
    // the behaviour to stop its coroutines.
    const bool succeeded = coroutine->Run();
    if (failed != nullptr)
        *failed = !succeeded;
    // Read before the release, which may free the coroutine if it has finished and left the list.
    const bool running = !coroutine->m_DoneRunning;
    Coroutine::Release(coroutine);
    // The caller gets a borrowed pointer: only the list's reference keeps a running coroutine
    // alive.
    return running ? coroutine : nullptr;
}

Coroutine* VudoRuvoviroz::StartCoroutine(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        ErrorStringObjectID(
            Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                   GameObjectNameOf(*this)),
            GetInstanceID());
        return nullptr;
    }
    const ScriptingMethodMono method = FindMethod(name);
    if (method.IsNull())
    {
        ErrorStringObjectID(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* VudoRuvoviroz::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutine(name, argument);
    return coroutine != nullptr ? coroutine->CreateManagedWrapper() : nullptr;
}

// The creating method is passed as null, so StopCoroutine by name cannot find this coroutine; it
// has to be stopped by enumerator, by wrapper or with all the others.
MonoObject* VudoRuvoviroz::StartCoroutineManaged2(MonoObject* enumerator)
{
    if (!IsActive())
    {
        ErrorStringObjectID(
            Format("Coroutine couldn't be started because the the game object '%s' is inactive!",
                   GameObjectNameOf(*this)),
            GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = TryCreateAndRunCoroutine(enumerator, ScriptingMethodMono::Null);
    return coroutine != nullptr ? coroutine->CreateManagedWrapper() : nullptr;
}

void VudoRuvoviroz::StopCoroutine(const char* name)
{
    StopMatching(m_ActiveCoroutines,
                 [name](const Coroutine& coroutine) { return CreatedBy(coroutine, name); });
}

void VudoRuvoviroz::StopCoroutineFromEnumeratorManaged(MonoObject* enumerator)
{
    StopMatching(m_ActiveCoroutines,
                 [enumerator](const Coroutine& coroutine) { return coroutine.m_Enumerator == enumerator; });
}

// A coroutine that belongs to another behaviour, or to none any more, is left alone.
void VudoRuvoviroz::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine != nullptr && coroutine->m_Behaviour == this)
        coroutine->Stop();
}

void VudoRuvoviroz::StopAllCoroutines()
{
    // Continuations exist only for coroutines in the list; without any there is nothing to cancel
    // (and no reason to make the delayed-call manager).
    if (m_ActiveCoroutines.IsEmpty())
        return;
    GetDelayedCallManager().CancelCallDelayed(this, &Coroutine::ContinueCoroutine);
    // The front is fetched afresh each time because Stop unlinks the node. The loop ends only
    // because of that unlinking.
    while (ListNode<Coroutine>* node = m_ActiveCoroutines.Front())
        node->GetData()->Stop();
}
