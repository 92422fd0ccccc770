#pragma once
// The quality settings (manager slot 11): the project's quality levels and the current one. The
// current level is remembered in the preference "ZeltaGraphicsQuality" and applied to the texture
// system, the LOD groups and (for anti-aliasing and vertical sync) the screen.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/QualitySetting.h"

// What applying a level changes in areas above this one; each sets its handler when it starts.
struct QualitySettingsHandlers
{
    void (*setAnisoLimit)(int limit) = nullptr;
    void (*setMasterTextureLimit)(int limit, bool reloadTextures) = nullptr;
    // Null while no LOD group manager exists.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
};
QualitySettingsHandlers& GetQualitySettingsHandlers();

class QualitySettings : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(QualitySettings)
public:
    using Levels = std::vector<QualitySetting, stl_allocator<QualitySetting, kMemSettingsId>>;
    using StringList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemSettingsId>>;

    static constexpr int kRecordVersion = 5;
    static constexpr int kDefaultLevelCount = 6;
    static constexpr const char* kPreferenceKey = "ZeltaGraphicsQuality";

    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    // The first level whose name is exactly `name`; false (nothing changed) when none is.
    bool SetCurrent(const char* name, bool applyExpensiveChanges);
    void IncreaseLevel(bool applyExpensive) { SetCurrentIndex(m_CurrentQuality + 1, applyExpensive); }
    void DecreaseLevel(bool applyExpensive) { SetCurrentIndex(m_CurrentQuality - 1, applyExpensive); }
    StringList GetQualitySettingsNames() const;
    const QualitySetting& GetCurrent() const { return m_Levels[m_CurrentQuality]; }
    int GetLevelCount() const { return int(m_Levels.size()); }
    const Levels& GetLevels() const { return m_Levels; }
    void SetLevels(const Levels& levels);
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    // Applies the current level; the expensive part only when asked and when anti-aliasing or
    // vertical sync differ from level `previousIndex` (-1: none).
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    void ApplyExpensiveSettings();
    float GetShadowDistanceForRendering() const { return GetCurrent().shadowDistance; }

    // Setters of the current level's fields.
    void SetPixelLightCount(int count) { Current().pixelLightCount = count; }
    void SetSoftParticles(bool on) { Current().softParticles = on; }
    void SetSoftVegetation(bool on) { Current().softVegetation = on; }
    void SetRealtimeReflectionProbes(bool on) { Current().realtimeReflectionProbes = on; }
    void SetBillboardsFaceCameraPosition(bool on) { Current().billboardsFaceCameraPosition = on; }
    void SetShadows(int shadows);
    void SetShadowResolution(int resolution);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetShadowDistanceTemporarily(float distance) { SetShadowDistance(distance); }
    void SetShadowNearPlaneOffset(float offset);
    void SetShadowCascade2Split(float split);
    // Clamps the caller's vector too.
    void SetShadowCascade4Split(Vector3f& split);
    void SetAsyncUploadTimeSlice(int milliseconds);
    void SetAsyncUploadBufferSize(int megabytes);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);
    void SetAnisotropicTextures(int level);
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetBlendWeights(int weights);
    void SetMasterTextureLimit(int limit);

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    QualitySetting& Current() { return m_Levels[m_CurrentQuality]; }
    int ClampIndex(int index) const;
    // For the fields whose change needs the screen again, and for the cheap ones.
    template <class T>
    void SetExpensiveField(T QualitySetting::*field, T value);
    template <class T>
    void SetCheapField(T QualitySetting::*field, T value);
    void AfterOldVersionRead(int mobileDefault);

    int m_CurrentQuality = 0;
    Levels m_Levels;
    int m_StrippedMaximumLODLevel = 0;
};

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kRecordVersion);
    if (transfer.IsVersionSmallerOrEqual(4))
    {
        // Records of older tools: a default level per target platform, and (up to version 3) one
        // sub-record per named default level instead of the list.
        int standalone = 3, web = 3, mobile = 2;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(web, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            static const char* const kNames[kDefaultLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                   "Good",    "Beautiful", "Fantastic"};
            m_Levels.clear();
            for (int i = 0; i < kDefaultLevelCount; ++i)
            {
                m_Levels.push_back(GetDefaultQualitySetting(i));
                transfer.TransferWithTypeString(m_Levels.back(), kNames[i], "QualitySetting");
                if (transfer.IsVersionSmallerOrEqual(2))
                    m_Levels.back().shadowProjection = 0;
            }
        }
        else
        {
            transfer.Transfer(m_Levels, "m_QualitySettings");
        }
        AfterOldVersionRead(mobile);
        return;
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_Levels, "m_QualitySettings");
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
