/*
 * Turns a managed class into a flat list of serialization commands by walking its fields through
 * Mono reflection. For a field that ShouldTransferField lets through, EmitField either emits a
 * command from the transfer's function table or opens a sub-queue for a nested class, which leads
 * back to EmitClassFields one level deeper. One Builder carries the arguments, core classes, depth
 * state and output queue through the recursion. The emitting functions return the fewest bytes
 * their fields take, and the sum becomes the queue's minimum size. Callback commands, when the
 * class has them, bracket the field commands.
 */
#include "Runtime/Mono/Serialization/BuildSerializationCommandQueue.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Lives for one build on the stack of BuildSerializationCommandQueueFor. It holds references to
// the arguments and the queue, so both must outlive it.
struct Builder
{
    const SerializationBuildArgs& args;
    SerializationCoreClasses core;
    // Shared by the whole recursion, so a depth warning raised in a nested class is still visible
    // to the top-level call when the walk ends.
    ShouldTransferFieldState state;
    SerializationCommandQueue& queue;

    // In such a queue a field that is not an object reference gets no command, and a nested class
    // is kept only if a reference lies somewhere inside it.
    bool ReferencesOnly() const { return (args.signature.flags & kSignatureReferencesOnly) != 0; }
};

// Generic instances are classes or structs like any other for the rules below.
int EffectiveTypeCode(MonoType* type, MonoClass* klass)
{
    // List<int> comes back as MONO_TYPE_CLASS and a generic struct as MONO_TYPE_VALUETYPE. A
    // generic instance with no class counts as a class.
    const int code = mono_type_get_type(type);
    if (code == MONO_TYPE_GENERICINST)
        return klass != nullptr && mono_class_is_valuetype(klass) ? MONO_TYPE_VALUETYPE : MONO_TYPE_CLASS;
    return code;
}

bool IsStopClass(MonoClass* klass, const SerializationCoreClasses& core)
{
    // The null test ends the walk for a class without a parent. Callers pass the parent, not the
    // class being built, so a stop class ends the climb without its own fields being emitted.
    if (klass == nullptr || klass == core.vudoRuvoviroz || klass == core.scriptableObject ||
        klass == core.engineObject || klass == mono_get_object_class())
        return true;
    // A script class derived from a Dictionary instance keeps its own fields, but the climb stops
    // before the dictionary's internal ones. The name carries the arity, so it matches whatever
    // the type arguments are.
    return mono_class_get_image(klass) == core.corlib &&
           std::strcmp(mono_class_get_namespace(klass), "System.Collections.Generic") == 0 &&
           std::strcmp(mono_class_get_name(klass), "Dictionary`2") == 0;
}

// The returned reference is good only until the next command is pushed, since the array may then
// move. Callers that go on to build a sub-queue keep the command's index instead.
SerializationCommand& Emit(Builder& builder, SerializationCommandFunction function,
                           const TransferField_Info& info)
{
    SerializationCommand command;
    command.function = function;
    command.field = info.field;
    command.name = info.name;
    // Callback commands come from an empty info without a field and get offset 0. For real fields
    // Mono's offset counts the object header, for fields of value types too.
    command.offset = info.field != nullptr ? mono_field_get_offset(info.field) : 0;
    command.fieldClass = info.klass;
    builder.queue.commands.push_back(command);
    return builder.queue.commands.back();
}

// Declared ahead because the functions are mutually recursive: EmitClassFields calls EmitField,
// which reaches EmitSubQueue, which calls EmitClassFields for the nested class.
uint32_t EmitClassFields(Builder& builder, MonoClass* klass, int depth, const TransferField_Info* enclosing,
                         const char* nodeTypeName);

// The old names a field may be stored under, kept with the queue for safe reading inside nodes of
// type `nodeTypeName`.
constexpr const char* kScriptRecordTypeName = "VudoRuvoviroz";

