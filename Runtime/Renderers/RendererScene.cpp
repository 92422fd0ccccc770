/*
 * Stores listed renderers in parallel arrays indexed by scene handle: node, world box, visibility
 * bits and dirty flag. Changes queue handles, RecalculateDirtyBounds refreshes the queued nodes,
 * and UpdateVisibility and NotifyInvisible turn culling results into messages. Removal empties a
 * node at once, but its slot is filled from the end of the arrays when compaction is allowed, so a
 * handle can change and the moved renderer is told its new one.
 */
#include "Runtime/Renderers/RendererScene.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Renderers/Renderer.h"

RendererScene::RendererScene()
    : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_Visibility(kMemRenderer),
      m_PendingRemovals(kMemRenderer), m_Dirty(kMemRenderer), m_DirtyList(kMemRenderer),
      m_ChangedTransforms(kMemRenderer)
{
}

bool RendererScene::ReleaseMemory()
{
    if (CanCompact())
        ApplyPendingRemovals();
    // Emptied nodes count until they are compacted, so memory is kept while a renderer is listed
    // or a removal still waits.
    if (!m_Nodes.empty())
        return false;
    m_Nodes.clear_dealloc();
    m_Bounds.clear_dealloc();
    m_Visibility.clear_dealloc();
    m_PendingRemovals.clear_dealloc();
    m_Dirty.clear_dealloc();
    m_DirtyList.clear_dealloc();
    m_ChangedTransforms.clear_dealloc();
    return true;
}

int RendererScene::AddRenderer(Renderer& renderer)
{
    // Appending keeps every index the culling or a notification pass holds valid.
    const int handle = int(m_Nodes.size());
    RendererSceneNode node;
    node.renderer = &renderer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(AABB());
    m_Visibility.push_back(0);
    m_Dirty.push_back(0);
    // Comes after the pushes because MarkDirty checks the handle against the arrays.
    MarkDirty(handle);
    return handle;
}

void RendererScene::RemoveRenderer(int handle)
{
    // An emptied node is refused, or its handle would wait twice and a second compaction would
    // drop a live node.
    if (handle < 0 || size_t(handle) >= m_Nodes.size() || m_Nodes[size_t(handle)].renderer == nullptr)
        return;
    m_Nodes[size_t(handle)].renderer = nullptr;
    m_Visibility[size_t(handle)] = 0;
    m_PendingRemovals.push_back(handle);
    if (CanCompact())
        ApplyPendingRemovals();
}

void RendererScene::SetLayer(int handle, int layer)
{
    // Layer 5 gives mask 0x20. A layer outside 0 to 31 gives an empty mask, since the shift would
    // not be defined.
    if (handle >= 0 && size_t(handle) < m_Nodes.size())
        m_Nodes[size_t(handle)].layerMask = (layer >= 0 && layer < 32) ? (1u << layer) : 0u;
}

void RendererScene::ApplyPendingRemovals()
{
    // Highest first: the last node swapped into a freed slot is then never itself waiting.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end(), [](int a, int b) { return a > b; });
    // With nodes 0 to 4 and handles 1 and 4 waiting, 4 is popped first and node 3 then fills slot
    // 1. Lowest first would move the empty node 4 into slot 1.
    for (int handle : m_PendingRemovals)
        CompactNode(handle);
    m_PendingRemovals.clear();
}

void RendererScene::CompactNode(int handle)
{
    const size_t last = m_Nodes.size() - 1;
    if (size_t(handle) != last)
    {
        m_Nodes[size_t(handle)] = m_Nodes[last];
        m_Bounds[size_t(handle)] = m_Bounds[last];
        m_Visibility[size_t(handle)] = m_Visibility[last];
        // The list still names the old index, which the update step skips once it is gone or
        // clean: the moved node is listed under its new one.
        m_Dirty[size_t(handle)] = 0;
        if (m_Dirty[last] != 0)
            MarkDirty(handle);
        // Without this the moved renderer would go on using its old handle, which may soon name
        // another node or none.
        if (Renderer* moved = m_Nodes[size_t(handle)].renderer)
            moved->SetSceneHandleInternal(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    m_Dirty.pop_back();
}

void RendererScene::UpdateVisibility(const int* visibleNodes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        m_Visibility[size_t(visibleNodes[i])] |= kVisibleThisFrame;
    // Scripts run from the notifications; they may disable renderers but the arrays stay put.
    const bool previous = m_PreventAddRemove;
    m_PreventAddRemove = true;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t index = size_t(visibleNodes[i]);
        // Equality means seen this frame and neither seen last frame nor notified yet, so a second
        // camera or a repeated index sends no second message.
        if (m_Visibility[index] != kVisibleThisFrame)
            continue;
        // Set before the handler runs: if that disables the renderer, RemoveRenderer clears the
        // bits, and setting one afterwards would mark an emptied node.
        m_Visibility[index] |= kNotified;
        if (Renderer* renderer = m_Nodes[index].renderer)
            renderer->RendererBecameVisible();
    }
    // Puts back the earlier value instead of false, so a pass nested in another does not lift the
    // outer one's guard.
    m_PreventAddRemove = previous;
    if (CanCompact())
        ApplyPendingRemovals();
}

void RendererScene::NotifyInvisible()
{
    const bool previous = m_PreventAddRemove;
    m_PreventAddRemove = true;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Matches nodes seen last frame and not this one; those seen in both carry both bits.
        if (m_Visibility[i] == kVisibleLastFrame)
            if (Renderer* renderer = m_Nodes[i].renderer)
                renderer->RendererBecameInvisible();
    }
    // Starts the next frame once the messages are out: this frame's bit moves up one place and the
    // other bits, kNotified included, are dropped.
    for (size_t i = 0; i < m_Visibility.size(); ++i)
        m_Visibility[i] = uint8_t((m_Visibility[i] & kVisibleThisFrame) << 1);
    m_PreventAddRemove = previous;
    if (CanCompact())
        ApplyPendingRemovals();
}

