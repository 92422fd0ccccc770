// Reading one object: the fast streamed reader when the stored layout is the engine's own, the
// type-tree reader when it differs.
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr int32_t kScriptClassID = 114;
constexpr int kBuiltinResourceHideFlags = 63;
// Null until SetScriptClassNameFunction is called; DescribeScript then falls back to its generic
// text.
SerializedFile::ScriptClassNameFunction gScriptClassName = nullptr;

// Byte order is a template parameter, so ReadObject picks the variant once per object. The result
// is the distance from `start` to where the reader ended, which the caller compares with the
// stored size.
template <bool kSwap>
size_t ReadStreamed(Object& object, CacheReaderBase& source, const ResourceImageGroup& images, size_t start,
                    size_t size, TransferInstructionFlags flags)
{
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& reader = transfer.Init(flags);
    reader.InitRead(source, start, size);
    // Both byte orders get the file's images: big-endian objects refer to them the same way.
    reader.SetResourceImageGroup(&images);
    object.VirtualRedirectTransfer(transfer);
    return reader.End() - start;
}
} // namespace

// Compares the stored layout with the engine's current one and keeps the verdict in the type
// entry, so later objects of that type skip the work. Entries with mayCompare false stay
// kTypeNotCompared, which ReadObject treats like a mismatch: if they have a tree, they take the
// safe read.
void SerializedFile::CompareTypeOnce(Type& type, Object& object)
{
    if (!m_HasTypeTrees || type.compatibility != kTypeNotCompared || !type.mayCompare ||
        type.typeTree == nullptr)
        return;
    TypeTree current(kMemTempAlloc);
    GenerateTypeTree(object, current, m_Flags | kTransferTypeTreeForCompare);
    type.compatibility = IsStreamedBinaryCompatible(type.typeTree->Root(), current.Root())
                             ? kTypeStreamedCompatible
                             : kTypeNeedsSafeRead;
}

void SerializedFile::SetScriptClassNameFunction(ScriptClassNameFunction function)
{
    gScriptClassName = function;
}

// Builds the text used in a mismatch message. Each missing piece, from the name function to the
// script itself, leads to the same generic wording, so reporting cannot fail.
ZeltaStr SerializedFile::DescribeScript(const Type& type) const
{
    const ZeltaStr unknown("script unknown or not yet loaded");
    if (gScriptClassName == nullptr || type.scriptTypeIndex < 0 ||
        size_t(type.scriptTypeIndex) >= m_ScriptTypes.size())
        return unknown;
    const int32_t scriptID =
        LocalSerializedObjectIdentifierToInstanceID(m_ScriptTypes[size_t(type.scriptTypeIndex)]);
    if (scriptID == 0)
        return unknown;
    // Only a script that is already loaded: a message is no reason to load one, least of all from
    // inside a read.
    Object* script = nullptr;
    {
        // The lock covers only the pointer lookup and is released before the name function runs.
        Mutex::AutoLock lock(gCreateObjectMutex);
        script = Object::IDToPointer(scriptID);
    }
    ZeltaStr name;
    if (script == nullptr || !gScriptClassName(*script, name) || name.empty())
        return unknown;
    return FormatString("probably %s?", name.c_str());
}

void SerializedFile::ReportSizeMismatch(Object& object, const Type& type, size_t bytesRead,
                                        uint32_t expected) const
{
    if (object.GetClassID() == kScriptClassID)
    {
        ErrorStringObjectID(
            FormatString("A script behaviour (%s) has a different serialization layout when "
                         "loading. (Read %d bytes but expected %d bytes)\nDid you #ifdef "
                         "ZELTA_EDITOR a section of your serialized properties in any of your "
                         "scripts?",
                         DescribeScript(type).c_str(), int(bytesRead), int(expected)),
            object.GetInstanceID());
    }
    else
    {
        ErrorStringObjectID(
            FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but "
                         "expected %d bytes)",
                         object.GetClassName(), int(bytesRead), int(expected)),
            object.GetInstanceID());
    }
}

// Fills an already created object from its stored bytes and returns the type tree of its entry.
// Null comes back for an unknown path ID or a class mismatch, but also after a normal read of a
// type without a tree, so null alone does not mean failure.
const TypeTree* SerializedFile::ReadObject(int64_t pathID, ObjectCreationMode creationMode, bool isPersistent,
                                           bool* didSafeRead, Object& object)
{
    // Cleared before the early returns, so a caller never sees a stale value.
    if (didSafeRead != nullptr)
        *didSafeRead = false;
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return nullptr;
    // Not const, because CompareTypeOnce stores its verdict in the entry.
    Type& type = m_Types[info->typeIndex];
    // Reading another class's bytes into this object would misplace every field.
    if (object.GetClassID() != type.persistentTypeID)
    {
        ErrorStringObjectID(FormatString("The object %lld of '%s' is stored as class %d, not as '%s'.",
                                         static_cast<long long>(pathID), m_Path.c_str(),
                                         type.persistentTypeID, object.GetClassName()),
                            object.GetInstanceID());
        return nullptr;
    }
    // Must run before the choice of reader below, which depends on the verdict.
    CompareTypeOnce(type, object);

    object.SetIsPersistent(isPersistent);
    TransferInstructionFlags flags = m_Flags | kTransferPersistentIDs;
    if (m_Endianness != 0)
        flags |= kTransferSwapEndian;
    if (creationMode == kObjectCreateFromLoadingThread)
        flags |= kTransferOnLoadingThread;

    // byteStart already includes the file's data offset; m_ReadOffset shifts it to the place
    // within the source. A data offset of 4096, an object at 100 and a read offset of 1000 give
    // 5196.
    const size_t start = m_ReadOffset + info->byteStart;
    // Without a tree there is nothing to match fields against, so such types take the streamed
    // path whatever their verdict.
    if (type.typeTree != nullptr && type.compatibility != kTypeStreamedCompatible)
    {
        // Fields the stored layout lacks keep their reset values.
        object.Reset();
        SafeBinaryRead transfer;
        CachedReader& reader = transfer.Init(type.typeTree->Root(), start, info->byteSize, flags);
        reader.InitRead(*m_Source, start, info->byteSize);
        reader.SetResourceImageGroup(&m_ResourceImages);
        object.VirtualRedirectTransfer(transfer);
        const bool damaged = reader.IsOutOfBounds();
        const size_t end = reader.End();
        // Only a read beyond the object's bounds is reported here, unlike the exact size test of
        // the streamed path. The comparison of `end` and `start` keeps the unsigned subtraction
        // from wrapping.
        if (damaged)
            ReportSizeMismatch(object, type, end > start ? end - start : 0, info->byteSize);
        if (didSafeRead != nullptr)
            *didSafeRead = true;
    }
    else
    {
        const size_t read =
            m_Endianness != 0
                ? ReadStreamed<true>(object, *m_Source, m_ResourceImages, start, info->byteSize, flags)
                : ReadStreamed<false>(object, *m_Source, m_ResourceImages, start, info->byteSize, flags);
        // The streamed reader must consume exactly the stored size, so reading 60 of 64 bytes is
        // reported just like reading 68. The mismatch is only logged; the object keeps what was
        // read.
        if (read != info->byteSize)
            ReportSizeMismatch(object, type, read, info->byteSize);
    }
    // Done after the transfer, so that nothing read from the file can replace these flags.
    if ((m_Flags & kTransferBuiltinResources) != 0)
        object.SetHideFlags(kBuiltinResourceHideFlags);
    return type.typeTree;
}
