/*
 * Keeps the registry of type records and hands out their run-time indices. Every registration call
 * that takes a record goes through Insert, which fills the record and enters it in the identifier
 * map and, unless it is stripped, in the name map. InitializeAllTypes then turns the base pointers
 * into a depth-first numbering, so a type and its descendants occupy one contiguous range of the
 * run-time array. Register first, then number, then ask for derived classes or indices: until the
 * numbering has run, records carry the default index. Stub records for unregistered identifiers
 * live in a map of their own behind a read-write lock.
 */
#include "Runtime/BaseClasses/TypeInfoManager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

RTTI::RuntimeTypeArray RTTI::ms_runtimeTypes;
TypeManager* TypeManager::ms_Instance = nullptr;

namespace
{
// -1 and -2 are the maps' empty and deleted keys; no type may ever use them, and negative
// identifiers are not class identifiers at all.
bool IsStorableID(int32_t id)
{
    return id >= 0;
}
} // namespace

// Only a reference to the array is kept, so the array must outlive the manager.
TypeManager::TypeManager(RTTI::RuntimeTypeArray& runtimeTypes) : m_RuntimeTypes(runtimeTypes)
{
    // A dense hash map needs its empty key before the first insertion and its deleted key before
    // the first erase, so both are set here, ahead of any registration.
    m_IdMap.set_empty_key(-1);
    m_IdMap.set_deleted_key(-2);
    m_Stubs.set_empty_key(-1);
    m_Stubs.set_deleted_key(-2);
    m_Reserved.set_empty_key(-1);
    m_Reserved.set_deleted_key(-2);
    // Names are never empty (RegisterType refuses them), so the empty view is free as a key.
    m_NameMap.set_empty_key(std::string_view());
}

// Stubs are the only records allocated here. Registered records belong to whoever passed them in
// and are left alone.
TypeManager::~TypeManager()
{
    for (auto& entry : m_Stubs)
    {
        RTTI* stub = entry.second;
        ZELTA_DELETE(stub, kMemBaseObject);
    }
}

void TypeManager::InitializeGlobalInstance()
{
    if (ms_Instance == nullptr)
        ms_Instance = ZELTA_NEW(TypeManager, kMemBaseObject)(RTTI::ms_runtimeTypes);
}

void TypeManager::CleanupGlobalInstance()
{
    ZELTA_DELETE(ms_Instance, kMemBaseObject);
}

TypeManager& TypeManager::Get()
{
    InitializeGlobalInstance();
    return *ms_Instance;
}

// True means the identifier is free. Registered types, stripped ones included, and reserved
// identifiers all block it.
bool TypeManager::CheckClassIDConflict(int32_t id, const char* name) const
{
    const char* other = nullptr;
    if (auto found = m_IdMap.find(id); found != m_IdMap.end())
        other = found->second->className;
    else if (auto reserved = m_Reserved.find(id); reserved != m_Reserved.end())
        other = reserved->second;
    if (other == nullptr)
        return true;
    FatalErrorString(
        Format("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.", id,
               name, other));
    return false;
}

// Common path of the registration calls. All checks come before the first write, so a refusal
// leaves the record, the maps and the highest identifier as they were.
bool TypeManager::Insert(int32_t id, RTTI* type, const RTTI& init)
{
    // The range test has to precede the conflict check, because that check looks the identifier up
    // in maps where -1 and -2 are special keys.
    if (!IsStorableID(id) || type == nullptr || init.className == nullptr || init.className[0] == '\0')
    {
        ErrorString(Format("Cannot register a type with class ID %d and no name or record.", id));
        return false;
    }
    if (!CheckClassIDConflict(id, init.className))
        return false;
    // Stripped types skip this test because they never enter the name map, so a stripped type may
    // share its name with another type.
    if (!init.isStripped && m_NameMap.find(init.className) != m_NameMap.end())
    {
        FatalErrorString(
            Format("Class name %s (ClassID %d) conflicts with that of another class (ClassID %d).",
                   init.className, id, m_NameMap.find(init.className)->second->persistentTypeID));
        return false;
    }
    *type = init;
    type->persistentTypeID = id;
    // Whatever indices came in with the initial values are dropped; only InitializeAllTypes
    // assigns valid ones.
    type->derivedFromInfo = RTTI::DerivedFromInfo();
    m_IdMap[id] = type;
    m_Registered.push_back(type);
    m_HighestID = std::max(m_HighestID, id);
    // The key is a view of className and not a copy, so that string must live as long as the
    // registry.
    if (!type->isStripped)
        m_NameMap[type->className] = type;
    return true;
}

