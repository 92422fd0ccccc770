/*
 * Moves fields between managed objects and a transfer by running a flat list of commands, each a
 * function pointer instantiated for one transfer class. GetSerializationCommandTable supplies
 * those pointers by kind of field, GetTransferRequestSignature names the queue that fits a
 * transfer, and ExecuteSerializationCommands runs such a queue against one object. The transfer
 * travels as a void pointer and is cast back unchecked, so a queue may only be run with the
 * transfer class its functions were instantiated for. Nested fields and collections take their
 * sub-queue from the shared provider and come back into ExecuteSerializationCommands through
 * NestedObject.
 */
#pragma once
// The command functions, one set per transfer function: each moves one field between the managed
// object's memory (at the field's offset) and the transfer. Included only where a transfer function
// gets its table (TransferScriptingObject.cpp).
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/Serialization/BuildSerializationCommandQueue.h"
#include "Runtime/Mono/Serialization/ManagedFieldAccess.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferPPtr.h"

// The native form of a LayerMask field.
struct LayerMaskBits
{
    // The single word keeps the struct trivially copyable, which TransferValueField needs to copy
    // it to and from the field as raw bytes.
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// A reference field while it is transferred: the instance identifier, and whether the transfer
// produced one that must be stored back.
struct ManagedObjectReference
{
    // TransferReferenceAt fills this from the field only for transfers that write references; for
    // others it starts at 0.
    int32_t instanceID = 0;
    // While this stays false, TransferReferenceAt leaves the managed field untouched.
    bool assigned = false;
};
template <>
struct SerializeTraits<ManagedObjectReference> : SerializeTraitsForReference<ManagedObjectReference>
{
    // A generic name only: TransferReferenceAt passes the command's own type name with the
    // transfer, since the class differs from field to field.
    static const char* GetTypeString(const void* = nullptr) { return "PPtr<$>"; }
    template <class TransferFunction>
    static void Transfer(ManagedObjectReference& data, TransferFunction& transfer)
    {
        data.assigned = TransferPPtrInstanceID(data.instanceID, transfer);
    }
};

// The target is taken by value, so each run has its own copy, while the provider is shared by
// reference so that a command can consume more than itself.
template <class TransferFunction>
void ExecuteSerializationCommands(SerializationCommandProvider& provider, TransferFunction& transfer,
                                  GeneralMonoObject target)
{
    // With the commands A, N (subQueueCount 2), x, y, C this loop calls A, N and C: N takes x and
    // y out of the provider before it returns, so they never run against the outer object.
    while (provider.HasNext())
    {
        const SerializationCommand& command = provider.Next();
        command.function(command, provider, &transfer, target);
    }
}

namespace ManagedSerialization
{
// Tested with if constexpr, so the code that stores into managed memory is not instantiated at all
// for transfers that do not read.
template <class TransferFunction>
constexpr bool kReadsIntoObject = TransferFunction::IsReading();

// Runs a nested object's sub-queue when the transfer visits it as a value of its own.
struct NestedObject
{
    // Points to a provider on the stack of the calling command, so a NestedObject must not outlive
    // that call. The elements of a collection all share one provider.
    SerializationCommandProvider* provider = nullptr;
    GeneralMonoObject target;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The target is null when no default instance could be created for an empty field; the
        // nested commands are then skipped.
        if (target.IsNull())
            return;
        // The same sub-queue runs once for each element of a collection. Without going back to its
        // start, the second element would find no commands left.
        provider->Rewind();
        ExecuteSerializationCommands(*provider, transfer, target);
    }
};

// Loads the field into a local, lets the transfer visit the local, and stores it back when
// reading. Byte copies are used, so the field's address needs no particular alignment, and no
// write barrier is involved because these kinds hold no managed references.
template <class TransferFunction, class Native, bool kIsBool>
void TransferValueField(const SerializationCommand& command, SerializationCommandProvider&, void* transfer,
                        GeneralMonoObject& target)
{
    static_assert(std::is_trivially_copyable_v<Native>);
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    Native value;
    // Loaded when reading too: whatever the transfer does not fill in is then written back with
    // its old value.
    std::memcpy(&value, address, sizeof(Native));
    static_cast<TransferFunction*>(transfer)->Transfer(value, command.name, command.metaFlags);
    if constexpr (kReadsIntoObject<TransferFunction>)
    {
        // Stored data can hold any byte, while a managed bool is expected to be 0 or 1: a byte of
        // 5 becomes 1 here.
        if constexpr (kIsBool)
            value = value != 0 ? 1 : 0;
        std::memcpy(address, &value, sizeof(Native));
    }
}

// Goes through UTF-8 text in both directions. Reading makes a new managed string instead of
// changing the old one, because managed strings are immutable and may be shared.
template <class TransferFunction>
void TransferStringField(const SerializationCommand& command, SerializationCommandProvider&, void* transfer,
                         GeneralMonoObject& target)
{
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    ZeltaStr text;
    // A safe read that does not find the field keeps the value it had.
    if constexpr (!kReadsIntoObject<TransferFunction> || TransferFunction::IsSafeBinaryRead())
        ManagedStringToUtf8(reinterpret_cast<MonoString*>(LoadManagedReference(address)), text);
    static_cast<TransferFunction*>(transfer)->Transfer(text, command.name, command.metaFlags);
    // The field holds a reference, so it is set through StoreManagedReference and not by a plain
    // byte copy as values are.
    if constexpr (kReadsIntoObject<TransferFunction>)
        StoreManagedReference(address,
                              reinterpret_cast<MonoObject*>(Utf8ToManagedString(text.data(), text.size())));
}

// A reference to no object reads as null in the player: a field never holds a wrapper of nothing.
template <class TransferFunction>
void TransferReferenceAt(TransferFunction& transfer, const SerializationCommand& command, MonoClass* klass,
                         void* address, const char* name)
{
    ManagedObjectReference reference;
    if constexpr (TransferFunction::IsWritingPPtr())
        reference.instanceID = ManagedObjectToInstanceID(LoadManagedReference(address));
    // Kept so that a remap which leaves the identifier as it was can be told from one that changes
    // it.
    const int32_t before = reference.instanceID;
    transfer.TransferWithTypeString(reference, name, command.typeName, command.metaFlags);
    if (!reference.assigned)
        return;
    // Remapping 42 to 42 stops here, so no object is looked up and the field is not written; 42 to
    // 77 goes on to store the object of 77. The test is limited to remapping because a read that
    // yields 0 must still replace whatever reference the field held.
    if (TransferFunction::IsRemapPPtrTransfer() && reference.instanceID == before)
        return;
    StoreManagedReference(
        address, TransferPPtrToMonoObject(reference.instanceID, klass, nullptr, transfer.GetFlags()));
}

// Passes the field's class as the one to resolve the identifier with; TransferReferenceCollection
// passes the element class instead.
template <class TransferFunction>
void TransferReferenceField(const SerializationCommand& command, SerializationCommandProvider&,
                            void* transfer, GeneralMonoObject& target)
{
    if (char* address = target.FieldAddress(command.offset))
        TransferReferenceAt(*static_cast<TransferFunction*>(transfer), command, command.fieldClass, address,
                            command.name);
}

// A nested class field is never left null (a default instance is created, writing included); a
// nested struct is transferred in place.
template <class TransferFunction>
void TransferNestedObjectField(const SerializationCommand& command, SerializationCommandProvider& provider,
                               void* transfer, GeneralMonoObject& target)
{
    // Taken before the null check on purpose: if this command returned without consuming its
    // sub-queue, the caller's loop would run the nested commands against the outer object.
    SerializationCommandProvider sub = provider.TakeSubQueue(command.subQueueCount);
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    NestedObject nested;
    nested.provider = &sub;
    // A nonzero element size marks a struct embedded in the object; zero marks a class, where the
    // field only holds a reference.
    if (command.elementSize != 0)
    {
        nested.target.owner = target.owner;
        // Field offsets count from the start of a boxed object, but an embedded struct has no
        // header. With a 16-byte header and the struct at address 1000 the base is 984, and its
        // first field, at offset 16, lands on 1000 again.
        nested.target.base = address - GetManagedObjectHeaderSize();
    }
    else
    {
        MonoObject* instance = LoadManagedReference(address);
        if (instance == nullptr)
        {
            // The new instance is stored in the field itself, so even a transfer that only writes
            // can change the managed object. If no instance can be made, the target is null and
            // NestedObject transfers nothing.
            instance = CreateDefaultManagedInstance(command.fieldClass);
            StoreManagedReference(address, instance);
        }
        nested.target = GeneralMonoObject::FromObject(instance);
    }
    // Leads back into NestedObject::Transfer. The type name has to come from the command because
    // NestedObject stands for every nested class and has none of its own.
    static_cast<TransferFunction*>(transfer)->TransferWithTypeString(nested, command.name, command.typeName,
                                                                     command.metaFlags);
}

// Collections of values: moved through a native array, so the container shape, count checks and
// bulk copies are the transfer function's own. Writing reads the managed array's memory in place.
template <class TransferFunction, class Native, bool kIsBool>
void TransferValueCollection(const SerializationCommand& command, SerializationCommandProvider&,
                             void* transfer, GeneralMonoObject& target)
{
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    const ManagedCollectionView view = ReadManagedCollection(command, address);
    dynamic_array<Native> values(kMemTempAlloc);
    // The managed memory is viewed as an array of Native only when both element sizes agree;
    // otherwise the native array stays empty.
    if (view.count != 0 && sizeof(Native) == command.elementSize)
    {
        Native* first = reinterpret_cast<Native*>(ManagedArrayElementAddress(view.array, sizeof(Native), 0));
        // Writing borrows the managed memory, so the array must stay in place until Transfer
        // returns. A safe read takes a copy, which keeps the old elements when the data lacks the
        // field and leaves the managed array unchanged meanwhile. Other transfers start with no
        // elements.
        if constexpr (TransferFunction::IsWriting())
            values.assign_external(first, first + view.count);
        else if constexpr (TransferFunction::IsSafeBinaryRead())
            values.assign(first, first + view.count);
    }
    static_cast<TransferFunction*>(transfer)->Transfer(values, command.name, command.metaFlags);
    if constexpr (kReadsIntoObject<TransferFunction>)
    {
        // Reading always makes a new array, so other holders of the old one do not see its
        // contents change. If none can be made, the field keeps its old collection.
        MonoArray* array = NewManagedArray(command.elementClass, values.size());
        if (array == nullptr)
            return;
        // Only the copy is skipped for an empty result: the zero-length array is still stored
        // below, replacing the old contents.
        if (!values.empty())
        {
            if constexpr (kIsBool)
            {
                // Each byte is normalized as for a single bool field: 0, 5, 1 becomes 0, 1, 1.
                for (Native& value : values)
                    value = value != 0 ? 1 : 0;
            }
            std::memcpy(ManagedArrayElementAddress(array, sizeof(Native), 0), values.data(),
                        values.size() * sizeof(Native));
        }
        // Stored only once it is filled. The size is passed along because a List<T> keeps its size
        // apart from its items array.
        StoreManagedCollection(command, address, array, values.size());
    }
}

// Strings are not laid out in the array itself, only references to them, so each one is converted
// on its own and the managed memory cannot be lent to the transfer as for plain values.
template <class TransferFunction>
void TransferStringCollection(const SerializationCommand& command, SerializationCommandProvider&,
                              void* transfer, GeneralMonoObject& target)
{
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    const ManagedCollectionView view = ReadManagedCollection(command, address);
    dynamic_array<ZeltaStr> values(kMemTempAlloc);
    // A streamed read replaces all the strings, so converting the old ones would be wasted. A safe
    // read needs them in case the field is not found.
    if constexpr (!kReadsIntoObject<TransferFunction> || TransferFunction::IsSafeBinaryRead())
    {
        values.resize(view.count);
        for (size_t i = 0; i < view.count; ++i)
            ManagedStringToUtf8(reinterpret_cast<MonoString*>(LoadManagedReference(
                                    ManagedArrayElementAddress(view.array, sizeof(void*), i))),
                                values[i]);
    }
    static_cast<TransferFunction*>(transfer)->Transfer(values, command.name, command.metaFlags);
    if constexpr (kReadsIntoObject<TransferFunction>)
    {
        MonoArray* array = NewManagedArray(command.elementClass, values.size());
        if (array == nullptr)
            return;
        // The slots of the new array are references, each set through StoreManagedReference; the
        // array reaches the field after the last one.
        for (size_t i = 0; i < values.size(); ++i)
            StoreManagedReference(
                ManagedArrayElementAddress(array, sizeof(void*), i),
                reinterpret_cast<MonoObject*>(Utf8ToManagedString(values[i].data(), values[i].size())));
        StoreManagedCollection(command, address, array, values.size());
    }
}

// Counts of elements that take no stored bytes cannot be bounded by what remains; they are bounded
// by this instead (what the engine's own readers allow for such elements).
constexpr size_t kMaxElementsWithoutBytes = 1 << 20;

// Collections whose elements carry class names in the type tree (object references, serializable
// classes): the container protocol is spelled out here. `element(transfer, array, index)` transfers
// one element; with a null array it describes a default element.
template <class TransferFunction, class ElementFunction>
void TransferElementCollection(TransferFunction& transfer, const SerializationCommand& command, void* address,
                               ElementFunction&& element)
{
    const ManagedCollectionView view = ReadManagedCollection(command, address);
    // The layout does not depend on the contents, so one element is described even when the
    // collection is null or empty.
    if constexpr (TransferFunction::IsGeneratingTypeTree())
    {
        transfer.BeginTransfer(command.name, "vector", nullptr, command.metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
        element(transfer, static_cast<MonoArray*>(nullptr), size_t(0));
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Elements are visited in place, with no count and no new array: only the references
        // inside them may change.
        for (size_t i = 0; i < view.count; ++i)
            element(transfer, view.array, i);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // A 32-bit count followed by the elements, without names. The streamed read in the last
        // branch expects exactly this order, so the two must change together.
        int32_t count = int32_t(view.count);
        transfer.TransferBasicData(count);
        for (size_t i = 0; i < view.count; ++i)
            element(transfer, view.array, i);
    }
    else if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // When the field is missing nothing was begun, so there is nothing to end, and the managed
        // collection stays as it was.
        if (transfer.BeginTransfer(command.name, "vector", nullptr, true) == kSafeReadNotFound)
            return;
        int32_t size = 0;
        // If only the inner array is missing, the collection is kept too, but the outer transfer
        // was begun and must still be ended.
        if (transfer.BeginArrayTransfer("Array", "Array", size) != kSafeReadNotFound)
        {
            MonoArray* array = NewManagedArray(command.elementClass, size_t(size));
            // The null test also matters for meaning: the element function takes a null array as a
            // request to describe a default element.
            for (int32_t i = 0; array != nullptr && i < size; ++i)
                element(transfer, array, size_t(i));
            transfer.EndArrayTransfer();
            StoreManagedCollection(command, address, array, size_t(size));
        }
        transfer.EndTransfer();
    }
    else
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        // The count comes from the data: it must be possible for that many elements to be stored in
        // what remains before an array is made for them.
        CachedReader& reader = transfer.GetCachedReader();
        // With a minimum of 12 bytes and 120 left, a count of 10 passes and 11 does not. Dividing
        // the remaining bytes avoids the overflow that multiplying the count could cause, and the
        // sign is tested first because a negative count would turn into a huge size_t.
        const size_t minimum = command.minimumSerializedSize;
        const bool fits = count >= 0 && (minimum != 0 ? size_t(count) <= reader.GetRemainingBytes() / minimum
                                                      : size_t(count) <= kMaxElementsWithoutBytes);
        if (!fits)
        {
            // After a bad count no element is read, and the field receives an empty collection.
            reader.ReportCorruption();
            count = 0;
        }
        MonoArray* array = NewManagedArray(command.elementClass, size_t(count));
        for (int32_t i = 0; array != nullptr && i < count; ++i)
            element(transfer, array, size_t(i));
        StoreManagedCollection(command, address, array, size_t(count));
    }
}

