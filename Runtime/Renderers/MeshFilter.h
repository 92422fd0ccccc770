#pragma once
// Names the mesh of a game object; its mesh renderer draws it.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

class MeshFilter : public Zelta::Component
{
    ZELTA_DECLARE_OBJECT(MeshFilter)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode) : Zelta::Component(label, mode) {}

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // The filter's own copy of the mesh (made on first use, destroyed with the filter), which
    // becomes the shared mesh. Null without a mesh.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillDestroyComponent() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void AssignMeshToRenderer();

    PPtr<Mesh> m_Mesh;
    int32_t m_InstantiatedMesh = 0; // the copy this filter made and owns
};