bool TypeManager::RegisterType(const TypeRegistrationDesc& desc)
{
    // Callbacks are stored only after Insert succeeds, so a refused duplicate cannot replace the
    // callbacks of the identifier's holder. Success also proves the identifier is not negative,
    // which makes the cast to an index below valid.
    if (!Insert(desc.init.persistentTypeID, desc.type, desc.init))
        return false;
    if (desc.initCallback || desc.postInitCallback || desc.cleanupCallback)
    {
        const size_t index = static_cast<size_t>(desc.init.persistentTypeID);
        // The table is indexed by identifier: 114 as the highest so far gives 115 entries. The
        // gaps hold null callbacks, which CallCallbacks skips.
        if (m_Callbacks.size() <= index)
            m_Callbacks.resize(index + 1);
        m_Callbacks[index] = {desc.initCallback, desc.postInitCallback, desc.cleanupCallback};
    }
    return true;
}

// The record can be found by identifier but not by name, and its identifier is blocked for other
// types.
bool TypeManager::RegisterStrippedTypeInfo(int32_t id, RTTI* type, const char* name,
                                           const char* classNamespace)
{
    RTTI init;
    init.className = name;
    init.classNamespace = classNamespace;
    init.isStripped = true;
    return Insert(id, type, init);
}

bool TypeManager::RegisterNonClassType(int32_t id, RTTI* type, const char* name, const char* classNamespace)
{
    RTTI init;
    init.className = name;
    init.classNamespace = classNamespace;
    init.size = 0;
    return Insert(id, type, init);
}

// Blocks an identifier without giving it a record, so ClassIDToTypeInfo still returns null for it.
// A second reservation of the same identifier is refused, even under the same name.
bool TypeManager::RegisterReservedPersistentTypeID(int32_t id, const char* name)
{
    if (!IsStorableID(id) || !CheckClassIDConflict(id, name))
        return false;
    m_Reserved[id] = name;
    return true;
}

// Call this after registration: unknown identifiers are ignored, and Insert overwrites the whole
// record, this flag included.
void TypeManager::MarkDeprecated(int32_t id)
{
    if (RTTI* type = ClassIDToTypeInfo(id))
        type->isDeprecated = true;
}

namespace
{
struct TypeNode
{
    RTTI* type;
    int firstChild;
    int nextSibling;
};
using NodeArray = std::vector<TypeNode, stl_allocator<TypeNode, kMemTempAllocId>>;

// During building a type's index is its node number; a base is added before its children.
int AddTypeNode(NodeArray& nodes, RTTI* type)
{
    // An index other than the default means the type already has a node, perhaps added earlier as
    // the base of another type.
    if (type->derivedFromInfo.typeIndex != RTTI::DefaultTypeIndex)
        return static_cast<int>(type->derivedFromInfo.typeIndex);
    const int parent = type->base != nullptr ? AddTypeNode(nodes, type->base) : -1;
    // Read after the recursion, which may itself have appended nodes.
    const int index = static_cast<int>(nodes.size());
    nodes.push_back({type, -1, -1});
    type->derivedFromInfo.typeIndex = static_cast<uint32_t>(index);
    if (parent < 0)
        return index;
    // Children are kept in ascending strcmp order so that the numbering does not depend on the
    // order of registration.
    int* link = &nodes[parent].firstChild;
    // The walk holds a pointer to the link and not to the node, so inserting at the head needs no
    // special case. With children Alpha and Gamma, Beta stops at Alpha's nextSibling, takes Gamma
    // as its own sibling and is stored in that link. No node is appended during the walk, so the
    // pointer stays valid.
    while (*link >= 0 && std::strcmp(nodes[*link].type->className, type->className) < 0)
        link = &nodes[*link].nextSibling;
    nodes[index].nextSibling = *link;
    *link = index;
    return index;
}

// Numbers a node before its children and returns the size of the subtree, the node itself
// included. For a root R with children A and B, where A has one child A1, starting at 0: R gets 0,
// A 1, A1 2 and B 3; the counts are 4 for R, 2 for A and 1 for each leaf.
uint32_t NumberSubtree(NodeArray& nodes, int node, uint32_t next, RTTI::RuntimeTypeArray& runtimeTypes)
{
    RTTI* type = nodes[node].type;
    type->derivedFromInfo.typeIndex = next;
    runtimeTypes.types[next] = type;
    uint32_t count = 1;
    for (int child = nodes[node].firstChild; child >= 0; child = nodes[child].nextSibling)
        count += NumberSubtree(nodes, child, next + count, runtimeTypes);
    type->derivedFromInfo.descendantCount = count;
    return count;
}
} // namespace

