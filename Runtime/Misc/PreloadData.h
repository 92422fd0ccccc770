#pragma once
// The first object of a shared-assets file: the assets that must be loaded together, before anything
// else of the file is used (the global managers' assets at start-up, a scene's shared assets).
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"

class PreloadData : public NamedObject
{
    ZELTA_DECLARE_OBJECT(PreloadData)
public:
    using AssetList = std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemSerializationId>>;
    using DependencyList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemSerializationId>>;

    PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    const AssetList& GetAssets() const { return m_Assets; }
    void SetAssets(const AssetList& assets) { m_Assets = assets; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }

private:
    AssetList m_Assets;
    DependencyList m_Dependencies;
};
