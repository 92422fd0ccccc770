/*
 * Keeps two maps that mirror each other, one from file identity to instance identifier and one
 * back, plus at most one arithmetic range that answers for a file without map entries. Lookups in
 * both directions try the maps first and the range second, so an explicit mapping overrides the
 * range. New identifiers and new ranges both start above m_HighestInstanceID, which this code only
 * ever raises. Code that changes one map must change the other in the same call, or the two
 * directions disagree.
 */
#include "Runtime/Serialize/Remapper.h"

#include <limits>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"

// Both maps allocate their nodes from m_Pool, so the pool is declared ahead of them: it is built
// first and destroyed last, after the maps have given their nodes back.
Remapper::Remapper()
    : m_Pool("Remapper pool", kMemPersistentManager),
      m_IdentifierToInstanceID(IdentifierToID::key_compare(), IdentifierToID::allocator_type(&m_Pool)),
      m_InstanceIDToIdentifier(IDToIdentifier::key_compare(), IDToIdentifier::allocator_type(&m_Pool))
{
}

bool Remapper::InPreallocatedRange(int32_t instanceID) const
{
    // The range holds every second number. With first 12 and last 18 the members are 12, 14, 16
    // and 18; 15 lies between the bounds but fails the parity test.
    return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedFirst &&
           instanceID <= m_PreallocatedLast && ((instanceID - m_PreallocatedFirst) & 1) == 0;
}

bool Remapper::InPreallocatedRange(const SerializedObjectIdentifier& identifier) const
{
    // Only local identifiers the range was made for: any other would land on an identifier that
    // belongs to a later file, giving two identities one instance identifier.
    return m_PreallocatedFileIndex != -1 && identifier.serializedFileIndex == m_PreallocatedFileIndex &&
           identifier.localIdentifierInFile >= 0 &&
           identifier.localIdentifierInFile <= m_PreallocatedHighestLocal;
}

int32_t Remapper::GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    IdentifierToID::iterator found = m_IdentifierToInstanceID.find(identifier);
    if (found != m_IdentifierToInstanceID.end())
        return found->second;
    // The slot is computed and no entry is stored. With first 12, local identifier 3 gives 12 + 2
    // * 3 = 18.
    if (InPreallocatedRange(identifier))
        return m_PreallocatedFirst + static_cast<int32_t>(2 * identifier.localIdentifierInFile);
    // Tested before the addition, because signed overflow is undefined. On failure the maps are
    // left as they were and the caller gets 0, as it does for file index -1.
    if (m_HighestInstanceID > std::numeric_limits<int32_t>::max() - 2)
    {
        ErrorString("Out of instance identifiers for file objects");
        return 0;
    }
    m_HighestInstanceID += 2;
    m_IdentifierToInstanceID.emplace(identifier, m_HighestInstanceID);
    m_InstanceIDToIdentifier.emplace(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID,
                                                      SerializedObjectIdentifier& out) const
{
    IDToIdentifier::const_iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found != m_InstanceIDToIdentifier.end())
    {
        out = found->second;
        return true;
    }
    if (InPreallocatedRange(instanceID))
    {
        // Reverses the slot arithmetic: with first 12, identifier 16 gives local identifier (16 -
        // 12) / 2 = 2.
        const SerializedObjectIdentifier identifier(m_PreallocatedFileIndex,
                                                    (instanceID - m_PreallocatedFirst) / 2);
        // A slot whose identity was mapped elsewhere before the range was made is never handed out.
        if (m_IdentifierToInstanceID.find(identifier) == m_IdentifierToInstanceID.end())
        {
            out = identifier;
            return true;
        }
    }
    out = SerializedObjectIdentifier();
    return false;
}

void Remapper::SetupRemapping(int32_t instanceID, const SerializedObjectIdentifier& identifier)
{
    // Old pairs go first because emplace leaves an existing key untouched. Remove also has to run
    // before the lookup below: it may erase this very identifier's entry, which would invalidate
    // an iterator found earlier.
    Remove(instanceID);
    IdentifierToID::iterator previous = m_IdentifierToInstanceID.find(identifier);
    if (previous != m_IdentifierToInstanceID.end())
    {
        // The reverse entry is erased while previous is still valid, since its key is read from
        // that node.
        m_InstanceIDToIdentifier.erase(previous->second);
        m_IdentifierToInstanceID.erase(previous);
    }
    m_IdentifierToInstanceID.emplace(identifier, instanceID);
    m_InstanceIDToIdentifier.emplace(instanceID, identifier);
    // Keeps later identifiers above this one, and even. Mapping 7 while the highest is 4 raises it
    // to 8, so the next new identifier is 10. A lower or negative identifier changes nothing here.
    if (instanceID > m_HighestInstanceID)
        m_HighestInstanceID = instanceID + (instanceID & 1);
}