bool TypeManager::InitializeAllTypes()
{
    // A copy is sorted because m_Registered must stay in registration order for the
    // case-insensitive name scan.
    std::vector<RTTI*, stl_allocator<RTTI*, kMemTempAllocId>> ordered(m_Registered.begin(),
                                                                      m_Registered.end());
    // Ascending identifiers, so that separate roots (the non-class types) are numbered the same way
    // in every run.
    std::sort(ordered.begin(), ordered.end(),
              [](const RTTI* a, const RTTI* b) { return a->persistentTypeID < b->persistentTypeID; });
    // AddTypeNode takes any index but the default for a node number, so indices from an earlier
    // run must go first.
    for (RTTI* type : ordered)
        type->derivedFromInfo = RTTI::DerivedFromInfo();

    NodeArray nodes;
    for (RTTI* type : ordered)
    {
        // A stripped type gets no node of its own accord, only when a type that is not stripped
        // names it as a base.
        if (!type->isStripped)
            AddTypeNode(nodes, type);
    }
    // The indices still hold node numbers. Resetting them lets the numbering loop below recognise
    // types not yet reached, and leaves no node number behind when the size check fails.
    for (TypeNode& node : nodes)
        node.type->derivedFromInfo = RTTI::DerivedFromInfo();
    if (nodes.size() > RTTI::kMaxRuntimeTypeCount)
    {
        ErrorString(Format("%u types are registered but only %u run-time type slots exist.",
                           static_cast<unsigned>(nodes.size()), RTTI::kMaxRuntimeTypeCount));
        return false;
    }

    uint32_t total = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Bases precede their children in the array, so a node still without an index here is a
        // root; everything below a root was numbered along with it.
        if (nodes[i].type->derivedFromInfo.typeIndex == RTTI::DefaultTypeIndex)
            total += NumberSubtree(nodes, static_cast<int>(i), total, m_RuntimeTypes);
    }
    m_RuntimeTypes.count = total;

    // Refilled with the default pair, so identifiers without a numbered type read as unknown.
    m_ClassInfo.assign(kClassTableSize, RTTI::DerivedFromInfo());
    m_NonClassInfo.assign(kNonClassTableSize, RTTI::DerivedFromInfo());
    for (const TypeNode& node : nodes)
    {
        const int32_t id = node.type->persistentTypeID;
        if (id >= 0 && id < kClassTableSize)
            m_ClassInfo[id] = node.type->derivedFromInfo;
        else if (id >= kFirstNonClassTypeID && id - kFirstNonClassTypeID < kNonClassTableSize)
            m_NonClassInfo[id - kFirstNonClassTypeID] = node.type->derivedFromInfo;
    }
    return true;
}

// The member pointer selects the phase. Callbacks run in ascending order of identifier, whatever
// the order of registration or inheritance.
void TypeManager::CallCallbacks(TypeRegistrationDesc::ClassCallback ClassCallbacks::*which)
{
    // By index: a callback may not register types, but it must not invalidate the walk either way.
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
    {
        if (TypeRegistrationDesc::ClassCallback callback = m_Callbacks[i].*which)
            callback();
    }
}

void TypeManager::CallInitializeTypes()
{
    CallCallbacks(&ClassCallbacks::init);
}

void TypeManager::CallPostInitializeTypes()
{
    CallCallbacks(&ClassCallbacks::postInit);
}

void TypeManager::CleanupAllTypes()
{
    CallCallbacks(&ClassCallbacks::cleanup);
}

RTTI* TypeManager::ClassIDToTypeInfo(int32_t id) const
{
    if (!IsStorableID(id))
        return nullptr;
    auto found = m_IdMap.find(id);
    return found == m_IdMap.end() ? nullptr : found->second;
}

