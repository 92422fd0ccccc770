/*
 * Passes a renderer's stored fields one by one to whatever transfer object the caller supplies, so
 * the same body serves reading and other transfers. The component base's fields go first and the
 * renderer's follow in a fixed order, with alignment steps closing some groups. For a transfer
 * that works by position that order is the data layout, so moving, adding or removing a call
 * changes it.
 */
#pragma once
// The renderer's serialized fields, shared by every renderer type's Transfer.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferPPtr.h"
#include "Runtime/Shaders/Material.h"

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Zelta::Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex");
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic");
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset");
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic");
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_StaticBatchInfo, "m_StaticBatchInfo");
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Align();
    // Chosen at compile time for each transfer type, so other transfers leave the member as it is.
    // A 6 that was read becomes 2, and a 4 becomes 0.
    if constexpr (TransferFunction::IsReading())
        m_CastShadows &= 3; // the two bits the file can mean
}
