/*
 * Resets the graphics settings and answers lookups into them by number. The mutable shader lookup
 * maps each type number to its member, and both the const overload and Reset go through it. A new
 * shader type therefore needs a case there as well as a higher kBuiltinShaderCount.
 */
#include "Runtime/Misc/GraphicsSettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextGetters.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(GraphicsSettings, GraphicsSettings)
IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void GraphicsSettings::Reset()
{
    GlobalGameManager::Reset();
    for (int type = 0; type < kBuiltinShaderCount; ++type)
        GetBuiltinShaderSettings(type) = BuiltinShaderSettings();
    m_AlwaysIncludedShaders.clear();
    m_PreloadedShaders.clear();
    m_SpritesDefaultMaterial = PPtr<Object>();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    switch (type)
    {
    case kDeferredReflections:
        return m_DeferredReflections;
    case kLegacyDeferredLighting:
        return m_LegacyDeferred;
    case kScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case kDepthNormals:
        return m_DepthNormals;
    case kMotionVectors:
        return m_MotionVectors;
    case kLightHalo:
        return m_LightHalo;
    case kLensFlare:
        return m_LensFlare;
    // kDeferredShading has no case of its own and arrives here. A new type left without a case
    // would share this record, and Reset would not touch its own member.
    default:
        return m_Deferred;
    }
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // The other overload only selects a member, so casting const away modifies nothing, and the
    // return type is const again.
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

Object* GraphicsSettings::GetBuiltinMaterial(int type) const
{
    return type == 0 ? static_cast<Object*>(m_SpritesDefaultMaterial) : nullptr;
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // With three tiers, 5 becomes index 2 and -1 becomes index 0.
    return m_TierSettings[std::clamp(tier, 0, kTierCount - 1)];
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return GetManagerOfTypeFromContext<GraphicsSettings>(ManagerContext::kGraphicsSettings);
}

GraphicsSettings& GetGraphicsSettings()
{
    return GetOrCreateManagerInContext<GraphicsSettings>(ManagerContext::kGraphicsSettings);
}
