/*
 * Delivers a call by method name to the script behaviours of a game object, its ancestors or its
 * descendants. The upward and broadcast forms both go through SendScriptingMessage for each object
 * they reach. Any call may run script code that destroys objects, so objects are held as PPtr
 * across calls and resolved again afterwards.
 */
#include "Runtime/Mono/ScriptingMessages.h"

#include <vector>

#include "Runtime/Allocator/STLAllocator.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/ScriptingMethodLookup.h"

namespace Scripting
{
void SendScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return;
    // Receivers may not have woken yet while a loaded scene's game objects wake; sent anyway.
    if ((GetExecutionRestrictions() & kLoadingWakeInProgress) != 0)
        WarningStringObjectID("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.",
                              gameObject.GetInstanceID());
    const PPtr<GameObject> self(&gameObject);
    // The count is read again on each pass, because a receiver may add or remove components while
    // the loop runs.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom<VudoRuvoviroz>())
            continue;
        VudoRuvoviroz& behaviour = *static_cast<VudoRuvoviroz*>(component);
        if (behaviour.GetInstance() == nullptr)
            continue;
        const ScriptingMethodMono method = FindMethodCached(behaviour.GetClass(), name);
        if (method.IsNull())
            continue;
        behaviour.InvokeMethodOrCoroutineChecked(method, argument);
        // The call may have destroyed the game object.
        if (static_cast<GameObject*>(self) == nullptr)
            return;
    }
}

void SendScriptingMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument)
{
    PPtr<GameObject> current(&gameObject);
    while (GameObject* object = current)
    {
        SendScriptingMessage(*object, name, argument);
        // The parent is read only after the call, so a receiver that moves the object changes the
        // path. An inactive object receives nothing, but the walk still goes on to its parent.
        object = current;
        if (object == nullptr)
            return;
        current = object->GetParent();
    }
}

void BroadcastScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    // Copied before the first call, so children added by a receiver are left out and destroyed
    // ones resolve to null. Grandchildren are copied only when their own parent's turn comes.
    std::vector<PPtr<GameObject>, stl_allocator<PPtr<GameObject>, kMemScriptManagerId>> children;
    for (int i = 0; i < gameObject.GetChildCount(); ++i)
        children.push_back(gameObject.GetChild(i));
    SendScriptingMessage(gameObject, name, argument);
    for (const PPtr<GameObject>& child : children)
    {
        if (GameObject* object = child)
            BroadcastScriptingMessage(*object, name, argument);
    }
}
} // namespace Scripting