void RendererScene::BeginCameraRender()
{
    // Compacts before the outermost camera alone, as a nested one would move nodes that the outer
    // camera's culling results still name.
    if (m_CameraRenderDepth == 0 && !m_PreventAddRemove)
        ApplyPendingRemovals();
    ++m_CameraRenderDepth;
}

void RendererScene::EndCameraRender()
{
    // An end without a matching begin leaves the depth at zero, since a negative depth would upset
    // the count for later cameras.
    if (m_CameraRenderDepth > 0)
        --m_CameraRenderDepth;
    if (CanCompact())
        ApplyPendingRemovals();
}

void RendererScene::MarkDirty(int handle)
{
    // A flagged node is already queued and is not added again.
    if (handle < 0 || size_t(handle) >= m_Nodes.size() || m_Dirty[size_t(handle)] != 0)
        return;
    m_Dirty[size_t(handle)] = 1;
    m_DirtyList.push_back(handle);
}

bool RendererScene::RegisterTransformSystem()
{
    // Until a dispatch exists, callers skip their transform work; later calls try again.
    if (gTransformChangeDispatch == nullptr)
        return false;
    // A dispatch made anew (it may reuse the old one's address) no longer holds this scene's bit.
    const bool registered = m_Dispatch == gTransformChangeDispatch && m_TransformSystem.IsValid() &&
                            (m_Dispatch->GetRegisteredSystemsMask() & (1u << m_TransformSystem.index)) != 0;
    if (!registered)
    {
        m_Dispatch = gTransformChangeDispatch;
        m_TransformSystem = m_Dispatch->RegisterSystem(
            TransformChangeDispatch::kInterestTranslation | TransformChangeDispatch::kInterestRotation |
            TransformChangeDispatch::kInterestScale | TransformChangeDispatch::kInterestHierarchyMove);
    }
    return m_TransformSystem.IsValid();
}

void RendererScene::SetTransformInterest(Renderer& renderer, bool interested)
{
    if (!RegisterTransformSystem())
        return;
    if (Transform* transform = renderer.GetTransform())
        transform->SetIsDispatchInterested(m_TransformSystem, interested);
}

void RendererScene::RecalculateDirtyBounds()
{
    if (RegisterTransformSystem())
    {
        m_ChangedTransforms.clear();
        m_Dispatch->GetAndClearChangedTransforms(m_TransformSystem, m_ChangedTransforms);
        for (const TransformAccessReadOnly& access : m_ChangedTransforms)
        {
            const Transform* transform = access.hierarchy->transformPointers[access.index];
            const GameObject* owner = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
            if (owner == nullptr)
                continue;
            // Maps a moved transform to the renderer on its own game object and queues it in time
            // for the loop below.
            if (auto* renderer = static_cast<Renderer*>(owner->QueryComponentByType(TypeOf<Renderer>())))
                renderer->TransformChanged();
        }
    }
    // A mesh edited in place tells none of its renderers; its bounds version shows it.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (const Renderer* renderer = m_Nodes[i].renderer)
            if (m_Dirty[i] == 0 && renderer->GetLocalBoundsVersion() != m_Nodes[i].boundsVersion)
                MarkDirty(int(i));
    // Entries naming a node that went away or was refreshed already are skipped.
    for (int handle : m_DirtyList)
    {
        const size_t i = size_t(handle);
        if (i >= m_Nodes.size() || m_Dirty[i] == 0)
            continue;
        // Clearing the flag makes a repeated entry harmless: handle 3 can be listed twice when a
        // dirty node leaves slot 3 by compaction and a new one is then appended there.
        m_Dirty[i] = 0;
        if (Renderer* renderer = m_Nodes[i].renderer)
        {
            renderer->UpdateTransformInfo();
            m_Bounds[i] = renderer->GetWorldAABB();
            // Stored after the refresh, so the scan above stays quiet until the version changes
            // again.
            m_Nodes[i].boundsVersion = renderer->GetLocalBoundsVersion();
        }
    }
    m_DirtyList.clear();
}

RendererScene& GetRendererScene()
{
    static RendererScene s_Scene;
    return s_Scene;
}
