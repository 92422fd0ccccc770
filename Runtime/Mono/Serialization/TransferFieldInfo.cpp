/*
 * Decides which managed fields are serialized and which native form each one takes, by querying
 * Mono's metadata. FillSerializationCoreClasses comes first: it looks up the classes the rules
 * depend on, and the later checks compare class pointers against that struct. A class the lookup
 * did not find stays null and matches nothing. ShouldTransferField accepts or refuses a field,
 * ClassifyDirectField gives the kind of a value with its own transfer, and the remaining queries
 * recognise arrays, lists, engine objects and classes serialized inline.
 */
#include "Runtime/Mono/Serialization/TransferFieldInfo.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kGenericCollections = "System.Collections.Generic";

// Native name of each engine struct, in kind order from kFieldVector2.
constexpr const char* kEngineStructNames[] = {"Vector2", "Vector3", "Vector4", "Quaternion", "Matrix4x4",
                                              "Rect",    "Bounds",  "Color",   "Color32",    "LayerMask"};
// Both name tables are read by index in step with the enum. These asserts catch a missing or extra
// name, but not two names in the wrong order, which would give a class the wrong kind.
static_assert(sizeof(kEngineStructNames) / sizeof(kEngineStructNames[0]) ==
              sizeof(SerializationCoreClasses::engineStructs) / sizeof(MonoClass*));

// Managed name of each wrapped engine value, in kind order from kFieldAnimationCurve.
constexpr const char* kWrappedValueNames[] = {"AnimationCurve", "Gradient", "RectOffset"};
static_assert(sizeof(kWrappedValueNames) / sizeof(kWrappedValueNames[0]) ==
              sizeof(SerializationCoreClasses::wrappedValues) / sizeof(MonoClass*));

// Comparing the image as well as the namespace and name keeps a type of the same name in another
// assembly from matching. The name carries Mono's arity suffix, so List<T> is "List`1".
bool IsCorlibGeneric(MonoClass* klass, const char* name)
{
    return klass != nullptr && mono_class_get_image(klass) == mono_get_corlib() &&
           std::strcmp(mono_class_get_namespace(klass), kGenericCollections) == 0 &&
           std::strcmp(mono_class_get_name(klass), name) == 0;
}

// The last argument of 0 leaves interfaces out of the test. Null on either side gives false, so
// callers can pass an element class that does not exist.
bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && mono_class_is_subclass_of(klass, base, 0);
}

bool HasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attribute)
{
    return attributes != nullptr && attribute != nullptr && mono_custom_attrs_has_attr(attributes, attribute);
}

// The attribute list returned by Mono belongs to the caller, so it is freed once the answer has
// been read. It can be null when the field has no attributes.
bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    const bool found = HasAttribute(attributes, attribute);
    if (attributes != nullptr)
        mono_custom_attrs_free(attributes);
    return found;
}

bool ClassHasAttribute(MonoClass* klass, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    const bool found = HasAttribute(attributes, attribute);
    if (attributes != nullptr)
        mono_custom_attrs_free(attributes);
    return found;
}

ZeltaStr DescribeField(const TransferField_Info& info)
{
    const char* owner = info.declaringClass != nullptr ? mono_class_get_name(info.declaringClass) : "";
    const char* type = info.klass != nullptr ? mono_class_get_name(info.klass) : "";
    return Format("%s.%s (type %s)", owner, info.name != nullptr ? info.name : "", type);
}

// Logs at most one warning per state. A quiet build sets the flag too, but returns before any text
// is built.
void WarnDepthLimit(ShouldTransferFieldState& state, const TransferField_Info& info)
{
    if (state.depthWarningIssued)
        return;
    state.depthWarningIssued = true;
    if (state.quiet)
        return;
    ZeltaStr chain;
    // The refused field is numbered 8, one past the limit of 7, and each enclosing field one less,
    // so the hierarchy reads from the innermost field out to the root.
    int level = kMaxSerializationDepth + 1;
    for (const TransferField_Info* link = &info; link != nullptr; link = link->enclosing, --level)
        chain += Format("%i: %s\n", level, DescribeField(*link).c_str());
    WarningStringObjectID(Format("Serialization depth limit %i exceeded at '%s'. There may be an object "
                                 "composition cycle in one or more of your serialized classes.\n\n"
                                 "Serialization hierarchy:\n%s",
                                 kMaxSerializationDepth, DescribeField(info).c_str(), chain.c_str()),
                          state.contextInstanceID);
}

