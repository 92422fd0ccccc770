#pragma once
// The graphics settings (manager slot 6): the shaders that replace the built-in ones for eight
// rendering features, the shaders every build includes, the shader collections warmed at start-up,
// the default sprite material, and one rendering record per graphics tier.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

struct BuiltinShaderSettings
{
    // 0 disables the feature; any other value uses m_Shader.
    int m_Mode = 1;
    PPtr<Object> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.TransferWithTypeString(m_Shader, "m_Shader", "PPtr<Shader>");
    }
};

struct TierGraphicsSettings
{
    int renderingPath = 0;
    bool useCascadedShadowMaps = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Align();
    }
};

class GraphicsSettings : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(GraphicsSettings)
public:
    using PPtrList = std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemSettingsId>>;

    static constexpr int kRecordVersion = 9;
    static constexpr int kTierCount = 3;

    // Numbers of the records for GetBuiltinShaderSettings (not their order in the record).
    enum BuiltinShaderType
    {
        kDeferredShading = 0,
        kDeferredReflections = 1,
        kLegacyDeferredLighting = 2,
        kScreenSpaceShadows = 3,
        kDepthNormals = 4,
        kMotionVectors = 5,
        kLightHalo = 6,
        kLensFlare = 7,
        kBuiltinShaderCount = 8,
    };

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;

    // Any number outside the enumeration yields the deferred record.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    // Type 0 is the default sprite material; every other type has none.
    Object* GetBuiltinMaterial(int type) const;
    PPtr<Object> GetSpritesDefaultMaterial() const { return m_SpritesDefaultMaterial; }
    const PPtrList& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    const PPtrList& GetPreloadedShaders() const { return m_PreloadedShaders; }
    // Tier 0 to 2; others are clamped.
    const TierGraphicsSettings& GetTierSettings(int tier) const;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(kRecordVersion);
        transfer.Transfer(m_Deferred, "m_Deferred");
        transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
        transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
        transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
        transfer.Transfer(m_DepthNormals, "m_DepthNormals");
        transfer.Transfer(m_MotionVectors, "m_MotionVectors");
        transfer.Transfer(m_LightHalo, "m_LightHalo");
        transfer.Transfer(m_LensFlare, "m_LensFlare");
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
        transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
        transfer.TransferWithTypeString(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial",
                                        "PPtr<Material>");
        transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
        transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
        transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    }

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    PPtrList m_AlwaysIncludedShaders;
    PPtrList m_PreloadedShaders;
    PPtr<Object> m_SpritesDefaultMaterial;
    TierGraphicsSettings m_TierSettings[kTierCount];
};

GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();