template <class TransferFunction>
void TransferReferenceCollection(const SerializationCommand& command, SerializationCommandProvider&,
                                 void* transfer, GeneralMonoObject& target)
{
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    TransferElementCollection(*static_cast<TransferFunction*>(transfer), command, address,
                              [&command](TransferFunction& t, MonoArray* array, size_t index)
                              {
                                  // Stands in for an array slot when a type tree is generated:
                                  // TransferReferenceAt needs an address to load from, and here it
                                  // finds a null reference.
                                  MonoObject* none = nullptr;
                                  void* slot = array != nullptr
                                                   ? ManagedArrayElementAddress(array, sizeof(void*), index)
                                                   : static_cast<void*>(&none);
                                  TransferReferenceAt(t, command, command.elementClass, slot, "data");
                              });
}

template <class TransferFunction>
void TransferNestedCollection(const SerializationCommand& command, SerializationCommandProvider& provider,
                              void* transfer, GeneralMonoObject& target)
{
    // Consumed before any early return, as in TransferNestedObjectField. One provider serves all
    // elements, since NestedObject rewinds it each time.
    SerializationCommandProvider sub = provider.TakeSubQueue(command.subQueueCount);
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    const bool isStruct = command.elementTypeCode == 17; // MONO_TYPE_VALUETYPE
    TransferElementCollection(
        *static_cast<TransferFunction*>(transfer), command, address,
        [&](TransferFunction& t, MonoArray* array, size_t index)
        {
            NestedObject nested;
            nested.provider = &sub;
            MonoObject* temporary = nullptr;
            if (array == nullptr)
            {
                // The element a type tree describes: a default instance of the element class.
                temporary = CreateDefaultManagedInstance(command.elementClass);
                // This is a whole object with its own header, even for a struct class, so its
                // start is the base and no header size is subtracted.
                nested.target.owner = temporary;
                nested.target.base = reinterpret_cast<char*>(temporary);
            }
            else if (isStruct)
            {
                // The struct lies inside the array, so the array is the owner. With elements of 12
                // bytes starting at address 1000 and a 16-byte header, element 2 is at 1024 and
                // its base is 1008.
                nested.target.owner = reinterpret_cast<MonoObject*>(array);
                nested.target.base = ManagedArrayElementAddress(array, command.elementSize, index) -
                                     GetManagedObjectHeaderSize();
            }
            else
            {
                void* slot = ManagedArrayElementAddress(array, sizeof(void*), index);
                MonoObject* instance = LoadManagedReference(slot);
                // The slots of a newly made array are null, so when reading this is where each
                // element gets its instance before its fields are filled. When writing, null
                // elements of the existing array are replaced for good.
                if (instance == nullptr)
                {
                    instance = CreateDefaultManagedInstance(command.elementClass);
                    StoreManagedReference(slot, instance);
                }
                nested.target = GeneralMonoObject::FromObject(instance);
            }
            t.TransferWithTypeString(nested, "data", command.typeName, kNoTransferFlags);
        });
}

