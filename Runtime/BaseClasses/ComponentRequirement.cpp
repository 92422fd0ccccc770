/*
 * Answers three questions about component types from constant tables: what a type needs beside it,
 * what it cannot share a game object with, and whether it may occur more than once. Every table is
 * matched through DerivesFrom, so a rule written for a base class also covers its derived types.
 * Requirement lists are cached per type, while the other two queries scan their table on each
 * call.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"

#include <map>
#include <utility>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"

namespace
{
using Rule = std::pair<PersistentClassID, PersistentClassID>;

// clang-format off
const Rule kRequirements[] = {
    {kClassRenderer, kClassTransform}, {kClassMeshFilter, kClassTransform}, {kClassParticleAnimator, kClassTransform},
    {kClassEllipsoidParticleEmitter, kClassTransform}, {kClassWorldParticleCollider, kClassTransform},
    {kClassParticleSystem, kClassTransform}, {kClassParticleSystemRenderer, kClassTransform},
    {kClassCamera, kClassTransform}, {kClassLight, kClassTransform}, {kClassSpriteRenderer, kClassTransform},
    {kClassRigidbody, kClassTransform}, {kClassRigidbody2D, kClassTransform}, {kClassCollider2D, kClassTransform},
    {kClassJoint2D, kClassTransform}, {kClassGUIElement, kClassTransform}, {kClassAudioSource, kClassTransform},
    {kClassAudioListener, kClassTransform}, {kClassAudioReverbZone, kClassTransform},
    {kClassTextMesh, kClassTransform}, {kClassCollider, kClassTransform}, {kClassHalo, kClassTransform},
    {kClassCloth, kClassTransform},
    {kClassJoint2D, kClassRigidbody2D}, {kClassConstantForce2D, kClassRigidbody2D},
    {kClassJoint, kClassRigidbody}, {kClassConstantForce, kClassRigidbody},
    {kClassAudioLowPassFilter, kClassAudioBehaviour}, {kClassAudioEchoFilter, kClassAudioBehaviour},
    {kClassAudioDistortionFilter, kClassAudioBehaviour}, {kClassAudioReverbFilter, kClassAudioBehaviour},
    {kClassAudioHighPassFilter, kClassAudioBehaviour}, {kClassAudioChorusFilter, kClassAudioBehaviour},
    {kClassTextMesh, kClassMeshRenderer}, {kClassFlareLayer, kClassCamera}, {kClassGUILayer, kClassCamera},
    {kClassCanvas, kClassRectTransform}, {kClassCloth, kClassSkinnedMeshRenderer},
};

// Rules have a direction: the first entry is the type being asked about, the second the one
// already present. A pair blocks both orders of adding only if it is listed both ways, as
// MeshFilter and TextMesh are. The row pairing Effector2D with itself makes any two effectors
// conflict.
const Rule kConflicts[] = {
    {kClassMeshFilter, kClassTextMesh}, {kClassTextMesh, kClassMeshFilter},
    {kClassMeshFilter, kClassSpriteRenderer}, {kClassMeshRenderer, kClassSpriteRenderer},
    {kClassSpriteRenderer, kClassMeshFilter}, {kClassSpriteRenderer, kClassMeshRenderer},
    {kClassRigidbody, kClassRigidbody2D}, {kClassRigidbody, kClassCollider2D}, {kClassRigidbody, kClassJoint2D},
    {kClassCollider, kClassRigidbody2D}, {kClassCollider, kClassCollider2D}, {kClassCollider, kClassJoint2D},
    {kClassJoint, kClassRigidbody2D}, {kClassJoint, kClassCollider2D}, {kClassJoint, kClassJoint2D},
    {kClassConstantForce, kClassRigidbody2D}, {kClassConstantForce, kClassCollider2D},
    {kClassConstantForce, kClassJoint2D},
    {kClassRigidbody2D, kClassRigidbody}, {kClassRigidbody2D, kClassCollider}, {kClassRigidbody2D, kClassJoint},
    {kClassRigidbody2D, kClassConstantForce},
    {kClassCollider2D, kClassRigidbody}, {kClassCollider2D, kClassCollider}, {kClassCollider2D, kClassJoint},
    {kClassCollider2D, kClassConstantForce},
    {kClassJoint2D, kClassRigidbody}, {kClassJoint2D, kClassCollider}, {kClassJoint2D, kClassJoint},
    {kClassJoint2D, kClassConstantForce},
    {kClassPhysicsUpdateBehaviour2D, kClassRigidbody}, {kClassPhysicsUpdateBehaviour2D, kClassCollider},
    {kClassPhysicsUpdateBehaviour2D, kClassJoint},
    {kClassEffector2D, kClassRigidbody}, {kClassEffector2D, kClassCollider}, {kClassEffector2D, kClassEffector2D},
};

// A type that matches no entry here is limited to one instance, so a new class that may repeat
// needs itself or a base listed.
const PersistentClassID kMultipleInclusion[] = {
    kClassSpringJoint2D, kClassDistanceJoint2D, kClassFixedJoint2D, kClassFrictionJoint2D, kClassHingeJoint2D,
    kClassRelativeJoint2D, kClassTargetJoint2D, kClassSliderJoint2D, kClassWheelJoint2D, kClassConstantForce2D,
    kClassHingeJoint, kClassFixedJoint, kClassCharacterJoint, kClassConfigurableJoint, kClassSpringJoint,
    kClassAudioSource, kClassOffMeshLink, kClassSkybox, kClassVudoRuvoviroz, kClassNetworkView,
    kClassBoxCollider, kClassSphereCollider, kClassCapsuleCollider, kClassMeshCollider, kClassCircleCollider2D,
    kClassBoxCollider2D, kClassEdgeCollider2D, kClassPolygonCollider2D, kClassCapsuleCollider2D,
};
// clang-format on

const RTTI* TypeOfID(PersistentClassID id)
{
    return TypeManager::Get().ClassIDToTypeInfo(id);
}

bool DerivesFrom(const RTTI* type, PersistentClassID id)
{
    const RTTI* base = TypeOfID(id);
    // A null type, or an identifier the registry has no type for, matches nothing, so rules about
    // unregistered classes simply have no effect.
    return type != nullptr && base != nullptr && type->IsDerivedFrom(base);
}
} // namespace

const ComponentTypeList& FindRequiredComponents(const RTTI* type)
{
    // Built per type on first use (types are immutable after start-up; main thread only).
    static std::map<const RTTI*, ComponentTypeList, std::less<>,
                    stl_allocator<std::pair<const RTTI* const, ComponentTypeList>, kMemBaseObjectId>>
        s_Cache;
    // An entry is never rebuilt. A call made before the classes are registered would therefore
    // leave an incomplete list in place for good.
    auto found = s_Cache.find(type);
    if (found != s_Cache.end())
        return found->second;
    // The entry is created even if no rule matches, so a type without requirements is also scanned
    // just once. References into a std::map survive later insertions, which lets callers hold the
    // returned list.
    ComponentTypeList& list = s_Cache[type];
    // Results follow table order: a type derived from Joint2D gets Transform before Rigidbody2D.
    // Only direct rules are collected; the FlareLayer rule adds Camera, but Camera's own need for
    // Transform is not followed from there.
    for (const Rule& rule : kRequirements)
    {
        if (DerivesFrom(type, rule.first))
        {
            const RTTI* required = TypeOfID(rule.second);
            bool listed = false;
            // Several matching rules can name the same requirement, for example one for a base and
            // one for the derived class, so duplicates are filtered out.
            for (const RTTI* already : list)
                listed = listed || already == required;
            if (!listed && required != nullptr)
                list.push_back(required);
        }
    }
    return list;
}

bool DoesComponentConflict(const RTTI* type, const RTTI* existing)
{
    for (const Rule& rule : kConflicts)
    {
        // For a Rigidbody type and an existing type derived from Collider2D, the {Rigidbody,
        // Collider2D} row matches on both sides and the answer is true.
        if (DerivesFrom(type, rule.first) && DerivesFrom(existing, rule.second))
            return true;
    }
    return false;
}

bool DoesComponentAllowMultipleInclusion(const RTTI* type)
{
    for (PersistentClassID id : kMultipleInclusion)
    {
        if (DerivesFrom(type, id))
            return true;
    }
    return false;
}
