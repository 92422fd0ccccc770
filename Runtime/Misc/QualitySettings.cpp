/*
 * Keeps the list of quality levels and the index of the current one, and pushes the current
 * level's values out to other areas through a table of handlers. Loading repairs the list, lets
 * the stored preference override the record's index and then applies the level; choosing another
 * level saves the preference and applies it in the same way. The code relies on the list never
 * being empty and the index being inside it, because the current level is fetched without a check.
 * CheckConsistency restores both, so it has to run after the list is replaced or read.
 */
#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextGetters.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(QualitySettings, QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettingsHandlers& GetQualitySettingsHandlers()
{
    // One table for the whole process, built at the first call, so handlers can be set before a
    // QualitySettings object exists.
    static QualitySettingsHandlers s_Handlers;
    return s_Handlers;
}

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Never without a level: every query reads the current one.
    m_Levels.push_back(GetDefaultQualitySetting(3));
}

// Ends with all six default levels and the highest, index 5, as the current one. Nothing is
// applied or saved here.
void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    m_Levels.clear();
    for (int i = 0; i < kDefaultLevelCount; ++i)
        m_Levels.push_back(GetDefaultQualitySetting(i));
    m_CurrentQuality = kDefaultLevelCount - 1;
    m_StrippedMaximumLODLevel = 0;
}

// Transfer calls this last for records up to version 4. The mobile default replaces the index just
// read from "m_EditorQuality", and it stays unchecked until CheckConsistency clamps it.
void QualitySettings::AfterOldVersionRead(int mobileDefault)
{
    m_CurrentQuality = mobileDefault;
    // A list of exactly six is taken for the default set and gets the default names back, whatever
    // names the record held. A list of another length keeps its own names.
    if (int(m_Levels.size()) == kDefaultLevelCount)
    {
        for (int i = 0; i < kDefaultLevelCount; ++i)
            m_Levels[i].name = GetDefaultQualitySetting(i).name;
    }
}

int QualitySettings::ClampIndex(int index) const
{
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs low <=
    // high. With six levels, -1 gives 0 and 6 gives 5.
    return std::clamp(index, 0, std::max(int(m_Levels.size()) - 1, 0));
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // The list is filled before the index is clamped, so that index 0 refers to a real level
    // afterwards.
    if (m_Levels.empty())
        m_Levels.push_back(GetDefaultQualitySetting(3));
    for (QualitySetting& level : m_Levels)
        level.CheckConsistency();
    m_CurrentQuality = ClampIndex(m_CurrentQuality);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // Woken without the consistency pass (a single object loaded through a reference), the list may be
    // empty and the current index anywhere.
    CheckConsistency();
    // At start-up the preferences are not read yet, so the record's own level applies.
    m_CurrentQuality = ClampIndex(PlayerPrefs::GetInt(kPreferenceKey, m_CurrentQuality));
    // With no previous level and the expensive part off, loading does not make the screen reapply
    // its resolution.
    ApplySettings(-1, false);
}

// The current index is kept as a number, not matched by name: at index 5, a new list of three
// levels leaves it at 2. The handlers are not called, so the caller must use ApplySettings for the
// new values to reach them.
void QualitySettings::SetLevels(const Levels& levels)
{
    m_Levels = levels;
    CheckConsistency();
}

void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    // Taken before the change, because ApplySettings compares the old level with the new one.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index);
    // The clamped index is what gets saved. Increasing from the last of six levels asks for 6,
    // saves 5 and applies level 5 again.
    PlayerPrefs::SetInt(kPreferenceKey, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

bool QualitySettings::SetCurrent(const char* name, bool applyExpensiveChanges)
{
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        // With duplicate names the lowest index wins.
        if (m_Levels[i].name == name)
        {
            SetCurrentIndex(int(i), applyExpensiveChanges);
            return true;
        }
    }
    return false;
}

QualitySettings::StringList QualitySettings::GetQualitySettingsNames() const
{
    StringList names;
    for (const QualitySetting& level : m_Levels)
        names.push_back(level.name);
    return names;
}

// A handler that is still null is skipped, so an area that starts later has to fetch the current
// values itself or wait for the next apply.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    const QualitySettingsHandlers& handlers = GetQualitySettingsHandlers();
    if (handlers.setAnisoLimit != nullptr)
        handlers.setAnisoLimit(level.anisotropicTextures);
    if (handlers.setMasterTextureLimit != nullptr)
        handlers.setMasterTextureLimit(level.textureQuality, true);
    if (handlers.setLODBias != nullptr)
        handlers.setLODBias(level.lodBias);
    int maximumLOD = level.maximumLODLevel;
    // Levels below the stripped one were removed from the build.
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    // If the level asks for 0 and the stripped level is 2, a playing world gets 2 and one that is
    // not playing gets 0.
    if (handlers.setMaximumLODLevel != nullptr)
        handlers.setMaximumLODLevel(maximumLOD);

    // The range test covers -1 as well as an index that no longer fits the list. Without it the
    // lookup below would read outside the vector.
    if (applyExpensiveChanges && previousIndex >= 0 && previousIndex < int(m_Levels.size()))
    {
        const QualitySetting& previous = m_Levels[previousIndex];
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ApplyExpensiveSettings();
    }
}