// The engine value a wrapper object in `slot` owns. A null wrapper is replaced by a default one (as
// nested classes are), so the field holds a value after any transfer.
template <class Native>
Native* WrappedValueAt(const SerializationCommand& command, MonoClass* klass, void* slot)
{
    MonoObject* wrapper = LoadManagedReference(slot);
    if (wrapper == nullptr)
    {
        wrapper = CreateDefaultManagedInstance(klass);
        if (wrapper == nullptr)
            return nullptr;
        StoreManagedReference(slot, wrapper);
    }
    Native* native = nullptr;
    // Only the pointer is copied out. The wrapper goes on owning the value, and callers must be
    // ready for null.
    std::memcpy(&native, reinterpret_cast<char*>(wrapper) + command.nativePointerOffset, sizeof(native));
    return native;
}

template <class TransferFunction, class Native>
void TransferWrappedValueField(const SerializationCommand& command, SerializationCommandProvider&,
                               void* transfer, GeneralMonoObject& target)
{
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    // The transfer works on the engine value itself, so nothing is stored back after a read: the
    // wrapper already points to it.
    if (Native* native = WrappedValueAt<Native>(command, command.fieldClass, address))
        static_cast<TransferFunction*>(transfer)->Transfer(*native, command.name, command.metaFlags);
}