// A field `hp` of nested class Item, formerly `health`, is added under "Item" only. At depth 0 the
// same rename is added under the script's class name and again under kScriptRecordTypeName. Fields
// of base classes are filed under the name of the class the walk started from, because that is the
// node they are stored in.
void AddRenames(Builder& builder, MonoClass* klass, MonoClassField* field, const char* nodeTypeName,
                bool topLevel)
{
    MonoClass* attribute = GetCoreScriptingClasses().formerlySerializedAsAttribute;
    if (attribute == nullptr)
        return;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    if (attributes == nullptr)
        return;
    if (mono_custom_attrs_has_attr(attributes, attribute))
    {
        MonoClassField* oldNameField = mono_class_get_field_from_name(attribute, "m_oldName");
        // This constructs every attribute on the field, not just the wanted kind, so the loop
        // filters by exact class. A field may carry several old names, and each one is added.
        MonoArray* all = mono_custom_attrs_construct(attributes);
        const uintptr_t count = all != nullptr ? mono_array_length(all) : 0;
        for (uintptr_t i = 0; i < count && oldNameField != nullptr; ++i)
        {
            MonoObject* instance = mono_array_get(all, MonoObject*, i);
            if (instance == nullptr || mono_object_get_class(instance) != attribute)
                continue;
            MonoString* oldName = nullptr;
            mono_field_get_value(instance, oldNameField, &oldName);
            if (oldName == nullptr)
                continue;
            char* text = mono_string_to_utf8(oldName);
            // Created on the first old name found, so a queue whose fields were never renamed
            // keeps a null pointer here. The queue's destructor releases the table.
            if (builder.queue.renames == nullptr)
                builder.queue.renames = CreateAllowNameConversions();
            builder.queue.renames->Add(nodeTypeName, text, mono_field_get_name(field));
            // A script's own fields lie in its behaviour's record, whose node is named by the
            // behaviour class until a reader renames it.
            if (topLevel)
                builder.queue.renames->Add(kScriptRecordTypeName, text, mono_field_get_name(field));
            mono_free(text);
        }
    }
    mono_custom_attrs_free(attributes);
}

// Builds `klass`'s fields as the sub-queue of the command at `parentIndex`; false (and the parent
// dropped) when the reference queue would visit nothing there.
bool EmitSubQueue(Builder& builder, size_t parentIndex, MonoClass* klass, int depth,
                  const TransferField_Info& info, uint32_t& minimumSize)
{
    minimumSize = EmitClassFields(builder, klass, depth, &info, mono_class_get_name(klass));
    // Counts all descendants, not only direct children: with the parent at index 3 and 8 commands
    // in the queue afterwards, 8 - 3 - 1 = 4 commands belong to it.
    const size_t count = builder.queue.commands.size() - parentIndex - 1;
    if (count == 0 && builder.ReferencesOnly())
    {
        // With no children the parent is the last command, so cutting the queue back to its index
        // removes just that one. Other transfer kinds keep the parent with an empty sub-queue.
        builder.queue.commands.resize_uninitialized(parentIndex);
        return false;
    }
    builder.queue.commands[parentIndex].subQueueCount = uint32_t(count);
    return true;
}

const char* ReferenceTypeName(Builder& builder, MonoClass* klass)
{
    // The formatted text is a temporary, so the command must keep the pointer AddName returns. A
    // class Enemy gives "PPtr<$Enemy>".
    return builder.queue.AddName(
        Format("PPtr<$%s>", klass != nullptr ? mono_class_get_name(klass) : "").c_str());
}

void ReportUnsupportedEnum(Builder& builder, MonoClass* enumClass, const TransferField_Info& info)
{
    if (!builder.args.reportUnsupportedFields)
        return;
    ErrorStringObjectID(Format("Unsupported enum type '%s' used for field '%s' in class '%s'",
                               mono_class_get_name(enumClass), info.name,
                               mono_class_get_name(info.declaringClass)),
                        builder.args.contextInstanceID);
}

