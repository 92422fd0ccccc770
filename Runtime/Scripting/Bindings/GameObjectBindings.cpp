// Internal calls of ZeltaEngine.GameObject and ZeltaEngine.Component, and Object's destruction.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingMessages.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// Gives the bindings below a native reference of the type they need, or raises in the managed
// caller. T can be a base class: Component's getter asks for Zelta::Component, which any derived
// component satisfies.
template <class T>
T& Self(MonoObject* self)
{
    Object* object = ScriptingObjectToObject(self);
    // The null test guards the type test, and the type test guards the unchecked static_cast.
    T* typed = object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
    // The raise must not return, because the next statement dereferences the null pointer.
    if (typed == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *typed;
}

MonoClass* ClassOfType(MonoObject* type)
{
    // A null type is passed back as a null class so that each caller can decide: adding a
    // component raises, while looking one up returns null.
    if (type == nullptr)
        return nullptr;
    // Unwraps the reflection object to its MonoType and then to the class. The reinterpret_cast is
    // unchecked, so the argument has to be a System.Type object.
    return mono_class_from_mono_type(
        mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)));
}

bool IsScriptClass(MonoClass* klass)
{
    // With the script base class not loaded, no class counts as a script class and callers take
    // their native type path.
    MonoClass* behaviour = GetCoreScriptingClasses().vudoRuvoviroz;
    // mono_class_is_subclass_of also accepts the class itself, so the base is excluded explicitly
    // and only real subclasses pass. The false leaves interfaces out of the test.
    return behaviour != nullptr && klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false);
}

void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Internal_CreateGameObject");
    // Only a null name gets the default; an empty managed string is not null and is converted like
    // any other.
    const ZeltaStr text = name != nullptr ? ScriptingStringToZeltaStr(name) : ZeltaStr("New Game Object");
    GameObject* gameObject = CreateGameObject(text.c_str(), {"Transform"});
    // The managed object already exists when this call runs, so the new native object is tied to
    // it instead of getting a fresh wrapper. If creation gave nothing, there is nothing to connect
    // and self is left as it was.
    if (gameObject != nullptr)
        Scripting::ConnectScriptingObject(*gameObject, self);
}

MonoObject* GameObject_Get_Custom_PropTransform(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_transform");
    return Scripting::ObjectToScriptingObject(Self<GameObject>(self).QueryComponentTransform());
}

bool GameObject_Get_Custom_PropActiveSelf(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_activeSelf");
    return Self<GameObject>(self).IsSelfActive();
}

bool GameObject_Get_Custom_PropActiveInHierarchy(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_activeInHierarchy");
    return Self<GameObject>(self).IsActive();
}

void GameObject_CUSTOM_SetActive(MonoObject* self, bool value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("SetActive");
    Self<GameObject>(self).SetSelfActive(value);
}

int GameObject_Get_Custom_PropLayer(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_layer");
    return Self<GameObject>(self).GetLayer();
}

void GameObject_Set_Custom_PropLayer(MonoObject* self, int value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("set_layer");
    Self<GameObject>(self).SetLayer(value);
}

MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoObject* type)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Internal_AddComponentWithType");
    // The object is resolved before the type is looked at, so when both are bad the error is about
    // the object.
    GameObject& gameObject = Self<GameObject>(self);
    MonoClass* klass = ClassOfType(type);
    // Must leave the function, since the code below needs a class to work with.
    if (klass == nullptr)
        Scripting::RaiseNullException("Type is null");
    Zelta::Component* added = nullptr;
    if (IsScriptClass(klass))
    {
        // Script components share one native class ID, so the managed class goes along to say
        // which script to create. Native components need only their own type ID.
        added = AddComponent(gameObject, kClassVudoRuvoviroz, reinterpret_cast<ScriptingClass*>(klass));
    }
    else
    {
        // A managed class with no native counterpart gives null here; nothing is added and the
        // null pointer goes on to the conversion at the end.
        const RTTI* nativeType = GetScriptingManager().NativeTypeForScriptingClass(klass);
        if (nativeType != nullptr)
            added = AddComponent(gameObject, nativeType->GetPersistentTypeID());
    }
    return Scripting::ObjectToScriptingObject(added);
}

MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoObject* type)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetComponent");
    GameObject& gameObject = Self<GameObject>(self);
    MonoClass* klass = ClassOfType(type);
    if (klass == nullptr)
        return nullptr;
    if (IsScriptClass(klass))
    {
        // Scans in component order and stops at the first match, so with several matching scripts
        // the one with the lowest index is returned.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
            // Empty slots and native components are skipped; the type test is what makes the casts
            // below valid.
            if (component == nullptr || !component->IsDerivedFrom<VudoRuvoviroz>())
                continue;
            MonoClass* present = static_cast<VudoRuvoviroz*>(component)->GetClass();
            // Derived scripts match too. If B derives from A and the components are Transform, B,
            // A, a query for A returns the B at index 1. The class can be null, so it is tested
            // before Mono sees it.
            if (present != nullptr && mono_class_is_subclass_of(present, klass, false))
                return static_cast<VudoRuvoviroz*>(component)->GetInstance();
        }
        return nullptr;
    }
    // The script base class itself also arrives here, because the script test accepts only its
    // subclasses.
    const RTTI* nativeType = GetScriptingManager().NativeTypeForScriptingClass(klass);
    return nativeType != nullptr
               ? Scripting::ObjectToScriptingObject(gameObject.QueryComponentByType(nativeType))
               : nullptr;
}

void GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("SendMessage");
    GameObject& gameObject = Self<GameObject>(self);
    // The converted name is a temporary that lives until this statement ends, so its c_str()
    // pointer is valid for the whole send and no longer.
    Scripting::SendScriptingMessage(gameObject, ScriptingStringToZeltaStr(name).c_str(), value);
}

void GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("SendMessageUpwards");
    GameObject& gameObject = Self<GameObject>(self);
    // Takes the same arguments as the plain send; only the function called decides which objects
    // are reached.
    Scripting::SendScriptingMessageUpwards(gameObject, ScriptingStringToZeltaStr(name).c_str(), value);
}

void GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("BroadcastMessage");
    GameObject& gameObject = Self<GameObject>(self);
    Scripting::BroadcastScriptingMessage(gameObject, ScriptingStringToZeltaStr(name).c_str(), value);
}

MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_gameObject");
    return Scripting::ObjectToScriptingObject(Self<Zelta::Component>(self).GetGameObjectPtr());
}

void Object_CUSTOM_Destroy(MonoObject* object, float seconds)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Destroy");
    // Resolved without the raising helper: a null reference or an object whose native side is gone
    // is ignored, so a second destroy of the same object raises nothing here.
    if (Object* target = ScriptingObjectToObject(object))
        DestroyObjectDelayed(target, seconds);
}

void Object_CUSTOM_DestroyImmediate(MonoObject* object)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("DestroyImmediate");
    // Ignores a missing target like the delayed form, but takes no delay and calls the high-level
    // destruction directly.
    if (Object* target = ScriptingObjectToObject(object))
        DestroyObjectHighLevel(target);
}
} // namespace

void ExportGameObjectBindings()
{
    // Entry n here belongs to entry n of the function array: index 12 is Component's
    // get_gameObject in both. The managed class in the name need not be GameObject, so the two
    // Object destruction calls sit in this table too.
    static const char* const kNames[] = {
        "ZeltaEngine.GameObject::Internal_CreateGameObject",
        "ZeltaEngine.GameObject::get_transform",
        "ZeltaEngine.GameObject::get_activeSelf",
        "ZeltaEngine.GameObject::get_activeInHierarchy",
        "ZeltaEngine.GameObject::SetActive",
        "ZeltaEngine.GameObject::get_layer",
        "ZeltaEngine.GameObject::set_layer",
        "ZeltaEngine.GameObject::Internal_AddComponentWithType",
        "ZeltaEngine.GameObject::GetComponent",
        "ZeltaEngine.GameObject::SendMessage",
        "ZeltaEngine.GameObject::SendMessageUpwards",
        "ZeltaEngine.GameObject::BroadcastMessage",
        "ZeltaEngine.Component::get_gameObject",
        "ZeltaEngine.Object::Destroy",
        "ZeltaEngine.Object::DestroyImmediate",
        nullptr,
    };
    // Every function is cast to const void*, so neither a wrong order nor a parameter list that
    // differs from the managed declaration is caught when compiling. Keep the closing nullptr last
    // in both arrays.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&GameObject_CUSTOM_Internal_CreateGameObject),
        reinterpret_cast<const void*>(&GameObject_Get_Custom_PropTransform),
        reinterpret_cast<const void*>(&GameObject_Get_Custom_PropActiveSelf),
        reinterpret_cast<const void*>(&GameObject_Get_Custom_PropActiveInHierarchy),
        reinterpret_cast<const void*>(&GameObject_CUSTOM_SetActive),
        reinterpret_cast<const void*>(&GameObject_Get_Custom_PropLayer),
        reinterpret_cast<const void*>(&GameObject_Set_Custom_PropLayer),
        reinterpret_cast<const void*>(&GameObject_CUSTOM_Internal_AddComponentWithType),
        reinterpret_cast<const void*>(&GameObject_CUSTOM_GetComponent),
        reinterpret_cast<const void*>(&GameObject_CUSTOM_SendMessage),
        reinterpret_cast<const void*>(&GameObject_CUSTOM_SendMessageUpwards),
        reinterpret_cast<const void*>(&GameObject_CUSTOM_BroadcastMessage),
        reinterpret_cast<const void*>(&Component_Get_Custom_PropGameObject),
        reinterpret_cast<const void*>(&Object_CUSTOM_Destroy),
        reinterpret_cast<const void*>(&Object_CUSTOM_DestroyImmediate),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
