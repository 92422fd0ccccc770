// The camera's serialized fields, in their stored order.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Serialize/TransferPPtr.h"

// The stored type name of the target reference, from the class table (the class has no code yet).
template <>
const char* GetPPtrTypeString<RenderTexture>()
{
    // Being a function-local static, the string is built on the first call and outlives it, so the
    // returned pointer stays valid for callers.
    static const PPtrTypeString s_Name(ZeltaTypes::RenderTexture.className);
    return s_Name.m_Name;
}

// Each transfer function walks this one sequence, so order, names and aligns define the layout
// together: moving or renaming an entry changes it for reading and writing alike.
template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    // The stored name need not match the member: this and the other spaced names are the keys to
    // keep if a member is renamed.
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the flag so the next float starts aligned; without it the later fields would
    // shift.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    // The two flags above go back to back and share this one align.
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)
