/*
 * Brings the numbers of one quality level into the ranges the code accepts, and builds the six
 * default levels from a table. The two halves are independent: a default level is copied from its
 * row as it stands, while a level that was read or edited gets its limits from CheckConsistency.
 */
#include "Runtime/Misc/QualitySetting.h"

#include <algorithm>
#include <cmath>

// Works in place and field by field, so a second call changes nothing. Values out of range move to
// the nearest limit rather than being rejected.
void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    // Only 1, 2 and 4 come out: 0 becomes 1, 3 drops to 2 and 9 becomes 4.
    shadowCascades = shadowCascades < 1    ? 1
                     : shadowCascades > 4  ? 4
                     : shadowCascades == 3 ? 2
                                           : shadowCascades;
    // Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 7 gives 4 and 16 gives 8.
    antiAliasing = antiAliasing <= 1 ? 0 : antiAliasing < 4 ? 2 : antiAliasing < 8 ? 4 : 8;
    // The negated comparison also catches NaN, which compares false with everything and would slip
    // through a plain "< 0" test.
    if (!(shadowDistance >= 0.0f))
        shadowDistance = 0.0f;
    if (!(shadowNearPlaneOffset >= 0.0f))
        shadowNearPlaneOffset = 0.0f;
    blendWeights = blendWeights < 1 ? 1 : blendWeights > 4 ? 4 : blendWeights == 3 ? 2 : blendWeights;
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 2);
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // Keeps the bias above zero; a NaN ends at 0.01 too, through the same negated form.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

// An index outside 0 to 5 takes the nearest row, so -1 gives "Fastest" and 9 gives "Fantastic".
// Fields without a column, such as shadowProjection and the cascade splits, keep the initial
// values of QualitySetting.
QualitySetting GetDefaultQualitySetting(int level)
{
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, anisotropic, antiAliasing;
        bool soft, softVegetation, probes, billboards;
        int vSync;
        float lodBias;
        int raycastBudget;
    };
    // The rows are filled by position, so a new column must go into Row and into all six rows at
    // the same place.
    static const Row kRows[6] = {
        {"Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
        {"Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
        {"Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 64},
        {"Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
        {"Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
        {"Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096},
    };
    const Row& row = kRows[std::clamp(level, 0, 5)];
    QualitySetting setting;
    setting.name = row.name;
    setting.pixelLightCount = row.pixelLights;
    setting.shadows = row.shadows;
    setting.shadowResolution = row.shadowResolution;
    setting.shadowCascades = row.cascades;
    setting.shadowDistance = row.shadowDistance;
    setting.blendWeights = row.blendWeights;
    setting.textureQuality = row.textureQuality;
    setting.anisotropicTextures = row.anisotropic;
    setting.antiAliasing = row.antiAliasing;
    setting.softParticles = row.soft;
    setting.softVegetation = row.softVegetation;
    setting.realtimeReflectionProbes = row.probes;
    setting.billboardsFaceCameraPosition = row.billboards;
    setting.vSyncCount = row.vSync;
    setting.lodBias = row.lodBias;
    setting.particleRaycastBudget = row.raycastBudget;
    return setting;
}
