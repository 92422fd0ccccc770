/*
 * Moves objects to and from their serialized bytes in memory, and uses this to find out what a
 * class stores by default. GetClassDefaults makes a temporary object of the named class, resets
 * it, keeps its type tree and bytes, and destroys it again.
 */
#include "Tools/Build/ObjectDefaults.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

bool SerializeObjectForFile(Object& object, TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    tree.Reset();
    // The tree is generated with the same transfer flag as the bytes below, so that it describes
    // exactly what gets written.
    GenerateTypeTree(object, tree, kTransferPersistentIDs);
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& writer = transfer.Init(kTransferPersistentIDs, BuildTargetSelection::InMemoryCopy());
    writer.InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    const size_t position = writer.GetPosition();
    // The size is compared only after CompleteWriting has succeeded.
    return writer.CompleteWriting() && position == bytes.size();
}

bool ReadObjectFromBytes(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> transfer;
    CachedReader& reader = transfer.Init(kNoTransferInstructionFlags);
    reader.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    const size_t end = reader.End();
    // Bytes left over or missing mean that the data does not match the class. The object has
    // already been changed by then.
    return end == bytes.size();
}

bool GetClassDefaults(const char* className, ClassDefaults& out, ZeltaStr& error)
{
    const RTTI* type = RTTI::FindTypeByName(className);
    if (type == nullptr)
    {
        error = ZeltaStr("unknown class '") + className + "'";
        return false;
    }
    if (type->IsAbstract())
    {
        error = ZeltaStr("class '") + className + "' is abstract";
        return false;
    }
    Object* object = Object::Produce(type, 0, kMemBaseObject, kObjectCreateDefault);
    if (object == nullptr)
    {
        error = ZeltaStr("class '") + className + "' cannot be made";
        return false;
    }
    object->Reset();
    out.type = type;
    const bool ok = SerializeObjectForFile(*object, out.tree, out.bytes);
    // Destroyed whether or not writing succeeded, as `out` refers only to the type and not to the
    // object.
    DestroySingleObject(object);
    if (!ok)
        error = ZeltaStr("class '") + className + "' did not write itself";
    return ok;
}