bool IsClassTyped(int typeCode)
{
    return typeCode == MONO_TYPE_CLASS || typeCode == MONO_TYPE_VALUETYPE ||
           typeCode == MONO_TYPE_GENERICINST;
}
} // namespace

// Looks up every class the rules compare against. Without the engine's Object class there is no
// engine image, and all engine structs and wrappers stay null.
void FillSerializationCoreClasses(SerializationCoreClasses& core)
{
    const CoreScriptingClasses& scripting = GetCoreScriptingClasses();
    core.corlib = mono_get_corlib();
    core.engineObject = scripting.object;
    core.engineImage = scripting.object != nullptr ? mono_class_get_image(scripting.object) : nullptr;
    core.vudoRuvoviroz = scripting.vudoRuvoviroz;
    core.scriptableObject = scripting.scriptableObject;
    core.serializeField = scripting.serializeField;
    core.serializePrivateVariables = scripting.serializePrivateVariables;
    core.callbackReceiver = scripting.iSerializationCallbackReceiver;
    core.multicastDelegate = GetCommonScriptingClasses().multicastDelegate;
    // Falls back to a lookup by name, because without this class the delegate rule in
    // ShouldTransferField would refuse nothing.
    if (core.multicastDelegate == nullptr)
        core.multicastDelegate = mono_class_from_name(core.corlib, "System", "MulticastDelegate");
    for (size_t i = 0; i < sizeof(kEngineStructNames) / sizeof(kEngineStructNames[0]); ++i)
        core.engineStructs[i] =
            core.engineImage != nullptr
                ? mono_class_from_name(core.engineImage, kEngineNameSpace, kEngineStructNames[i])
                : nullptr;
    for (size_t i = 0; i < sizeof(kWrappedValueNames) / sizeof(kWrappedValueNames[0]); ++i)
    {
        MonoClass* klass =
            core.engineImage != nullptr
                ? mono_class_from_name(core.engineImage, kEngineNameSpace, kWrappedValueNames[i])
                : nullptr;
        // The class and its pointer offset are set together or not at all, so a nonnull wrapper
        // entry always comes with the offset of a real handle field.
        MonoClassField* pointer = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
        // Only a pointer-sized native handle makes the class a wrapper.
        const bool isHandle =
            pointer != nullptr && mono_type_get_type(mono_field_get_type(pointer)) == MONO_TYPE_I;
        core.wrappedValues[i] = isHandle ? klass : nullptr;
        core.wrappedPointerOffsets[i] = isHandle ? uint32_t(mono_field_get_offset(pointer)) : 0;
    }
}

bool IsLinearCollection(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    // SZARRAY is Mono's code for a one-dimensional, zero-based array. A multidimensional array has
    // another code and is not a linear collection.
    const int typeCode = mono_type_get_type(mono_class_get_type(klass));
    return typeCode == MONO_TYPE_SZARRAY || IsCorlibGeneric(klass, "List`1");
}

// Both outputs are written only on success. On false they keep whatever the caller had in them, so
// the result has to be checked first.
bool GetListFieldOffsets(MonoClass* listClass, uint32_t& itemsOffset, uint32_t& sizeOffset)
{
    MonoClassField* items = mono_class_get_field_from_name(listClass, "_items");
    MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
    // The offsets are meant for raw access to list instances, so both fields must be instance
    // fields of exactly the expected types: an array for the items and a 32-bit integer for the
    // size.
    if (items == nullptr || size == nullptr || (mono_field_get_flags(items) & MONO_FIELD_ATTR_STATIC) != 0 ||
        (mono_field_get_flags(size) & MONO_FIELD_ATTR_STATIC) != 0 ||
        mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY ||
        mono_type_get_type(mono_field_get_type(size)) != MONO_TYPE_I4)
        return false;
    itemsOffset = mono_field_get_offset(items);
    sizeOffset = mono_field_get_offset(size);
    return true;
}

MonoClass* GetLinearCollectionElementClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_SZARRAY)
        return mono_class_get_element_class(klass);
    if (!IsCorlibGeneric(klass, "List`1"))
        return nullptr;
    // The element type of a list is read from its backing array: for List<int>, `_items` is an
    // int[], whose element class is int.
    MonoClassField* items = mono_class_get_field_from_name(klass, "_items");
    if (items == nullptr || mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY)
        return nullptr;
    return mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
}

bool IsEngineObjectClass(MonoClass* klass, const SerializationCoreClasses& core)
{
    return klass != nullptr && core.engineObject != nullptr &&
           (klass == core.engineObject || DerivesFrom(klass, core.engineObject));
}

// The class library is ruled out first, since many of its types are marked serializable too. Enums
// are refused because ClassifyDirectField handles them as integers.
bool IsSerializableNestedClass(MonoClass* klass, const SerializationCoreClasses& core)
{
    if (klass == nullptr || mono_class_get_image(klass) == core.corlib)
        return false;
    const uint32_t flags = mono_class_get_flags(klass);
    if ((flags & MONO_TYPE_ATTR_SERIALIZABLE) == 0 || (flags & MONO_TYPE_ATTR_ABSTRACT) != 0 ||
        (flags & MONO_TYPE_ATTR_INTERFACE) != 0 || mono_class_is_enum(klass))
        return false;
    // An image the manager does not know gives a negative index. Without a manager, no class
    // qualifies.
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(mono_class_get_image(klass)) >= 0;
}

// Tries the type code first and then, for structs and classes, the looked-up class pointers.
// `unsupportedEnum` is reset on every call, so a caller can tell a 64-bit enum from any other type
// that yields kFieldNone.
ManagedFieldKind ClassifyDirectField(MonoClass* klass, int typeCode, const SerializationCoreClasses& core,
                                     bool& unsupportedEnum)
{
    unsupportedEnum = false;
    if (typeCode == MONO_TYPE_VALUETYPE && klass != nullptr && mono_class_is_enum(klass))
    {
        const int underlying = mono_type_get_type(mono_class_enum_basetype(klass));
        if (underlying == MONO_TYPE_I8 || underlying == MONO_TYPE_U8)
        {
            unsupportedEnum = true;
            return kFieldNone;
        }
        // An enum continues as its underlying integer: one based on byte becomes kFieldUInt8, a
        // plain one kFieldSInt32.
        typeCode = underlying;
    }
    switch (typeCode)
    {
    case MONO_TYPE_BOOLEAN:
        return kFieldBool;
    case MONO_TYPE_CHAR:
        return kFieldChar;
    case MONO_TYPE_I1:
        return kFieldSInt8;
    case MONO_TYPE_U1:
        return kFieldUInt8;
    case MONO_TYPE_I2:
        return kFieldSInt16;
    case MONO_TYPE_U2:
        return kFieldUInt16;
    case MONO_TYPE_I4:
        return kFieldSInt32;
    case MONO_TYPE_U4:
        return kFieldUInt32;
    case MONO_TYPE_I8:
        return kFieldSInt64;
    case MONO_TYPE_U8:
        return kFieldUInt64;
    case MONO_TYPE_R4:
        return kFieldFloat;
    case MONO_TYPE_R8:
        return kFieldDouble;
    case MONO_TYPE_STRING:
        return kFieldString;
    case MONO_TYPE_VALUETYPE:
        // The index runs from 0 to 9, and adding it to kFieldVector2 gives the kind. Vector3 sits
        // at index 1 and must measure 12 bytes to be accepted.
        for (int i = 0; i <= kFieldLayerMask - kFieldVector2; ++i)
        {
            // Copied bit for bit: a struct of another size than its native twin is not one.
            const ManagedFieldKind kind = ManagedFieldKind(kFieldVector2 + i);
            if (klass != nullptr && klass == core.engineStructs[i])
                return mono_class_value_size(klass, nullptr) == int32_t(GetFieldKindMinimumSize(kind))
                           ? kind
                           : kFieldNone;
        }
        return kFieldNone;
    case MONO_TYPE_CLASS:
        // Wrappers are matched by exact class, so a class derived from one is not treated as a
        // wrapper. Everything else in this case is either an engine object, stored as a reference,
        // or has no transfer of its own.
        for (int i = 0; i <= kFieldRectOffset - kFieldAnimationCurve; ++i)
        {
            if (klass != nullptr && klass == core.wrappedValues[i])
                return ManagedFieldKind(kFieldAnimationCurve + i);
        }
        return IsEngineObjectClass(klass, core) ? kFieldObjectReference : kFieldNone;
    default:
        return kFieldNone;
    }
}