void QualitySettings::ApplyExpensiveSettings()
{
    // Without a screen manager there is nothing to reapply, and the call does nothing.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ReapplyRequestedResolution();
}

// Like the setters after it down to SetAsyncUploadBufferSize, this only stores a limited value in
// the current level. No handler is called and no preference is written.
void QualitySettings::SetShadows(int shadows)
{
    Current().shadows = std::clamp(shadows, 0, 2);
}

void QualitySettings::SetShadowResolution(int resolution)
{
    Current().shadowResolution = std::clamp(resolution, 0, 3);
}

void QualitySettings::SetShadowProjection(int projection)
{
    Current().shadowProjection = std::clamp(projection, 0, 1);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    // The same mapping as in QualitySetting::CheckConsistency, so 3 becomes 2 here as well.
    Current().shadowCascades = cascades < 1 ? 1 : cascades > 4 ? 4 : cascades == 3 ? 2 : cascades;
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = distance < 0.0f ? 0.0f : distance;
}

void QualitySettings::SetShadowNearPlaneOffset(float offset)
{
    Current().shadowNearPlaneOffset = offset < 0.0f ? 0.0f : offset;
}

void QualitySettings::SetShadowCascade2Split(float split)
{
    Current().shadowCascade2Split = std::clamp(split, 0.0f, 1.0f);
}

void QualitySettings::SetShadowCascade4Split(Vector3f& split)
{
    split.x = std::clamp(split.x, 0.0f, 1.0f);
    split.y = std::clamp(split.y, 0.0f, 1.0f);
    split.z = std::clamp(split.z, 0.0f, 1.0f);
    Current().shadowCascade4Split = split;
}

void QualitySettings::SetAsyncUploadTimeSlice(int milliseconds)
{
    // The limits are 1 to 33: 0 becomes 1 and 100 becomes 33.
    const int value = std::clamp(milliseconds, 1, 33);
    if (Current().asyncUploadTimeSlice != value)
        Current().asyncUploadTimeSlice = value;
}

void QualitySettings::SetAsyncUploadBufferSize(int megabytes)
{
    const int value = std::clamp(megabytes, 2, 512);
    if (Current().asyncUploadBufferSize != value)
        Current().asyncUploadBufferSize = value;
}

// The raw value is stored first and CheckConsistency then limits it, before the screen reads it: 5
// samples become 4. The early return spares the screen a reapply when the value is the one already
// held.
template <class T>
void QualitySettings::SetExpensiveField(T QualitySetting::*field, T value)
{
    if (Current().*field == value)
        return;
    Current().*field = value;
    CheckConsistency();
    ApplyExpensiveSettings();
}

// Takes the same steps as SetExpensiveField but ends in ApplySettings without the expensive part.
// That calls all the handlers that are set, so changing the LOD bias also sends the texture limit
// again, with its reload flag on.
template <class T>
void QualitySettings::SetCheapField(T QualitySetting::*field, T value)
{
    if (Current().*field == value)
        return;
    Current().*field = value;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetVSyncCount(int count)
{
    SetExpensiveField(&QualitySetting::vSyncCount, count);
}

void QualitySettings::SetAntiAliasing(int samples)
{
    SetExpensiveField(&QualitySetting::antiAliasing, samples);
}

void QualitySettings::SetAnisotropicTextures(int level)
{
    SetCheapField(&QualitySetting::anisotropicTextures, level);
}

void QualitySettings::SetLODBias(float bias)
{
    SetCheapField(&QualitySetting::lodBias, bias);
}

void QualitySettings::SetMaximumLODLevel(int level)
{
    SetCheapField(&QualitySetting::maximumLODLevel, level);
}

void QualitySettings::SetParticleRaycastBudget(int budget)
{
    SetCheapField(&QualitySetting::particleRaycastBudget, budget);
}

void QualitySettings::SetBlendWeights(int weights)
{
    SetCheapField(&QualitySetting::blendWeights, weights);
}

// The limit is the current level's textureQuality, held to 0 to 10, and reaches the texture system
// through the setMasterTextureLimit handler.
void QualitySettings::SetMasterTextureLimit(int limit)
{
    SetCheapField(&QualitySetting::textureQuality, limit);
}

QualitySettings* GetQualitySettingsPtr()
{
    return GetManagerOfTypeFromContext<QualitySettings>(ManagerContext::kQualitySettings);
}

QualitySettings& GetQualitySettings()
{
    return GetOrCreateManagerInContext<QualitySettings>(ManagerContext::kQualitySettings);
}