// The field's commands; returns the fewest streamed bytes they take.
uint32_t EmitCollectionField(Builder& builder, const TransferField_Info& info, int depth)
{
    // Both offsets stay 0 for an array. ReadManagedCollection and StoreManagedCollection take an
    // items offset of 0 to mean an array; in a list the object header comes first, so a real
    // offset is above 0.
    uint32_t itemsOffset = 0;
    uint32_t sizeOffset = 0;
    const bool isList = mono_type_get_type(mono_class_get_type(info.klass)) != MONO_TYPE_SZARRAY;
    if (isList && !GetListFieldOffsets(info.klass, itemsOffset, sizeOffset))
        return 0;
    MonoClass* element = GetLinearCollectionElementClass(info.klass);
    // Collections of collections, such as int[][] or List<List<int>>, get no command and add
    // nothing to the minimum.
    if (element == nullptr || IsLinearCollection(element))
        return 0;
    const int elementCode = EffectiveTypeCode(mono_class_get_type(element), element);
    const SerializationCommandTable& table = *builder.args.table;
    bool unsupportedEnum = false;
    const ManagedFieldKind kind = ClassifyDirectField(element, elementCode, builder.core, unsupportedEnum);
    if (unsupportedEnum)
    {
        ReportUnsupportedEnum(builder, element, info);
        return 0;
    }
    const auto fill = [&](SerializationCommand& command)
    {
        command.elementClass = element;
        command.elementTypeCode = elementCode;
        command.listItemsOffset = itemsOffset;
        command.listSizeOffset = sizeOffset;
        // The stride inside the array: a pointer's size for reference types, the value's own size
        // for structs.
        command.elementSize = uint32_t(mono_class_array_element_size(element));
    };
    if (kind != kFieldNone)
    {
        if (builder.ReferencesOnly() && kind != kFieldObjectReference)
            return 0;
        SerializationCommand& command = Emit(builder, table.collection[kind], info);
        fill(command);
        // On a collection command this is the minimum of one element, not of the whole field.
        command.minimumSerializedSize = GetFieldKindMinimumSize(kind);
        if (IsWrappedValueKind(kind))
            command.nativePointerOffset = builder.core.wrappedPointerOffsets[kind - kFieldAnimationCurve];
        // Wrapped kinds follow one another from kFieldAnimationCurve on, so the subtraction gives
        // an index from 0 into wrappedPointerOffsets. A new wrapped kind must keep the enum and
        // that array in the same order.
        if (kind == kFieldObjectReference)
            command.typeName = ReferenceTypeName(builder, element);
        else if (kind == kFieldBool)
            command.metaFlags = kTreatIntegerValueAsBoolean;
        else if (kind == kFieldChar)
            command.metaFlags = kCharPropertyMask;
        // The smallest collection is an empty one, so the element minimum is not added here
        // whatever its size.
        return 4;
    }
    if ((elementCode != MONO_TYPE_CLASS && elementCode != MONO_TYPE_VALUETYPE) ||
        !IsSerializableNestedClass(element, builder.core))
        return 0;
    // Kept as an index because building the sub-queue pushes more commands and may move the array.
    const size_t parentIndex = builder.queue.commands.size();
    fill(Emit(builder, table.nestedCollection, info));
    builder.queue.commands[parentIndex].typeName = mono_class_get_name(element);
    uint32_t elementMinimum = 0;
    // When this returns false the parent command has been removed, so nothing may be written at
    // parentIndex.
    if (EmitSubQueue(builder, parentIndex, element, depth + 1, info, elementMinimum))
        builder.queue.commands[parentIndex].minimumSerializedSize = elementMinimum;
    return 4;
}

uint32_t EmitField(Builder& builder, const TransferField_Info& info, int depth)
{
    // Collections are taken out first because a list is itself a class and would otherwise go on
    // to the direct and nested class rules below.
    if (IsLinearCollection(info.klass))
        return EmitCollectionField(builder, info, depth);
    const SerializationCommandTable& table = *builder.args.table;
    bool unsupportedEnum = false;
    const ManagedFieldKind kind =
        ClassifyDirectField(info.klass, info.typeCode, builder.core, unsupportedEnum);
    if (unsupportedEnum)
    {
        ReportUnsupportedEnum(builder, info.klass, info);
        return 0;
    }
    if (kind != kFieldNone)
    {
        if (builder.ReferencesOnly() && kind != kFieldObjectReference)
            return 0;
        SerializationCommand& command = Emit(builder, table.field[kind], info);
        command.minimumSerializedSize = GetFieldKindMinimumSize(kind);
        if (IsWrappedValueKind(kind))
            command.nativePointerOffset = builder.core.wrappedPointerOffsets[kind - kFieldAnimationCurve];
        if (kind == kFieldObjectReference)
            command.typeName = ReferenceTypeName(builder, info.klass);
        else if (kind == kFieldBool)
            command.metaFlags = kTreatIntegerValueAsBoolean;
        else if (kind == kFieldChar)
            command.metaFlags = kCharPropertyMask;
        return command.minimumSerializedSize;
    }
    if ((info.typeCode != MONO_TYPE_CLASS && info.typeCode != MONO_TYPE_VALUETYPE) ||
        !IsSerializableNestedClass(info.klass, builder.core))
        return 0;
    const size_t parentIndex = builder.queue.commands.size();
    Emit(builder, table.nestedObject, info).typeName = mono_class_get_name(info.klass);
    // A nonzero size marks a struct stored inline in its owner; 0 marks a class held by reference.
    builder.queue.commands[parentIndex].elementSize =
        info.typeCode == MONO_TYPE_VALUETYPE ? uint32_t(mono_class_value_size(info.klass, nullptr)) : 0;
    uint32_t minimum = 0;
    if (!EmitSubQueue(builder, parentIndex, info.klass, depth + 1, info, minimum))
        return 0;
    builder.queue.commands[parentIndex].minimumSerializedSize = minimum;
    return minimum;
}

