#pragma once
// Draws the mesh of the game object's mesh filter, one material per sub-mesh.
#include "Runtime/Renderers/Renderer.h"

class Mesh;

class MeshRenderer : public Renderer
{
    ZELTA_DECLARE_OBJECT(MeshRenderer)
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetMesh() const;
    uint32_t GetLocalBoundsVersion() const override;
    PPtr<Mesh> GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh) { m_AdditionalVertexStreams = mesh; }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void UpdateLocalAABB() override;

private:
    PPtr<Mesh> m_AdditionalVertexStreams;
    PPtr<Mesh> m_Mesh; // runtime: taken from the mesh filter
};
