#pragma once
// A small asset with a value, standing in for a class that has no code of its own here: the
// persistent-manager benchmarks load files full of these. Its serialization is instantiated in
// PersistentManagerBenchmark.cpp.
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

class BenchAsset : public NamedObject
{
public:
    BenchAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    const RTTI* GetTypeInfoVirtualInternal() const override { return &ZeltaTypes::PhysicsMaterial2D; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
    }

    int32_t m_Value = 0;
};

inline Object* ProduceBenchAsset(MemLabelId label, ObjectCreationMode mode)
{
    return ZELTA_NEW(BenchAsset, label)(label, mode);
}

// Registers the classes and makes files' PhysicsMaterial2D objects come back as BenchAssets.
inline void RegisterBenchAsset()
{
    RegisterAllClasses();
    TypeManager::Get().InitializeAllTypes();
    ZeltaTypes::PhysicsMaterial2D.factory = &ProduceBenchAsset;
}

// The serialized-file bytes of `count` BenchAssets with local identifiers 1 to count.
inline void WriteBenchAssetFile(int count, dynamic_array<uint8_t>& bytes)
{
    BenchAsset source(kMemBaseObject, kObjectCreateDefault);
    SerializedFileWriter writer;
    for (int i = 1; i <= count; ++i)
    {
        source.m_Value = i;
        writer.AddObject(i, source);
    }
    writer.Write(bytes);
}
