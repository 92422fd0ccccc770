/*
 * Writes a slot's local translation, rotation and scale and marks the systems that follow them.
 * Each setter brings its input to the stored form, compares it exactly with the slot, and on a
 * difference stores it and calls MarkTRSChanged, which turns the kind of change into interest
 * masks. Writing a scale also refreshes the slot's cached classification, which GetTransformType
 * folds with those of the ancestors.
 */
#include "Runtime/Graphics/TransformLocalValues.h"

#include <cmath>

#include "Runtime/Graphics/TransformHierarchy.h"

namespace TransformInternal
{
int32_t CalculateTransformType(math::float4 s)
{
    const float kEpsilon = 0.0001f;
    // Counting negative components rather than multiplying them: a product of tiny components
    // underflows to zero and would lose the sign.
    const int negatives = (s[0] < 0.0f) + (s[1] < 0.0f) + (s[2] < 0.0f);
    const bool odd = (negatives & 1) != 0;
    const bool nonUniform = std::fabs(s[0] - s[1]) > kEpsilon || std::fabs(s[1] - s[2]) > kEpsilon ||
                            std::fabs(s[2] - s[0]) > kEpsilon;
    const bool notOne = std::fabs(s[0] - 1.0f) > kEpsilon && std::fabs(s[1] - 1.0f) > kEpsilon &&
                        std::fabs(s[2] - 1.0f) > kEpsilon;
    // Only a starting value, from which the steps below clear flags: (2, 2, 2) starts at 7, (1, 1,
    // 1) at 6.
    int32_t type = (!odd && !nonUniform && notOne) ? 7 : 6;
    if (!odd)
        type &= ~kTransformTypeOddNegativeScale;
    // An odd count of negatives keeps this flag even when the components are equal, as for (-2,
    // -2, -2).
    if (!odd && !nonUniform)
        type &= ~kTransformTypeNonUniformScale;
    return type;
}

int32_t GetTransformType(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t a = h.Slot(access.index).transformType;
    for (int32_t i = h.parentIndices[access.index]; i != -1; i = h.parentIndices[i])
    {
        const int32_t b = h.Slot(i).transformType;
        // Two mirrored levels cancel in the XOR, while the other flags, once set, stay set up to
        // the root.
        a = ((a | b) & ~kTransformTypeOddNegativeScale) | ((a ^ b) & kTransformTypeOddNegativeScale);
    }
    if (a & kTransformTypeNonUniformScale)
        a &= ~kTransformTypeUniformScale;
    return a;
}

const math::trsX& GetLocalTRS(TransformAccessReadOnly access)
{
    return access.hierarchy->Slot(access.index).trs;
}

void MarkTRSChanged(TransformAccess access, bool rotation, bool scale)
{
    TransformHierarchy& h = *access.hierarchy;
    uint32_t mask = h.translationInterestMask;
    // Translation systems are marked for every change, since turning or scaling a slot moves its
    // descendants; a scale change reaches the rotation systems too.
    if (rotation || scale)
        mask |= h.rotationInterestMask;
    if (scale)
        mask |= h.scaleInterestMask;
    MarkSubtreeChanged(h, access.index, mask);
    MarkSlotChanged(h, access.index, h.boundsInterestMask);
}

bool SetLocalT(TransformAccess access, math::float4 t)
{
    math::trsX& x = access.hierarchy->Slot(access.index).trs;
    // Equal compares all four lanes, so a stray w would otherwise count as a change.
    t = math::Xyz(t);
    if (math::Equal(x.t, t))
        return false;
    x.t = t;
    MarkTRSChanged(access, false, false);
    return true;
}

bool SetLocalR(TransformAccess access, math::float4 q)
{
    math::trsX& x = access.hierarchy->Slot(access.index).trs;
    // Normalised before comparing, because the stored value is: (0, 0, 0, 2) on an identity slot
    // becomes (0, 0, 0, 1) and changes nothing.
    q = math::QuatNormalizeForSetter(q);
    if (math::Equal(x.q, q))
        return false;
    x.q = q;
    MarkTRSChanged(access, true, false);
    return true;
}

bool SetLocalTR(TransformAccess access, math::float4 t, math::float4 q)
{
    math::trsX& x = access.hierarchy->Slot(access.index).trs;
    t = math::Xyz(t);
    q = math::QuatNormalizeForSetter(q);
    // Taken before x.q is overwritten, so that a pure move does not mark the rotation systems.
    const bool rotationChanged = !math::Equal(x.q, q);
    if (!rotationChanged && math::Equal(x.t, t))
        return false;
    x.t = t;
    x.q = q;
    MarkTRSChanged(access, rotationChanged, false);
    return true;
}

bool SetLocalS(TransformAccess access, math::float4 s)
{
    TransformHierarchy& h = *access.hierarchy;
    math::trsX& x = h.Slot(access.index).trs;
    s = math::Xyz(s);
    if (math::Equal(x.s, s))
        return false;
    x.s = s;
    h.Slot(access.index).transformType = CalculateTransformType(s);
    MarkTRSChanged(access, true, true);
    return true;
}

int SetLocalTRS(TransformAccess access, math::float4 t, math::float4 q, math::float4 s)
{
    TransformHierarchy& h = *access.hierarchy;
    math::trsX& x = h.Slot(access.index).trs;
    t = math::Xyz(t);
    q = math::QuatNormalizeForSetter(q);
    s = math::Xyz(s);
    const bool scaleChanged = !math::Equal(x.s, s);
    const bool rotationChanged = !math::Equal(x.q, q);
    if (!scaleChanged && !rotationChanged && math::Equal(x.t, t))
        return 0;
    x = math::trsX{t, q, s};
    if (scaleChanged)
        h.Slot(access.index).transformType = CalculateTransformType(s);
    MarkTRSChanged(access, rotationChanged, scaleChanged);
    // Translation or rotation alone gives 0x3; a changed scale adds 0x8.
    return scaleChanged ? 0xB : 0x3;
}

void InitLocalTRS(TransformAccess access, math::float4 t, math::float4 q, math::float4 s)
{
    TransformHierarchy& h = *access.hierarchy;
    // Unlike in the setters, q is stored as given, so it must already have unit length.
    h.Slot(access.index).trs = math::trsX{math::Xyz(t), q, math::Xyz(s)};
    h.Slot(access.index).transformType = CalculateTransformType(s);
}
} // namespace TransformInternal
