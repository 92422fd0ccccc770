/*
 * Finds everything an object strongly references by running a remapping transfer over it that
 * changes nothing. Each reference the transfer meets is passed to the functor, which records new
 * identifiers and puts them on a pending stack; the loop in CollectPPtrs pops and walks them until
 * none are left. The second overload resolves the resulting set to pointers.
 */
#include "Runtime/Serialize/CollectPPtrs.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

namespace
{
// Returns every identifier unchanged; a strong reference to an object not yet collected is recorded
// and queued, so the walk over that object happens later from the loop instead of recursively.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    IDCollectorFunctor(InstanceIDSet& ids, dynamic_array<int32_t>& pending) : m_IDs(ids), m_Pending(pending)
    {
    }

    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) override
    {
        if ((metaFlags & kMetaStrongReference) == 0 || oldInstanceID == 0)
            return oldInstanceID;
        // This ends cycles: with A referencing B and B referencing A, the second sight of A queues
        // nothing.
        if (m_IDs.count(oldInstanceID) != 0)
            return oldInstanceID;
        if (InstanceIDToObject(oldInstanceID) == nullptr)
            return oldInstanceID;
        m_IDs.insert(oldInstanceID);
        m_Pending.push_back(oldInstanceID);
        return oldInstanceID;
    }

private:
    InstanceIDSet& m_IDs;
    dynamic_array<int32_t>& m_Pending;
};
} // namespace

void CollectPPtrs(Object& object, InstanceIDSet& ids)
{
    dynamic_array<int32_t> pending(kMemTempAlloc);
    IDCollectorFunctor functor(ids, pending);
    // The start object goes through the same test as a reference, so if its identifier is already
    // in the set nothing is walked.
    functor.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        Object* current = InstanceIDToObject(id);
        if (current == nullptr)
            continue;
        RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(&functor);
        current->VirtualRedirectTransfer(transfer);
    }
}

void CollectPPtrs(Object& object, ObjectPointerList& objects)
{
    InstanceIDSet ids;
    CollectPPtrs(object, ids);
    for (int32_t id : ids)
        if (Object* found = InstanceIDToObject(id))
            objects.push_back(found);
}