RTTI* TypeManager::ClassNameToTypeInfo(const char* name, bool caseInsensitive) const
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    if (!caseInsensitive)
    {
        auto found = m_NameMap.find(name);
        return found == m_NameMap.end() ? nullptr : found->second;
    }
    // A linear scan in registration order, so among names that differ only in case the first
    // registered wins.
    for (RTTI* type : m_Registered)
    {
        if (!type->isStripped && strcasecmp(type->className, name) == 0)
            return type;
    }
    return nullptr;
}

// Appends to ids without clearing it. The type itself comes first unless it is filtered out as
// abstract; an unknown identifier adds nothing.
void TypeManager::FindAllDerivedClasses(int32_t id,
                                        std::vector<int32_t, stl_allocator<int32_t, kMemBaseObjectId>>& ids,
                                        bool onlyNonAbstract) const
{
    std::vector<const RTTI*, stl_allocator<const RTTI*, kMemTempAllocId>> types;
    FindAllDerivedClasses(ClassIDToTypeInfo(id), types, onlyNonAbstract);
    for (const RTTI* type : types)
        ids.push_back(type->persistentTypeID);
}

// Returns the registered record if there is one, else a stub that stays valid until the manager is
// destroyed. Repeated requests give the same pointer.
RTTI* TypeManager::GetDeserializationStubForPersistentTypeID(int32_t id)
{
    if (!IsStorableID(id))
        return nullptr;
    // This lookup takes no lock, so registration must not run while other threads load.
    if (RTTI* registered = ClassIDToTypeInfo(id))
        return registered;
    // Loading threads ask for the same few stubs over and over: they share the read lock, and only
    // the first request for an identifier takes the write lock.
    m_StubLock.ReadLock();
    auto found = m_Stubs.find(id);
    // The pointer is copied out under the lock, since an insertion by another thread may move the
    // map's entries.
    RTTI* existing = found != m_Stubs.end() ? found->second : nullptr;
    m_StubLock.ReadUnlock();
    if (existing != nullptr)
        return existing;

    // Made outside the lock; when another thread inserted the identifier meanwhile, its record
    // wins and this one is freed.
    RTTI* stub = ZELTA_NEW(RTTI, kMemBaseObject)();
    stub->persistentTypeID = id;
    m_StubLock.WriteLock();
    // insert leaves an existing entry in place and returns it, which is how the losing thread
    // learns of the other's stub.
    auto inserted = m_Stubs.insert(std::make_pair(id, stub));
    RTTI* stored = inserted.first->second;
    m_StubLock.WriteUnlock();
    if (stored != stub)
        ZELTA_DELETE(stub, kMemBaseObject);
    return stored;
}

bool TypeManager::IsValidClassID(int32_t id) const
{
    // The bound rejects large identifiers without hashing. It starts at -1, so an empty registry
    // accepts nothing. Stubs and reserved identifiers do not count as valid.
    return id >= 0 && id <= m_HighestID && ClassIDToTypeInfo(id) != nullptr;
}

RTTI::DerivedFromInfo TypeManager::GetDerivedFromInfo(int32_t id) const
{
    // The size test covers calls made before InitializeAllTypes, when the table is still empty.
    // Identifiers from 365 to 99999 belong to neither table and get the default pair.
    if (id >= 0 && id < kClassTableSize && static_cast<size_t>(id) < m_ClassInfo.size())
        return m_ClassInfo[id];
    const int32_t nonClass = id - kFirstNonClassTypeID;
    if (id >= kFirstNonClassTypeID && nonClass < kNonClassTableSize &&
        static_cast<size_t>(nonClass) < m_NonClassInfo.size())
        return m_NonClassInfo[nonClass];
    return RTTI::DerivedFromInfo();
}

const RTTI* RTTI::FindTypeByName(const char* name, CaseSensitivityOptions option)
{
    // Goes through Get, so the first lookup creates the global registry if nothing has yet.
    return TypeManager::Get().ClassNameToTypeInfo(name, option == kCaseInsensitive);
}

const RTTI* RTTI::FindTypeByPersistentTypeID(int32_t id)
{
    return TypeManager::Get().ClassIDToTypeInfo(id);
}

const RTTI* RTTI::GetDeserializationStubForPersistentTypeID(int32_t id)
{
    return TypeManager::Get().GetDeserializationStubForPersistentTypeID(id);
}