void Remapper::Remove(int32_t instanceID)
{
    IDToIdentifier::iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
        return;
    // The identity is read out of the reverse entry, so that entry is erased last.
    m_IdentifierToInstanceID.erase(found->second);
    m_InstanceIDToIdentifier.erase(found);
}

bool Remapper::PreallocateIDs(int64_t highestLocalID, int32_t fileIndex, int32_t& first, int32_t& last)
{
    const int64_t kMax = std::numeric_limits<int32_t>::max();
    // Computed in 64 bits so that adding 2 near the 32-bit limit cannot overflow.
    const int64_t firstID = static_cast<int64_t>(m_HighestInstanceID) + 2;
    // The space left is halved instead of doubling highestLocalID, which could overflow for a huge
    // local identifier. Failure returns before any member changes, so an earlier range stays in
    // force.
    if (fileIndex < 0 || highestLocalID < 0 || highestLocalID > (kMax - firstID) / 2)
    {
        first = last = 0;
        return false;
    }
    m_PreallocatedFirst = static_cast<int32_t>(firstID);
    m_PreallocatedLast = static_cast<int32_t>(firstID + 2 * highestLocalID);
    m_PreallocatedHighestLocal = highestLocalID;
    m_PreallocatedFileIndex = fileIndex;
    // Moves generation past the whole range. With the highest at 10 and highestLocalID 3, the
    // range is 12 to 18 and the next generated identifier is 20.
    m_HighestInstanceID = m_PreallocatedLast;
    first = m_PreallocatedFirst;
    last = m_PreallocatedLast;
    return true;
}

void Remapper::ClearPreallocateIDs()
{
    // m_HighestInstanceID is not lowered, so generation does not hand out the range's identifiers
    // again. Those without a map entry stop resolving from here on.
    m_PreallocatedFileIndex = -1;
    m_PreallocatedFirst = m_PreallocatedLast = 0;
    m_PreallocatedHighestLocal = 0;
}

bool Remapper::IsPreallocatedID(int32_t instanceID) const
{
    return InPreallocatedRange(instanceID);
}

void Remapper::GetAllLoadedObjectsForSerializedFileIndex(int32_t fileIndex, InstanceIDList& out) const
{
    // The smallest local identifier makes lower_bound land on the file's first entry. This relies
    // on identities sorting by file index before local identifier, which keeps a file's entries
    // adjacent.
    const SerializedObjectIdentifier begin(fileIndex, std::numeric_limits<int64_t>::min());
    for (IdentifierToID::const_iterator it = m_IdentifierToInstanceID.lower_bound(begin);
         it != m_IdentifierToInstanceID.end() && it->first.serializedFileIndex == fileIndex; ++it)
    {
        if (Object::IDToPointer(it->second) != nullptr)
            out.push_back(it->second);
    }
}

void Remapper::RemoveCompleteSerializedFileIndex(int32_t fileIndex, InstanceIDList& removed)
{
    const SerializedObjectIdentifier begin(fileIndex, std::numeric_limits<int64_t>::min());
    IdentifierToID::iterator it = m_IdentifierToInstanceID.lower_bound(begin);
    while (it != m_IdentifierToInstanceID.end() && it->first.serializedFileIndex == fileIndex)
    {
        // The identifier is reported and its reverse entry dropped before the node holding it
        // goes. Erase returns the following entry, so the loop never advances an erased iterator.
        removed.push_back(it->second);
        m_InstanceIDToIdentifier.erase(it->second);
        it = m_IdentifierToInstanceID.erase(it);
    }
}

bool Remapper::IsInstanceIDMappedToAnything(int32_t instanceID) const
{
    SerializedObjectIdentifier ignored;
    return InstanceIDToSerializedObjectIdentifier(instanceID, ignored);
}

bool Remapper::IsSerializedObjectIdentifierMappedToAnything(
    const SerializedObjectIdentifier& identifier) const
{
    // True for an identity in the range even if its identifier was never asked for, and nothing is
    // generated by asking.
    return m_IdentifierToInstanceID.find(identifier) != m_IdentifierToInstanceID.end() ||
           InPreallocatedRange(identifier);
}
