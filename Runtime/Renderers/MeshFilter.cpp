/*
 * Pairs a mesh reference with the mesh renderer on the same game object. SetSharedMesh stores the
 * reference, pushes it to the renderer and then announces the change to the game object; loading
 * pushes it without a message. GetInstantiatedMesh replaces the shared mesh with a private copy,
 * tracked by instance id until another copy takes its place or the component is destroyed.
 */
#include "Runtime/Renderers/MeshFilter.h"

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectBytes.h"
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
    // A filter without a game object has no one to push to; MeshRenderer::AwakeFromLoad pulls the
    // mesh later.
    if (owner == nullptr)
        return;
    if (auto* renderer = static_cast<MeshRenderer*>(owner->QueryComponentByType(TypeOf<MeshRenderer>())))
        renderer->SetSharedMesh(m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = dynamic_pptr_cast<Mesh>(m_Mesh);
    // Once the copy is the shared mesh the ids match, so repeated calls return it. Assigning a
    // different mesh makes them differ, and the next call copies that one.
    if (shared == nullptr || shared->GetInstanceID() == m_InstantiatedMesh)
        return shared;
    // A copy through the mesh's own serialized form, as an in-memory copy.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Mesh* copy = CreateObjectFromCode<Mesh>(kAwakeDefault);
    if (!WriteObjectToVector(*shared, bytes, kTransferForCopy) ||
        !ReadObjectFromVector(*copy, bytes, kTransferForCopy))
    {
        DestroySingleObject(copy);
        return shared;
    }
    CompletedReadObjectFromVector(*copy);
    copy->SetName((std::string(shared->GetName()) + " Instance").c_str());
    if (Object* previous = Object::IDToPointer(m_InstantiatedMesh))
        DestroySingleObject(previous);
    // Recorded before SetSharedMesh sends its message: a handler that calls GetInstantiatedMesh
    // then gets this copy instead of making another.
    m_InstantiatedMesh = copy->GetInstanceID();
    SetSharedMesh(PPtr<Mesh>(copy));
    return copy;
}

void MeshFilter::WillDestroyComponent()
{
    Zelta::Component::WillDestroyComponent();
    const int32_t id = m_InstantiatedMesh;
    m_InstantiatedMesh = 0;
    if (Object* copy = Object::IDToPointer(id))
        DestroySingleObject(copy);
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