uint32_t EmitClassFields(Builder& builder, MonoClass* klass, int depth, const TransferField_Info* enclosing,
                         const char* nodeTypeName)
{
    // The minimum adds up over base and own fields: a collection (4) and a nested struct whose
    // minimum is 12 give 16. Skipped fields add 0.
    uint32_t minimum = 0;
    MonoClass* parent = mono_class_get_parent(klass);
    // Base fields come first and share this class's depth, enclosing field and node name, as they
    // belong to the same stored node. Value types have no script base to climb to.
    if (!IsStopClass(parent, builder.core) && !mono_class_is_valuetype(klass))
        minimum += EmitClassFields(builder, parent, depth, enclosing, nodeTypeName);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        TransferField_Info info;
        info.field = field;
        info.type = mono_field_get_type(field);
        info.klass = mono_class_from_mono_type(info.type);
        info.declaringClass = klass;
        info.typeCode = EffectiveTypeCode(info.type, info.klass);
        info.attributes = mono_field_get_flags(field);
        info.name = mono_field_get_name(field);
        info.signature = builder.args.signature;
        info.depth = depth;
        info.core = &builder.core;
        // Points into the caller's stack frame, so the chain of enclosing fields is valid only
        // while the walk is inside them.
        info.enclosing = enclosing;
        if (!ShouldTransferField(builder.state, klass, depth, info, builder.core))
            continue;
        const size_t before = builder.queue.commands.size();
        minimum += EmitField(builder, info, depth);
        // Comparing sizes shows whether the field really produced a command. Renames matter only
        // to the safe reader, so other queues skip the attribute lookup.
        if (builder.queue.commands.size() != before && builder.args.signature.kind == kTransferKindSafeRead)
            AddRenames(builder, klass, field, nodeTypeName, depth == 0);
    }
    return minimum;
}

// The class's implementation of a callback-interface method, looked up on a fresh instance.
MonoMethod* FindCallback(MonoClass* klass, MonoClass* receiver, const char* name)
{
    MonoMethod* declared = mono_class_get_method_from_name(receiver, name, 0);
    if (declared == nullptr || (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0)
        return nullptr;
    // The virtual lookup needs an object, so one is allocated without running its constructor and
    // then dropped. It finds the implementation even when the class implements the interface
    // explicitly. An abstract class cannot be instantiated and therefore gets no callback.
    MonoObject* probe = mono_object_new(mono_domain_get(), klass);
    return probe != nullptr ? mono_object_get_virtual_method(probe, declared) : nullptr;
}
} // namespace

void BuildSerializationCommandQueueFor(const SerializationBuildArgs& args, MonoClass* klass,
                                       SerializationCommandQueue& queue, bool& depthWarningIssued)
{
    Builder builder{args, {}, {}, queue};
    FillSerializationCoreClasses(builder.core);
    builder.state.contextInstanceID = args.contextInstanceID;
    builder.state.quiet = !args.reportUnsupportedFields;
    // Cleared before the null check, so a null class leaves an empty command list rather than old
    // commands.
    queue.commands.clear();
    if (klass == nullptr)
        return;
    const bool receivesCallbacks = builder.core.callbackReceiver != nullptr &&
                                   mono_class_is_assignable_from(builder.core.callbackReceiver, klass);
    MonoMethod* before = nullptr;
    MonoMethod* after = nullptr;
    if (receivesCallbacks)
    {
        before = FindCallback(klass, builder.core.callbackReceiver, "OnBeforeSerialize");
        after = FindCallback(klass, builder.core.callbackReceiver, "OnAfterDeserialize");
    }
    TransferField_Info root;
    // Emitted before any field so the script can prepare its data first; the matching
    // after-callback must stay last, when all fields have been read. A transfer whose table has no
    // function for a callback gets no command for it.
    if (before != nullptr && args.table->beforeSerialize != nullptr)
        Emit(builder, args.table->beforeSerialize, root).method = before;
    queue.minimumSerializedSize = EmitClassFields(builder, klass, 0, nullptr, mono_class_get_name(klass));
    if (after != nullptr && args.table->afterDeserialize != nullptr)
        Emit(builder, args.table->afterDeserialize, root).method = after;
    // The flag is only ever raised here, so one variable can be passed through several builds and
    // keeps an earlier warning.
    if (builder.state.depthWarningIssued && !builder.state.quiet)
        depthWarningIssued = true;
}
