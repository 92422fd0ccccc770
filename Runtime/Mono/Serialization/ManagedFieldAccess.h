#pragma once
// The managed-memory operations the serialization commands share: strings to and from UTF-8,
// references stored through the collector's write barrier, arrays and lists, default instances, and
// object references to and from instance identifiers.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Mono/Serialization/SerializationCommand.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

// Bytes before a boxed object's first field (field offsets count them).
size_t GetManagedObjectHeaderSize();

// A null string reads as "".
void ManagedStringToUtf8(MonoString* string, ZeltaStr& out);
// Never null: bytes that do not form UTF-8 read as U+FFFD each.
MonoString* Utf8ToManagedString(const char* text, size_t length);

// Stores a reference at `address` (inside a managed object or array) through the write barrier.
void StoreManagedReference(void* address, MonoObject* value);
MonoObject* LoadManagedReference(const void* address);

// A new instance of `klass` with its default constructor run (an exception from it is logged); null
// only when the runtime cannot allocate one.
MonoObject* CreateDefaultManagedInstance(MonoClass* klass);

// A collection field's current array and element count (a null collection is empty).
struct ManagedCollectionView
{
    MonoArray* array = nullptr;
    size_t count = 0;
};
ManagedCollectionView ReadManagedCollection(const SerializationCommand& command, const void* fieldAddress);
MonoArray* NewManagedArray(MonoClass* elementClass, size_t count);
// Makes the field hold `array` with `count` elements: an array field gets the array, a list (created
// when the field is null) gets it as its items and `count` as its size.
void StoreManagedCollection(const SerializationCommand& command, void* fieldAddress, MonoArray* array,
                            size_t count);
char* ManagedArrayElementAddress(MonoArray* array, size_t elementSize, size_t index);

// The instance identifier a reference field stores: 0 for null and for wrappers of destroyed objects.
int32_t ManagedObjectToInstanceID(MonoObject* wrapper);
// How a stored identifier that names no object reads. Without it: null. With it: a wrapper of
// `wrapperClass` (the field's class when null) that stands for no engine object but holds the
// identifier read, so scripts see it equal to null while its GetInstanceID() still tells which object
// was referenced. No wrapper is made of an abstract class, for identifier 0, or for an identifier of
// a live object of another class (the wrapper would reach that object).
struct ManagedNullWrapperData
{
    MonoClass* wrapperClass = nullptr;
};

// The wrapper to store in a field of class `klass` for `instanceID`: null (or the null wrapper) when
// the object is missing or not of the field's class. Reading from a file (kTransferPersistentIDs)
// preallocates objects not loaded yet, under the creation lock, on the loading thread too
// (kTransferOnLoadingThread).
MonoObject* TransferPPtrToMonoObject(int32_t instanceID, MonoClass* klass,
                                     const ManagedNullWrapperData* nullWrapperData,
                                     TransferInstructionFlags flags);

// Calls a serialization callback on `instance`; an exception is logged.
void InvokeSerializationCallback(MonoMethod* method, MonoObject* instance);
