#include "Runtime/Renderers/MeshFilter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/TransferPPtr.h"

ZELTA_DEFINE_OBJECT(MeshFilter, MeshFilter)

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    AssignMeshToRenderer();
    if (GameObject* owner = GetGameObjectPtr())
    {
        MessageData data;
        owner->SendMessageAny(kOnMeshFilterChanged, data);
    }
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr)
        return;
    if (auto* renderer = static_cast<MeshRenderer*>(owner->QueryComponentByType(TypeOf<MeshRenderer>())))
        renderer->SetSharedMesh(m_Mesh);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Zelta::Component::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Zelta::Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