template <class TransferFunction, class Native>
void TransferWrappedValueCollection(const SerializationCommand& command, SerializationCommandProvider&,
                                    void* transfer, GeneralMonoObject& target)
{
    char* address = target.FieldAddress(command.offset);
    if (address == nullptr)
        return;
    TransferElementCollection(*static_cast<TransferFunction*>(transfer), command, address,
                              [&command](TransferFunction& t, MonoArray* array, size_t index)
                              {
                                  // The default value a type tree describes when there is no
                                  // array; with an array this local is not used.
                                  Native described;
                                  Native* native =
                                      array != nullptr
                                          ? WrappedValueAt<Native>(
                                                command, command.elementClass,
                                                ManagedArrayElementAddress(array, sizeof(void*), index))
                                          : &described;
                                  if (native != nullptr)
                                      t.Transfer(*native, "data", kNoTransferFlags);
                              });
}

// Native must be the type the wrapper's pointer really refers to: the assertion checks only the
// kind, not that the two belong together.
template <class TransferFunction, ManagedFieldKind kKind, class Native>
void SetWrappedValueKind(SerializationCommandTable& table)
{
    static_assert(IsWrappedValueKind(kKind));
    table.field[kKind] = &TransferWrappedValueField<TransferFunction, Native>;
    table.collection[kKind] = &TransferWrappedValueCollection<TransferFunction, Native>;
}

