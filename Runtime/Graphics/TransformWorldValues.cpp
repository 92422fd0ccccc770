/*
 * Answers world-space queries for one slot by starting at the slot and following parentIndices
 * until -1, composing the local translation, rotation and scale of each level on the way. Results
 * are not cached, so a query costs one step per ancestor and reflects the local values at the time
 * of the call. The world setters run the other way: they bring the target into the parent's space
 * with the same walks, then hand it to the SetLocal functions, whose result tells whether
 * something changed. ComputeAllLocalToWorld instead goes top-down and reuses each parent's
 * finished matrix.
 */
#include "Runtime/Graphics/TransformWorldValues.h"

#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"

namespace TransformInternal
{
namespace
{
math::affineX InverseRotationScale(const math::trsX& x)
{
    math::trsX noTranslation = x;
    noTranslation.t = math::Splat(0.0f);
    return math::AffineInverseFromTRS(noTranslation);
}

// inverse(world) built walking up: inverse(leaf) x ... x inverse(root).
math::affineX InverseChain(const TransformHierarchy& h, int32_t slot, bool withScale)
{
    // For a leaf L under a root R the world matrix is R x L, so its inverse is inverse(L) x
    // inverse(R): each ancestor is appended on the right. A slot of -1 skips the loop and gives
    // the identity.
    math::affineX acc = math::AffineIdentity();
    for (int32_t i = slot; i != -1; i = h.parentIndices[i])
    {
        math::trsX x = h.Slot(i).trs;
        if (!withScale)
            x.s = math::Float4(1, 1, 1, 0);
        acc = math::Mul(acc, math::AffineInverseFromTRS(x));
    }
    return acc;
}
} // namespace

math::float4 GetWorldPosition(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    // The slot's own rotation and scale do not move its origin, so the walk starts from its local
    // translation and applies ancestors from the parent up.
    math::float4 p = h.Slot(access.index).trs.t;
    for (int32_t i = h.parentIndices[access.index]; i != -1; i = h.parentIndices[i])
    {
        const math::trsX& x = h.Slot(i).trs;
        // Scale, then rotate, then translate. A local position of (1, 0, 0) under an unrotated
        // parent at (5, 0, 0) with scale 2 gives 5 + 2 * 1 = 7 on x.
        p = x.t + math::QuatRotate(x.q, x.s * p);
    }
    return p;
}

math::float4 GetWorldRotation(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    math::float4 q = h.Slot(access.index).trs.q;
    // Each ancestor multiplies on the left, since its rotation applies after those below it. Scale
    // is ignored, so mirroring by a negative scale does not show in the result.
    for (int32_t i = h.parentIndices[access.index]; i != -1; i = h.parentIndices[i])
        q = math::QuatMul(h.Slot(i).trs.q, q);
    return q;
}

void GetWorldPositionAndRotation(TransformAccessReadOnly access, math::float4& position,
                                 math::float4& rotation)
{
    position = GetWorldPosition(access);
    rotation = GetWorldRotation(access);
}

math::affineX GetWorldRotationAndScale(TransformAccessReadOnly access)
{
    math::affineX m = GetLocalToWorld(access);
    // The 3x3 part of a product of affine matrices does not depend on the translations, so
    // clearing the final one is enough.
    m.t = math::Splat(0.0f);
    return m;
}

math::affineX GetWorldScale(TransformAccessReadOnly access)
{
    // The conjugate stands in for the inverse, which holds for unit quaternions only. For a lone
    // slot the product is inverse(R) x R x S = S, a pure diagonal; a rotated child under a
    // non-uniformly scaled parent also leaves off-diagonal shear.
    math::affineX inverseRotation =
        math::AffineFromTR(math::Splat(0.0f), math::QuatConj(GetWorldRotation(access)));
    return math::Mul(inverseRotation, GetWorldRotationAndScale(access));
}

math::float4 GetWorldScaleLossy(TransformAccessReadOnly access)
{
    const math::affineX m = GetWorldScale(access);
    // Keeps the diagonal and drops the shear terms.
    return math::Float4(m.c0[0], m.c1[1], m.c2[2], 0.0f);
}

math::affineX GetLocalToWorld(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    math::affineX m = math::AffineFromTRS(h.Slot(access.index).trs);
    for (int32_t i = h.parentIndices[access.index]; i != -1; i = h.parentIndices[i])
        m = math::Mul(math::AffineFromTRS(h.Slot(i).trs), m);
    return m;
}

math::affineX GetWorldToLocal(TransformAccessReadOnly access)
{
    // Multiplying the inverses level by level, instead of inverting the finished matrix, applies
    // the small-scale guard to each level separately.
    return InverseChain(*access.hierarchy, access.index, true);
}

math::affineX GetLocalToWorldNoScale(TransformAccessReadOnly access)
{
    // Only the axes are free of scale: the position still includes the scales of the ancestors.
    return math::AffineFromTR(GetWorldPosition(access), GetWorldRotation(access));
}

math::affineX GetWorldToLocalNoScale(TransformAccessReadOnly access)
{
    // The inverse of the rigid part of the world transform: R^T and -R^T p.
    const math::float4 q = math::QuatConj(GetWorldRotation(access));
    // The translation has to cancel the world position after rotation. With no rotation and p =
    // (3, 0, 0) it becomes (-3, 0, 0), which maps the slot's own world position to 0.
    const math::float4 p = GetWorldPosition(access);
    math::affineX m = math::AffineFromTR(math::Splat(0.0f), q);
    m.t = -math::QuatRotate(q, p);
    return m;
}

math::float4 TransformPoint(TransformAccessReadOnly access, math::float4 p)
{
    const TransformHierarchy& h = *access.hierarchy;
    p = math::Xyz(p);
    // Starts at the slot itself, unlike GetWorldPosition, because p is given in the slot's space
    // and its own rotation and scale apply. The point (0, 0, 0) gives the same result as
    // GetWorldPosition.
    for (int32_t i = access.index; i != -1; i = h.parentIndices[i])
    {
        const math::trsX& x = h.Slot(i).trs;
        p = x.t + math::QuatRotate(x.q, x.s * p);
    }
    return p;
}

math::float4 InverseTransformPoint(TransformAccessReadOnly access, math::float4 p)
{
    return math::MulPoint(GetWorldToLocal(access), math::Xyz(p));
}

math::float4 TransformDirection(TransformAccessReadOnly access, math::float4 d)
{
    // Rotation only, so scale in the hierarchy does not change the length of a direction;
    // TransformVector is the variant that applies scale.
    return math::QuatRotate(GetWorldRotation(access), math::Xyz(d));
}

math::float4 InverseTransformDirection(TransformAccessReadOnly access, math::float4 d)
{
    return math::QuatRotate(math::QuatConj(GetWorldRotation(access)), math::Xyz(d));
}

math::float4 TransformVector(TransformAccessReadOnly access, math::float4 v)
{
    const TransformHierarchy& h = *access.hierarchy;
    v = math::Xyz(v);
    for (int32_t i = access.index; i != -1; i = h.parentIndices[i])
    {
        const math::trsX& x = h.Slot(i).trs;
        // Same step as TransformPoint without the translation, as a vector has no position.
        v = math::QuatRotate(x.q, x.s * v);
    }
    return v;
}

math::float4 InverseTransformVector(TransformAccessReadOnly access, math::float4 v)
{
    return math::MulVector(GetWorldToLocal(access), math::Xyz(v));
}

namespace
{
math::float4 ParentSpacePosition(const TransformHierarchy& h, int32_t parent, math::float4 p)
{
    // A root has no parent, so its local space is world space.
    if (parent == -1)
        return math::Xyz(p);
    return math::MulPoint(InverseChain(h, parent, true), math::Xyz(p));
}

math::float4 ParentSpaceRotation(const TransformHierarchy& h, int32_t parent, math::float4 q)
{
    if (parent == -1)
        return q;
    // Solves parentWorld x local = q for local. With a parent turned 90 degrees and a target of
    // 120 about the same axis, the local rotation is 30.
    return math::QuatMul(math::QuatConj(GetWorldRotation(TransformAccessReadOnly{&h, parent})), q);
}
} // namespace

bool SetWorldPosition(TransformAccess access, math::float4 p)
{
    const TransformHierarchy& h = *access.hierarchy;
    return SetLocalT(access, ParentSpacePosition(h, h.parentIndices[access.index], p));
}

bool SetWorldRotation(TransformAccess access, math::float4 q)
{
    const TransformHierarchy& h = *access.hierarchy;
    return SetLocalR(access,
                     ParentSpaceRotation(h, h.parentIndices[access.index], math::QuatNormalizeForSetter(q)));
}

bool SetWorldPositionAndRotation(TransformAccess access, math::float4 p, math::float4 q)
{
    const TransformHierarchy& h = *access.hierarchy;
    const int32_t parent = h.parentIndices[access.index];
    // Both conversions depend on the ancestors alone, not on the slot's current values, so
    // position and rotation can be written together in one call.
    return SetLocalTR(access, ParentSpacePosition(h, parent, p),
                      ParentSpaceRotation(h, parent, math::QuatNormalizeForSetter(q)));
}

int SetGlobalMatrixLossy(TransformAccess access, math::float4 position, math::float4 rotation,
                         const math::affineX& worldScale)
{
    TransformHierarchy& h = *access.hierarchy;
    const int32_t parent = h.parentIndices[access.index];
    int changes = 0;
    // Copied before SetLocalTR overwrites it; the comparison afterwards separates a
    // translation-only change (0x1) from one that includes rotation (0x3).
    const math::float4 oldRotation = h.Slot(access.index).trs.q;
    if (SetLocalTR(access, ParentSpacePosition(h, parent, position),
                   ParentSpaceRotation(h, parent, math::QuatNormalizeForSetter(rotation))))
        changes |= math::Equal(oldRotation, h.Slot(access.index).trs.q) ? 0x1 : 0x3;

    // The target world rotation-scale. Taking the ancestors' rotation-scale and then the new local
    // rotation off its left side leaves the local scale.
    math::affineX m =
        math::Mul(math::AffineFromTR(math::Splat(0.0f), math::QuatNormalizeForSetter(rotation)), worldScale);
    if (parent != -1)
    {
        // inverse(parent rotation-scale) with the small-scale guard at every level.
        math::affineX inverse = math::AffineIdentity();
        for (int32_t i = parent; i != -1; i = h.parentIndices[i])
            inverse = math::Mul(inverse, InverseRotationScale(h.Slot(i).trs));
        m = math::Mul(inverse, m);
    }
    // Reads the rotation back from the slot, so this must come after SetLocalTR. With no
    // rotations, a parent scale of 2 and a world scale of 6 leave a local scale of 3.
    m = math::Mul(math::AffineFromTR(math::Splat(0.0f), math::QuatConj(h.Slot(access.index).trs.q)), m);
    // 0xB contains the bits of 0x3, so a scale change reports the same value whatever the first
    // step found.
    if (SetLocalS(access, math::Float4(m.c0[0], m.c1[1], m.c2[2], 0.0f)))
        changes |= 0xB;
    return changes;
}

void ComputeAllLocalToWorld(const TransformHierarchy& h, math::affineX* out)
{
    // Pre-order: every parent is computed before its children.
    for (int32_t i = 0; i != -1; i = h.nextIndices[i])
    {
        const math::affineX local = math::AffineFromTRS(h.Slot(i).trs);
        const int32_t parent = h.parentIndices[i];
        out[i] = parent == -1 ? local : math::Mul(out[parent], local);
    }
}
} // namespace TransformInternal