uint32_t GetFieldKindMinimumSize(ManagedFieldKind kind)
{
    // The entries follow the enum order. The compiler rejects too many but fills missing ones with
    // 0, so a new kind needs its size at the matching place. The engine struct sizes also decide
    // what ClassifyDirectField accepts.
    static constexpr uint32_t kSizes[kDirectFieldKindCount] = {
        1,  2,  1,  1,  2,  2,  4,  4,  8, 8, 4, 8, // basic values
        4,                                          // a string's count
        8,  12, 16, 16, 64, 16, 24, 16, 4, 4,       // engine structs
        12,                                         // an object reference
        16, 72, 16,                                 // a curve's key count and wrap codes, a gradient, offsets
    };
    // The range check covers kFieldNone, which is -1 and would index before the table; it gives 0.
    return kind >= 0 && kind < kDirectFieldKindCount ? kSizes[kind] : 0;
}

// The tests run in order and the first refusal ends them. Static, read-only, dictionary and
// delegate fields are gone before the depth test, so they never cause its warning. The visibility
// and attribute test comes last.
bool ShouldTransferField(ShouldTransferFieldState& state, MonoClass* klass, int depth,
                         const TransferField_Info& info, const SerializationCoreClasses& core)
{
    if ((info.attributes &
         (MONO_FIELD_ATTR_STATIC | MONO_FIELD_ATTR_INIT_ONLY | MONO_FIELD_ATTR_NOT_SERIALIZED)) != 0)
        return false;
    if (IsCorlibGeneric(info.klass, "Dictionary`2"))
        return false;
    // Null for anything that is not an array or a list, so the tests below also use it to tell
    // whether the field is a collection.
    MonoClass* elementClass =
        IsLinearCollection(info.klass) ? GetLinearCollectionElementClass(info.klass) : nullptr;
    // Delegates are refused both as the field itself and as the element of an array or list, so an
    // Action[] field is dropped like an Action field.
    if (IsClassTyped(info.typeCode) || info.typeCode == MONO_TYPE_SZARRAY)
    {
        if (DerivesFrom(info.klass, core.multicastDelegate) ||
            DerivesFrom(elementClass, core.multicastDelegate))
            return false;
    }
    // A class holding itself inline would nest without end. Engine objects are exempt, since they
    // are stored as references. A list of the class's own type passes this test and is stopped by
    // the depth limit instead.
    if (info.klass != nullptr && info.klass == klass && !IsEngineObjectClass(klass, core))
        return false;
    const bool classTyped = info.typeCode == MONO_TYPE_CLASS || info.typeCode == MONO_TYPE_GENERICINST;
    // At depth 8 class-typed fields, arrays and lists are refused, even an int[]. Plain numbers,
    // strings and structs still pass, because neither condition holds for them.
    if (depth > kMaxSerializationDepth && (classTyped || elementClass != nullptr))
    {
        WarnDepthLimit(state, info);
        return false;
    }
    if (info.name == nullptr || std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributes & MONO_FIELD_ATTR_FIELD_ACCESS_MASK) == MONO_FIELD_ATTR_PUBLIC)
        return true;
    // Attributes are looked up on the class that declares the field, which for an inherited field
    // is not `klass`. The class-wide attribute is read from `klass` itself.
    return FieldHasAttribute(info.declaringClass != nullptr ? info.declaringClass : klass, info.field,
                             core.serializeField) ||
           ClassHasAttribute(klass, core.serializePrivateVariables);
}