// Does nothing for other transfers, yet fills its table slot for each of them. It runs at its
// place in the queue, so it must come before the fields it prepares.
template <class TransferFunction>
void CallBeforeSerialize(const SerializationCommand& command, SerializationCommandProvider&, void*,
                         GeneralMonoObject& target)
{
    if constexpr (TransferFunction::IsWriting() || TransferFunction::IsRemapPPtrTransfer())
        InvokeSerializationCallback(command.method, target.owner);
}

// Must come after the commands of the fields it depends on, since those are filled in queue order.
template <class TransferFunction>
void CallAfterDeserialize(const SerializationCommand& command, SerializationCommandProvider&, void*,
                          GeneralMonoObject& target)
{
    if constexpr (kReadsIntoObject<TransferFunction>)
        InvokeSerializationCallback(command.method, target.owner);
}

// The bool flag is derived from the kind and not from Native: kFieldBool and kFieldUInt8 both use
// uint8_t, but only the first has its bytes normalized.
template <class TransferFunction, ManagedFieldKind kKind, class Native>
void SetValueKind(SerializationCommandTable& table)
{
    // A managed bool field takes one byte; a wider Native would read and overwrite the fields next
    // to it.
    static_assert(sizeof(Native) == 1 || kKind != kFieldBool);
    table.field[kKind] = &TransferValueField<TransferFunction, Native, kKind == kFieldBool>;
    table.collection[kKind] = &TransferValueCollection<TransferFunction, Native, kKind == kFieldBool>;
}

