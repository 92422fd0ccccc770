// Internal calls of ZeltaEngine.Transform.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// Turns the managed self into its native Transform, or raises a managed exception if there is no
// native object or it is of another class. The calls below that act on a transform go through it,
// so they need no null test of their own.
Transform& Self(MonoObject* self)
{
    Object* object = ScriptingObjectToObject(self);
    // The null test must precede IsDerivedFrom, and the type test must precede the static_cast,
    // which checks nothing itself.
    Transform* transform =
        object != nullptr && object->IsDerivedFrom<Transform>() ? static_cast<Transform*>(object) : nullptr;
    // Control must not come back from this raise, because the next statement dereferences the
    // pointer.
    if (transform == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *transform;
}

// Generates the getter and setter of one struct property. The struct crosses by pointer in both
// directions: the getter fills the caller's value, the setter reads it. For position this gives
// Transform_CUSTOM_INTERNAL_get_position, calling GetPosition, and its set_ twin, calling
// SetPosition. The thread check runs before self is resolved.
#define ZELTA_TRANSFORM_STRUCT_PROPERTY(Name, Type, Getter, Setter)                                          \
    void Transform_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Type* value)                                 \
    {                                                                                                        \
        SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("INTERNAL_get_" #Name);                                  \
        *value = Self(self).Getter();                                                                        \
    }                                                                                                        \
    void Transform_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Type* value)                           \
    {                                                                                                        \
        SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("INTERNAL_set_" #Name);                                  \
        Self(self).Setter(*value);                                                                           \
    }

// The first argument keeps the managed spelling, since it is pasted into both the function names
// and the check labels; kFunctions below refers to the pasted names.
ZELTA_TRANSFORM_STRUCT_PROPERTY(position, Vector3f, GetPosition, SetPosition)
ZELTA_TRANSFORM_STRUCT_PROPERTY(localPosition, Vector3f, GetLocalPosition, SetLocalPosition)
ZELTA_TRANSFORM_STRUCT_PROPERTY(rotation, Quaternionf, GetRotation, SetRotation)
ZELTA_TRANSFORM_STRUCT_PROPERTY(localRotation, Quaternionf, GetLocalRotation, SetLocalRotation)
ZELTA_TRANSFORM_STRUCT_PROPERTY(localScale, Vector3f, GetLocalScale, SetLocalScale)
#undef ZELTA_TRANSFORM_STRUCT_PROPERTY

MonoObject* Transform_CUSTOM_GetParent(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetParent");
    return Scripting::ObjectToScriptingObject(Self(self).GetParent());
}

// The two objects are treated differently: a bad self raises an exception, while a parent that is
// null, has no native object or is not a Transform becomes a null newParent and raises nothing
// here.
void Transform_CUSTOM_SetParent(MonoObject* self, MonoObject* parent, bool worldPositionStays)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("SetParent");
    // Resolving self first means that an invalid one raises before the parent is looked at or
    // anything changes.
    Transform& transform = Self(self);
    Object* parentObject = ScriptingObjectToObject(parent);
    Transform* newParent = parentObject != nullptr && parentObject->IsDerivedFrom<Transform>()
                               ? static_cast<Transform*>(parentObject)
                               : nullptr;
    // The managed bool selects the native mode: true gives kWorldPositionStays, false gives
    // kLocalPositionStays.
    transform.SetParent(newParent, worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

int Transform_Get_Custom_PropChildCount(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_childCount");
    return Self(self).GetChildrenCount();
}

MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetChild");
    Transform& transform = Self(self);
    // GetChild hands back a reference and so cannot express "no such child"; the index is tested
    // beforehand. With 3 children, 0 to 2 pass, while -1 and 3 raise. As in Self, the raise must
    // not return.
    if (index < 0 || index >= transform.GetChildrenCount())
        Scripting::RaiseManagedException("ZeltaEngine", "ZeltaException", "Transform child out of bounds");
    return Scripting::ObjectToScriptingObject(&transform.GetChild(index));
}
} // namespace

void ExportTransformBindings()
{
    // The struct properties carry an INTERNAL_ prefix in their names, while childCount and the
    // methods do not.
    static const char* const kNames[] = {
        "ZeltaEngine.Transform::INTERNAL_get_position",
        "ZeltaEngine.Transform::INTERNAL_set_position",
        "ZeltaEngine.Transform::INTERNAL_get_localPosition",
        "ZeltaEngine.Transform::INTERNAL_set_localPosition",
        "ZeltaEngine.Transform::INTERNAL_get_rotation",
        "ZeltaEngine.Transform::INTERNAL_set_rotation",
        "ZeltaEngine.Transform::INTERNAL_get_localRotation",
        "ZeltaEngine.Transform::INTERNAL_set_localRotation",
        "ZeltaEngine.Transform::INTERNAL_get_localScale",
        "ZeltaEngine.Transform::INTERNAL_set_localScale",
        "ZeltaEngine.Transform::GetParent",
        "ZeltaEngine.Transform::SetParent",
        "ZeltaEngine.Transform::get_childCount",
        "ZeltaEngine.Transform::GetChild",
        nullptr,
    };
    // The first ten functions exist only through the macro above, so searching for their full
    // names finds no written definition. Their order is get, then set, for each property, as in
    // kNames.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_get_position),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_set_position),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_get_localPosition),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_set_localPosition),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_get_rotation),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_set_rotation),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_get_localRotation),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_set_localRotation),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_get_localScale),
        reinterpret_cast<const void*>(&Transform_CUSTOM_INTERNAL_set_localScale),
        reinterpret_cast<const void*>(&Transform_CUSTOM_GetParent),
        reinterpret_cast<const void*>(&Transform_CUSTOM_SetParent),
        reinterpret_cast<const void*>(&Transform_Get_Custom_PropChildCount),
        reinterpret_cast<const void*>(&Transform_CUSTOM_GetChild),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
