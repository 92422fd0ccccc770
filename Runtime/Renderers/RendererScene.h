#pragma once
// The renderers that cameras cull, as flat arrays the culling reads without touching the renderers:
// one node per renderer with its world bounds, layer and visibility byte. Bounds are refreshed only for
// nodes on the dirty list: bounds changes put them there, moved transforms through the transform
// change dispatch. Handles are node indices;
// a removed node is emptied at once (nothing reads a freed renderer) and compacted when no camera
// render or notification pass holds indices into the arrays.
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Math/AABB.h"

class Renderer;

struct RendererSceneNode
{
    Renderer* renderer = nullptr;
    uint32_t layerMask = 1; // 1 << layer
    // The renderer's local bounds version its world bounds were computed from.
    uint32_t boundsVersion = 0;
};

class RendererScene
{
public:
    // Visibility byte bits.
    enum : uint8_t
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kNotified = 4,
    };

    RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    int AddRenderer(Renderer& renderer);
    void RemoveRenderer(int handle);

    // After one camera's culling: the visible nodes are marked and the newly seen ones notified.
    void UpdateVisibility(const int* visibleNodes, size_t count);
    // Once per frame after every camera: nodes that no camera saw this frame after being seen are
    // notified, and this frame's visibility becomes last frame's.
    void NotifyInvisible();
    void BeginCameraRender();
    void EndCameraRender();
    void SetPreventAddRemoveRenderer(bool prevent) { m_PreventAddRemove = prevent; }
    bool IsPreventingAddRemoveRenderer() const { return m_PreventAddRemove; }
    // The renderers' bounds update step before culling: gathers the transforms that changed since
    // the last one, then refreshes the world matrix and bounds of the dirty nodes only.
    void RecalculateDirtyBounds();
    // Puts the node on the dirty list (once) for the next bounds update.
    void MarkDirty(int handle);
    bool IsDirty(int handle) const { return m_Dirty[size_t(handle)] != 0; }
    // Registers the scene with the transform change dispatch (done again for a new dispatch).
    bool RegisterTransformSystem();
    // Whether the renderer's transform reports its changes to this scene.
    void SetTransformInterest(Renderer& renderer, bool interested);

    // Frees the lists' memory once no renderer is left (engine clean-up); false, and nothing freed,
    // while one still is.
    bool ReleaseMemory();
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const RendererSceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetWorldBounds() const { return m_Bounds.data(); }
    uint8_t GetVisibility(int handle) const { return m_Visibility[size_t(handle)]; }
    void SetLayer(int handle, int layer);
    void SetWorldBounds(int handle, const AABB& bounds) { m_Bounds[size_t(handle)] = bounds; }
    // Live renderers (emptied nodes waiting for compaction are not counted).
    size_t GetRendererCount() const { return m_Nodes.size() - m_PendingRemovals.size(); }

private:
    bool CanCompact() const { return m_CameraRenderDepth == 0 && !m_PreventAddRemove; }
    void ApplyPendingRemovals();
    void CompactNode(int handle);

    dynamic_array<RendererSceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int> m_PendingRemovals;
    dynamic_array<uint8_t> m_Dirty;
    dynamic_array<int> m_DirtyList;
    TransformAccessList m_ChangedTransforms;
    // The dispatch the system handle was registered with (a new one after the engine restarts).
    TransformChangeDispatch* m_Dispatch = nullptr;
    TransformChangeSystemHandle m_TransformSystem;
    int m_CameraRenderDepth = 0;
    bool m_PreventAddRemove = false;
};

RendererScene& GetRendererScene();
