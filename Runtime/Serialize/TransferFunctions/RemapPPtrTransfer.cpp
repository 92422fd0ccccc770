/*
 * Passes references through the functor, which must be set first, and keeps the stack of meta
 * flags it receives. The header's Transfer pushes a field's flags, visits the field and pops them
 * again; each change refreshes the cached top used for the functor call.
 */
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include "Runtime/Logging/LogAssert.h"

RemapPPtrTransfer::RemapPPtrTransfer(TransferInstructionFlags flags, bool writeBack)
    : TransferBase(flags), m_WriteBack(writeBack), m_MetaFlags(kMemTempAlloc)
{
    m_MetaFlags.reserve(16);
    m_MetaFlags.push_back(kNoTransferFlags);
}

// The functor is called even without write-back, so it can merely observe references.
bool RemapPPtrTransfer::RemapInstanceID(int32_t& instanceID)
{
    const int32_t newInstanceID = GetNewInstanceIDforOldInstanceID(instanceID);
    if (m_WriteBack)
        instanceID = newInstanceID;
    return m_WriteBack;
}

int32_t RemapPPtrTransfer::GetNewInstanceIDforOldInstanceID(int32_t oldInstanceID)
{
    if (m_Functor == nullptr)
    {
        AssertString("RemapPPtrTransfer has no functor to generate instance identifiers");
        return oldInstanceID;
    }
    return m_Functor->GenerateInstanceID(oldInstanceID, m_CachedMetaFlags);
}

void RemapPPtrTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    m_MetaFlags.back() = m_MetaFlags.back() | flags;
    m_CachedMetaFlags = m_MetaFlags.back();
}

void RemapPPtrTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    // Enclosing flags are merged in: with 1 on top, pushing 4 stores 5, and the pop brings back 1.
    m_MetaFlags.push_back(flags | m_CachedMetaFlags);
    m_CachedMetaFlags = m_MetaFlags.back();
}

void RemapPPtrTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unbalanced pop is a contract breach, not a reason to underflow.
    if (m_MetaFlags.size() <= 1)
    {
        AssertString("RemapPPtrTransfer::PopMetaFlag without a matching push");
        return;
    }
    m_MetaFlags.pop_back();
    m_CachedMetaFlags = m_MetaFlags.back();
}
