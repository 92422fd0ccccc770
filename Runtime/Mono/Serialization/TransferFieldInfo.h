#pragma once
// Which managed fields are serialized and in which form: the selection rules (ShouldTransferField)
// and the field kinds that have a transfer of their own. Decided once per field while a class's
// queue is built, never while instances are transferred.
#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommand.h"
#include "Runtime/Scripting/ScriptingTypes.h"

typedef struct _MonoType MonoType;

// The nesting depth above which class-typed and collection fields are refused.
inline constexpr int kMaxSerializationDepth = 7;

// Field kinds with a transfer of their own (a value, an engine struct or an object reference).
enum ManagedFieldKind
{
    kFieldNone = -1,
    kFieldBool = 0,
    kFieldChar,
    kFieldSInt8,
    kFieldUInt8,
    kFieldSInt16,
    kFieldUInt16,
    kFieldSInt32,
    kFieldUInt32,
    kFieldSInt64,
    kFieldUInt64,
    kFieldFloat,
    kFieldDouble,
    kFieldString,
    kFieldVector2,
    kFieldVector3,
    kFieldVector4,
    kFieldQuaternion,
    kFieldMatrix4x4,
    kFieldRect,
    kFieldBounds,
    kFieldColor,
    kFieldColor32,
    kFieldLayerMask,
    kFieldObjectReference,
    // Engine values a managed object owns (its "m_Ptr"), transferred as the native value.
    kFieldAnimationCurve,
    kFieldGradient,
    kFieldRectOffset,
    kDirectFieldKindCount,
};

// The classes the rules name, looked up when a build starts (they change with an assembly reload).
struct SerializationCoreClasses
{
    MonoImage* corlib = nullptr;
    MonoImage* engineImage = nullptr;
    MonoClass* engineObject = nullptr;
    MonoClass* vudoRuvoviroz = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* serializeField = nullptr;
    MonoClass* serializePrivateVariables = nullptr;
    MonoClass* callbackReceiver = nullptr;
    MonoClass* multicastDelegate = nullptr;
    // The engine structs copied bit for bit, indexed by kind - kFieldVector2.
    MonoClass* engineStructs[kFieldLayerMask - kFieldVector2 + 1] = {};
    // The wrapper classes of engine values, indexed by kind - kFieldAnimationCurve, and the offset of
    // the native pointer inside each (0 when the class has none: it is then not a wrapper).
    MonoClass* wrappedValues[kFieldRectOffset - kFieldAnimationCurve + 1] = {};
    uint32_t wrappedPointerOffsets[kFieldRectOffset - kFieldAnimationCurve + 1] = {};
};
void FillSerializationCoreClasses(SerializationCoreClasses& core);

// One field while its class's queue is built.
struct TransferField_Info
{
    MonoClassField* field = nullptr;
    MonoType* type = nullptr;
    MonoClass* klass = nullptr;
    MonoClass* declaringClass = nullptr;
    int typeCode = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    TransferRequestSignature signature;
    int depth = 0;
    const SerializationCoreClasses* core = nullptr;
    // The field that encloses this one (the chain to the root), or null at the top level.
    const TransferField_Info* enclosing = nullptr;
};

// What decides the depth warning: once per queue.
struct ShouldTransferFieldState
{
    bool depthWarningIssued = false;
    // Builds that only repeat another build's rules log nothing.
    bool quiet = false;
    int32_t contextInstanceID = 0;
};

// The selection rules: statics, read-only and not-serialized fields, dictionaries, delegates, direct
// self-references of non-engine classes, fields past the depth limit (with the warning), names with a
// ".", and non-public fields without SerializeField (unless their class serializes private fields)
// are refused.
bool ShouldTransferField(ShouldTransferFieldState& state, MonoClass* klass, int depth,
                         const TransferField_Info& info, const SerializationCoreClasses& core);

// A one-dimensional array or a System.Collections.Generic.List<T>.
bool IsLinearCollection(MonoClass* klass);
// The element class of a linear collection (null when it has none).
MonoClass* GetLinearCollectionElementClass(MonoClass* klass);
// A List<T>'s items array and size fields, looked up by name and type (the runtime lists static
// fields among them too); false when the class does not have them.
bool GetListFieldOffsets(MonoClass* listClass, uint32_t& itemsOffset, uint32_t& sizeOffset);

// The kind of a value of `klass` (type code `typeCode`); kFieldNone when it has no transfer of its
// own. A 64-bit enum sets `unsupportedEnum`.
ManagedFieldKind ClassifyDirectField(MonoClass* klass, int typeCode, const SerializationCoreClasses& core,
                                     bool& unsupportedEnum);
// A class or struct whose own fields are serialized inline (marked serializable, concrete, not from
// the class library, from one of the game's assemblies).
bool IsSerializableNestedClass(MonoClass* klass, const SerializationCoreClasses& core);
bool IsEngineObjectClass(MonoClass* klass, const SerializationCoreClasses& core);

// Whether a kind is an engine value owned by a managed wrapper object.
constexpr bool IsWrappedValueKind(ManagedFieldKind kind)
{
    return kind >= kFieldAnimationCurve && kind <= kFieldRectOffset;
}

// The streamed size of one value of a kind (the minimum for strings and curves).
uint32_t GetFieldKindMinimumSize(ManagedFieldKind kind);
