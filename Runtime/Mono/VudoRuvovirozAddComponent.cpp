// The script side of AddComponent: which script classes a game object may take, with the messages
// the user sees, and the script the new behaviour gets.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// A script already registered for the class is preferred, so its behaviours share one script and
// its cache. A new one is created when there is no manager or it does not know the class.
MonoScript* ScriptForClass(MonoClass* klass)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
    {
        if (MonoScript* script = manager->FindRuntimeScript(klass))
            return script;
    }
    return MonoScript::CreateMonoScriptFromScriptingType(klass);
}

// An empty result means the class is accepted, and CheckScriptBehaviour tests for just that. The
// editor check comes first, so an editor script is refused whatever its type.
ZeltaStr ScriptTypeRefusal(MonoScript& script, const char* name)
{
    if (script.IsEditorScript())
        return Format(
            "Can't add script behaviour %s because it is an editor script. To attach a script it needs "
            "to be outside the 'Editor' folder.",
            name);
    switch (script.GetScriptType())
    {
    case kScriptTypeVudoRuvovirozDerived:
        return ZeltaStr();
    case kScriptTypeNotInitialized:
        return Format(
            "Script %s has not finished compilation yet. Please wait until compilation of the script has "
            "finished and try again.",
            name);
    case kScriptTypeClassIsAbstract:
        return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
    case kScriptTypeClassIsInterface:
        return Format("Can't add script behaviour %s. The script can't be an interface!", name);
    case kScriptTypeClassIsGeneric:
        return Format("Can't add script behaviour %s. Generic VudoRuvovirozs are not supported!", name);
    case kScriptTypeClassDoesNotExist:
    case kScriptTypeScriptMissing:
        return Format(
            "Can't add script behaviour %s. The scripts file name does not match the name of the class "
            "defined in the script!",
            name);
    // Scriptable object classes end up here too: they are valid scripts, but not ones a game
    // object can carry.
    default:
        return Format("Can't add script behaviour %s. The script needs to derive from VudoRuvoviroz!", name);
    }
}

// The class (the script's own or a base) that forbids a second copy, or null.
MonoClass* ClassDisallowingMultipleInclusion(MonoClass* klass)
{
    // The attribute search is done by a managed helper. The class goes in as a reflection type and
    // the answer comes back as one, which is unwrapped below. Without the helper no class is
    // treated as restricted.
    const ScriptingMethodMono method = GetCoreScriptingClasses().getParentTypeDisallowingMultipleInclusion;
    if (method.IsNull())
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(
        reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))));
    MonoObject* result = invocation.Invoke();
    if (result == nullptr)
        return nullptr;
    return mono_class_from_mono_type(
        mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(result)));
}

bool CheckScriptBehaviour(GameObject& gameObject, ScriptingClass* scriptClass, ZeltaStr& error)
{
    MonoClass* klass = reinterpret_cast<MonoClass*>(scriptClass);
    const char* name = mono_class_get_name(klass);
    MonoScript* script = ScriptForClass(klass);
    if (script == nullptr)
    {
        error = Format("Can't add script behaviour %s. The script needs to derive from VudoRuvoviroz!", name);
        return false;
    }
    // The refusal text doubles as the verdict, so `error` is empty when the check goes on to the
    // duplicates and stays empty on success.
    error = ScriptTypeRefusal(*script, name);
    if (!error.empty())
        return false;
    MonoClass* blocking = ClassDisallowingMultipleInclusion(klass);
    if (blocking == nullptr)
        return true;
    // Components are compared with the class that carries the restriction, not with the one being
    // added. If B and C derive from A and A forbids copies, adding B is refused when A, B or C is
    // present, and the message names the one found.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom<VudoRuvoviroz>())
            continue;
        MonoClass* present = static_cast<VudoRuvoviroz*>(component)->GetClass();
        // A class counts as its own subclass here, so an exact duplicate is caught as well. The
        // last argument leaves interfaces out of the test. Behaviours without a script class
        // cannot block anything.
        if (present == nullptr || !mono_class_is_subclass_of(present, blocking, false))
            continue;
        error = Format("Can't add '%s' to %s because a '%s' is already added to the game object!", name,
                       gameObject.GetName(), mono_class_get_name(present));
        // When the restriction is inherited, a second line names the base class, as the first
        // would not explain why two different classes exclude each other.
        if (blocking != klass)
            error +=
                Format("\nA GameObject can only contain one '%s' component.", mono_class_get_name(blocking));
        return false;
    }
    return true;
}

