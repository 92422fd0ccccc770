#pragma once
// The common part of every transfer function. A class's Transfer template is instantiated once per
// transfer function, so these queries are plain (mostly constant) calls: each transfer function
// hides the ones whose answer differs for it. Nothing here is virtual.
//
// The protocol every transfer function offers to the classes it visits:
//   Transfer(value, "m_Name", metaFlags = 0)      a field; the name is its on-disk key
//   TransferWithTypeString(value, name, type, m)  a field whose type-tree type name is given
//   TransferBasicData(value)                      a basic value without a node of its own
//   TransferSTLStyleArray(container, metaFlags)   count then elements (SerializeTraits calls it)
//   TransferSTLStyleMap(map, metaFlags)           count then (first, second) pairs
//   Align()                                       round the stream position up to a multiple of 4
//   TransferTypeless(&size, name, metaFlags)      the byte count of a raw blob
//   TransferTypelessData(size, data, metaFlags)   the blob itself, then Align (nothing for size 0)
//   TransferResourceImage(kind, name, info, data, size, instanceID, type)
//   TransferRoot(object, className)               the body of an object's VirtualRedirectTransfer
//   SetVersion(n), IsCurrentVersion(), IsOldVersion(n), IsVersionSmallerOrEqual(n)
//   IsReading(), IsWriting(), IsReadingPPtr(), IsWritingPPtr(), IsRemapPPtrTransfer()
#include <cstdint>

#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(TransferInstructionFlags flags = kNoTransferInstructionFlags) : m_Flags(flags) {}

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool HasFlag(TransferInstructionFlags flag) const { return (m_Flags & flag) != 0; }
    // PPtrs travel as (file ID, path ID) and are converted through the persistent identifiers.
    bool NeedsInstanceIDRemapping() const { return HasFlag(kTransferPersistentIDs); }
    bool ConvertEndianess() const { return HasFlag(kTransferSwapEndian); }
    bool IsSerializingForCopy() const { return HasFlag(kTransferForCopy); }
    bool IsOnLoadingThread() const { return HasFlag(kTransferOnLoadingThread); }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsReadingPPtr() { return false; }
    static constexpr bool IsWritingPPtr() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsGeneratingTypeTree() { return false; }
    static constexpr bool IsSafeBinaryRead() { return false; }

    // Version-dependent layouts: only a reader that sees the stored version (the type-tree reader)
    // answers anything but "current".
    void SetVersion(int) {}
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsOldVersion(int) { return false; }
    static constexpr bool IsVersionSmallerOrEqual(int) { return false; }

    // Meta flags for the next field (only the reference walk and the type-tree generator keep them).
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() {}

    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

protected:
    TransferInstructionFlags m_Flags;
    void* m_UserData = nullptr;
};