template <class TransferFunction>
SerializationCommandTable MakeSerializationCommandTable()
{
    SerializationCommandTable table;
    SetValueKind<TransferFunction, kFieldBool, uint8_t>(table);
    // A managed char is one UTF-16 code unit, so it moves as a 16-bit number.
    SetValueKind<TransferFunction, kFieldChar, uint16_t>(table);
    SetValueKind<TransferFunction, kFieldSInt8, int8_t>(table);
    SetValueKind<TransferFunction, kFieldUInt8, uint8_t>(table);
    SetValueKind<TransferFunction, kFieldSInt16, int16_t>(table);
    SetValueKind<TransferFunction, kFieldUInt16, uint16_t>(table);
    SetValueKind<TransferFunction, kFieldSInt32, int32_t>(table);
    SetValueKind<TransferFunction, kFieldUInt32, uint32_t>(table);
    SetValueKind<TransferFunction, kFieldSInt64, int64_t>(table);
    SetValueKind<TransferFunction, kFieldUInt64, uint64_t>(table);
    SetValueKind<TransferFunction, kFieldFloat, float>(table);
    SetValueKind<TransferFunction, kFieldDouble, double>(table);
    SetValueKind<TransferFunction, kFieldVector2, Vector2f>(table);
    SetValueKind<TransferFunction, kFieldVector3, Vector3f>(table);
    SetValueKind<TransferFunction, kFieldVector4, Vector4f>(table);
    SetValueKind<TransferFunction, kFieldQuaternion, Quaternionf>(table);
    SetValueKind<TransferFunction, kFieldMatrix4x4, Matrix4x4f>(table);
    SetValueKind<TransferFunction, kFieldRect, Rectf>(table);
    SetValueKind<TransferFunction, kFieldBounds, AABB>(table);
    SetValueKind<TransferFunction, kFieldColor, ColorRGBAf>(table);
    SetValueKind<TransferFunction, kFieldColor32, ColorRGBA32>(table);
    SetValueKind<TransferFunction, kFieldLayerMask, LayerMaskBits>(table);
    table.field[kFieldString] = &TransferStringField<TransferFunction>;
    table.collection[kFieldString] = &TransferStringCollection<TransferFunction>;
    table.field[kFieldObjectReference] = &TransferReferenceField<TransferFunction>;
    table.collection[kFieldObjectReference] = &TransferReferenceCollection<TransferFunction>;
    SetWrappedValueKind<TransferFunction, kFieldAnimationCurve, AnimationCurve>(table);
    SetWrappedValueKind<TransferFunction, kFieldGradient, Gradient>(table);
    SetWrappedValueKind<TransferFunction, kFieldRectOffset, RectOffset>(table);
    // One function each is enough for all nested classes: what differs between them is in the
    // command and its sub-queue, not in the code.
    table.nestedObject = &TransferNestedObjectField<TransferFunction>;
    table.nestedCollection = &TransferNestedCollection<TransferFunction>;
    table.beforeSerialize = &CallBeforeSerialize<TransferFunction>;
    table.afterDeserialize = &CallAfterDeserialize<TransferFunction>;
    return table;
}
} // namespace ManagedSerialization

