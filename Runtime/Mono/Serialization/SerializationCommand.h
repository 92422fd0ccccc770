#pragma once
// The prepared form of a managed class's serialization: for each serialized field one command (a
// function of the transfer kind plus the field's offset, name and classes), built once per class and
// transfer kind and run against every instance. A nested object's or a collection element's commands
// follow their own command directly, so running the parent consumes its sub-queue from the same
// provider.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

// Where a managed object's field data lies: `base + fieldOffset` is a field's address, with field
// offsets as the runtime reports them (counted from the start of a boxed object). For a struct
// embedded in another object (or in an array) the base is the struct's address less the object
// header, and `owner` is the object that holds it (what write barriers are told about).
struct GeneralMonoObject
{
    MonoObject* owner = nullptr;
    char* base = nullptr;

    static GeneralMonoObject FromObject(MonoObject* object)
    {
        return GeneralMonoObject{object, reinterpret_cast<char*>(object)};
    }
    bool IsNull() const { return base == nullptr; }
    char* FieldAddress(uint32_t offset) const { return base != nullptr ? base + offset : nullptr; }
};

class SerializationCommandProvider;
struct SerializationCommand;

// `transfer` is the transfer function the queue was built for.
using SerializationCommandFunction = void (*)(const SerializationCommand& command,
                                              SerializationCommandProvider& provider, void* transfer,
                                              GeneralMonoObject& target);

struct SerializationCommand
{
    SerializationCommandFunction function = nullptr;
    MonoClassField* field = nullptr;
    // The field's name (owned by the runtime's metadata) and its type-tree type name (owned by the
    // queue, or static).
    const char* name = nullptr;
    const char* typeName = nullptr;
    TransferMetaFlags metaFlags = kNoTransferFlags;
    uint32_t offset = 0;
    MonoClass* fieldClass = nullptr;
    // Collections: the element class and its runtime type code; for a List<T> the offsets of its
    // items array and its size inside the list object (0 for an array).
    MonoClass* elementClass = nullptr;
    int elementTypeCode = 0;
    uint32_t listItemsOffset = 0;
    uint32_t listSizeOffset = 0;
    // Elements of structs: the size of one element in the managed array.
    uint32_t elementSize = 0;
    // How many commands that follow make up the nested object's or element's sub-queue.
    uint32_t subQueueCount = 0;
    // The fewest bytes one value (for a collection, one element) takes in the streamed encoding:
    // bounds element counts read from data.
    uint32_t minimumSerializedSize = 0;
    // Wrapped engine values: where the wrapper object keeps its native pointer.
    uint32_t nativePointerOffset = 0;
    // The callback commands: the method to call.
    MonoMethod* method = nullptr;
    uint32_t reserved = 0;
};

class AllowNameConversions;

struct SerializationCommandQueue
{
    SerializationCommandQueue() = default;
    ~SerializationCommandQueue();
    SerializationCommandQueue(const SerializationCommandQueue&) = delete;
    SerializationCommandQueue& operator=(const SerializationCommandQueue&) = delete;

    dynamic_array<SerializationCommand> commands{kMemManagedSerialization};
    // The renames the fields declare (the FormerlySerializedAs attribute), for safe reading; null when
    // there are none.
    AllowNameConversions* renames = nullptr;
    // Type names built for the commands (PPtr names); a deque keeps their addresses stable.
    std::deque<ZeltaStr, stl_allocator<ZeltaStr, kMemManagedSerializationId>> names;
    // The fewest bytes one instance takes in the streamed encoding.
    uint32_t minimumSerializedSize = 0;

    const char* AddName(const char* text)
    {
        names.emplace_back(text);
        return names.back().c_str();
    }
};

// Hands out a queue's commands in order; nested sub-queues are taken as providers of their own.
class SerializationCommandProvider
{
public:
    SerializationCommandProvider() = default;
    SerializationCommandProvider(const SerializationCommand* begin, const SerializationCommand* end)
        : m_Begin(begin), m_End(end), m_Cursor(begin)
    {
    }
    explicit SerializationCommandProvider(const SerializationCommandQueue& queue)
        : SerializationCommandProvider(queue.commands.begin(), queue.commands.end())
    {
    }

    bool HasNext() const { return m_Cursor != m_End; }
    const SerializationCommand& Next() { return *m_Cursor++; }
    // The next `count` commands as a provider of their own; this provider moves past them.
    SerializationCommandProvider TakeSubQueue(uint32_t count)
    {
        const size_t available = size_t(m_End - m_Cursor);
        const SerializationCommand* begin = m_Cursor;
        m_Cursor += count <= available ? count : available;
        return SerializationCommandProvider(begin, m_Cursor);
    }
    void Rewind() { m_Cursor = m_Begin; }

private:
    const SerializationCommand* m_Begin = nullptr;
    const SerializationCommand* m_End = nullptr;
    const SerializationCommand* m_Cursor = nullptr;
};

// Which transfer a queue serves: the transfer function, and flags (kSignatureReferencesOnly: only
// fields that can hold object references, for the reference walk).
enum SerializationTransferKind
{
    kTransferKindStreamedWrite = 0,
    kTransferKindStreamedRead = 1,
    kTransferKindStreamedReadSwapped = 2,
    kTransferKindStreamedWriteSwapped = 3,
    kTransferKindSafeRead = 4,
    kTransferKindRemapPPtr = 5,
    kTransferKindTypeTree = 6,
};
inline constexpr uint32_t kSignatureReferencesOnly = 1;

struct TransferRequestSignature
{
    SerializationTransferKind kind = kTransferKindStreamedWrite;
    uint32_t flags = 0;

    bool operator==(const TransferRequestSignature& other) const
    {
        return kind == other.kind && flags == other.flags;
    }
};

// The per-class cache hung on the class's script cache: up to kMaxCachedQueues (signature, queue)
// pairs, immutable once installed.
struct CachedSerializationData
{
    static constexpr int kMaxCachedQueues = 8;
    struct Entry
    {
        TransferRequestSignature signature;
        SerializationCommandQueue* queue = nullptr;
    };
    Entry entries[kMaxCachedQueues];
    int count = 0;
    // Whether building any of the queues logged the depth warning.
    bool depthWarningIssued = false;

    // False when all slots are taken (the queue is not kept).
    bool Add(const TransferRequestSignature& signature, SerializationCommandQueue* queue);
    const SerializationCommandQueue* Find(const TransferRequestSignature& signature) const;
};