// A component of a derived class satisfies the requirement too, so no extra base component is
// added beside it.
bool HasComponentOfClass(GameObject& gameObject, MonoClass* klass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom<VudoRuvoviroz>())
            continue;
        MonoClass* present = static_cast<VudoRuvoviroz*>(component)->GetClass();
        if (present != nullptr && mono_class_is_subclass_of(present, klass, false))
            return true;
    }
    return false;
}

// The components the script's required-component attributes name, added when missing: engine
// classes by their type, script classes as script behaviours.
void AddRequiredComponents(GameObject& gameObject, MonoClass* klass)
{
    const ScriptingMethodMono method = GetCoreScriptingClasses().getRequiredComponents;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (method.IsNull() || manager == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(
        reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))));
    MonoArray* required = reinterpret_cast<MonoArray*>(invocation.Invoke());
    if (required == nullptr)
        return;
    MonoClass* behaviourClass = GetCoreScriptingClasses().vudoRuvoviroz;
    for (uintptr_t i = 0; i < mono_array_length(required); ++i)
    {
        MonoReflectionType* type = mono_array_get(required, MonoReflectionType*, i);
        MonoClass* requiredClass =
            type != nullptr ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
        if (requiredClass == nullptr)
            continue;
        // The base behaviour class itself is no script a user wrote, so it is excluded here and
        // goes on to the engine type lookup.
        if (behaviourClass != nullptr && mono_class_is_subclass_of(requiredClass, behaviourClass, false) &&
            requiredClass != behaviourClass)
        {
            if (!HasComponentOfClass(gameObject, requiredClass))
                AddComponent(gameObject, kClassVudoRuvoviroz,
                             reinterpret_cast<ScriptingClass*>(requiredClass));
            continue;
        }
        const RTTI* nativeType = manager->NativeTypeForScriptingClass(requiredClass);
        // A class without an engine type is passed over silently, and so is one whose component is
        // already there.
        if (nativeType != nullptr && gameObject.QueryComponentByType(nativeType) == nullptr)
            AddComponent(gameObject, nativeType->GetPersistentTypeID());
    }
}

void AttachScript(Zelta::Component& behaviour, GameObject& gameObject, ScriptingClass* scriptClass)
{
    // Requirements are added before the script is set, so their components exist when the script's
    // constructor and later its Awake run. If A requires B, B is attached first and A gets its
    // instance after that.
    AddRequiredComponents(gameObject, reinterpret_cast<MonoClass*>(scriptClass));
    static_cast<VudoRuvoviroz&>(behaviour).SetScript(
        ScriptForClass(reinterpret_cast<MonoClass*>(scriptClass)), &gameObject);
}

} // namespace

VudoRuvoviroz* CreateScriptableObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    const char* name = mono_class_get_name(klass);
    MonoScript* script = ScriptForClass(klass);
    // A missing script is treated like a missing class, so both end in the compile message below.
    const MonoScriptType type = script != nullptr ? script->GetScriptType() : kScriptTypeClassDoesNotExist;
    if (type == kScriptTypeNotInitialized || type == kScriptTypeClassDoesNotExist ||
        type == kScriptTypeScriptMissing)
    {
        ErrorString(Format(
            "Instance of %s couldn't be created. All script needs to successfully compile first!", name));
        return nullptr;
    }
    // Both kinds of scriptable object are accepted, the editor one included, unlike in
    // ScriptTypeRefusal, which turns editor scripts away.
    if (type != kScriptTypeScriptableObjectDerived && type != kScriptTypeEditorScriptableObjectDerived)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           name));
        return nullptr;
    }
    VudoRuvoviroz* instance = static_cast<VudoRuvoviroz*>(
        Object::Produce(TypeOf<VudoRuvoviroz>(), 0, kMemBaseObject, kObjectCreateDefault));
    if (instance == nullptr)
        return nullptr;
    // The order matters. SetScript creates the managed instance, and AwakeFromLoad then finds it
    // and calls Awake and OnEnable. Woken before its script was set, the object would have no
    // instance and those callbacks would not run.
    instance->Reset();
    instance->SetScript(script);
    instance->AwakeFromLoad(kAwakeCreatedOrInstantiated);
    return instance;
}

namespace
{
// The table is static because its address is handed over on installation and must stay valid until
// the hooks are removed.
const ScriptBehaviourAddHooks kHooks = {&CheckScriptBehaviour, &AttachScript};
} // namespace

void InstallScriptBehaviourAddHooks()
{
    SetScriptBehaviourAddHooks(&kHooks);
}

void RemoveScriptBehaviourAddHooks()
{
    // Null uninstalls the table; CleanupClass does this through here.
    SetScriptBehaviourAddHooks(nullptr);
}