template <class TransferFunction>
const SerializationCommandTable& GetSerializationCommandTable()
{
    // One table for each transfer class, built on the first call. Initialization of a local static
    // is thread-safe, so several threads may ask for it at once, and the returned reference stays
    // valid afterwards.
    static const SerializationCommandTable s_Table =
        ManagedSerialization::MakeSerializationCommandTable<TransferFunction>();
    return s_Table;
}

// The signature of the queue a transfer function uses.
template <class TransferFunction>
constexpr TransferRequestSignature GetTransferRequestSignature()
{
    // The order of the tests matters: a safe read also reads, so without its own earlier branch it
    // would fall through to the last one and get a streamed queue. Only the streamed branches look
    // at kSwapsEndian; a swapping writer, for example, gets kTransferKindStreamedWriteSwapped with
    // flags 0.
    if constexpr (TransferFunction::IsGeneratingTypeTree())
        return {kTransferKindTypeTree, 0};
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return {kTransferKindRemapPPtr, kSignatureReferencesOnly};
    else if constexpr (TransferFunction::IsSafeBinaryRead())
        return {kTransferKindSafeRead, 0};
    else if constexpr (TransferFunction::IsWriting())
        return {TransferFunction::kSwapsEndian ? kTransferKindStreamedWriteSwapped
                                               : kTransferKindStreamedWrite,
                0};
    else
        return {TransferFunction::kSwapsEndian ? kTransferKindStreamedReadSwapped : kTransferKindStreamedRead,
                0};
}
