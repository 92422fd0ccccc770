/*
 * Holds the values of one quality level and defines how they are stored in a record. A level
 * starts from the member initialisers, is filled by GetDefaultQualitySetting or by Transfer, and
 * is then brought into range by CheckConsistency. Transfer itself checks no ranges, so code that
 * reads a level has to run CheckConsistency before relying on the values.
 */
#pragma once
// One quality level of the quality settings.
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

struct QualitySetting
{
    // Version 1 stored vertical sync as a bool. Raise this number when the layout changes, and
    // keep a branch in Transfer for the older records.
    static constexpr int kRecordVersion = 2;
    // Marks the cascade split vector for the authoring tools.
    static constexpr int kCascadeSplitMetaFlag = 0x200000;

    ZeltaStr name;
    // From here down the initial values equal the "Fastest" row of the default table, so a field
    // missing from that table has the same value in all six default levels.
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    // These are 1/15, 3/15 and 7/15. Read as split points between 0 and 1 they leave spans of 1,
    // 2, 4 and 8 fifteenths, each twice the one before.
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int vSyncCount = 0;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
    int asyncUploadTimeSlice = 2;
    int asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }

    // Clamps every field to what the engine can apply.
    void CheckConsistency();

    // One body serves whatever transfer class is passed in, so the order of the calls and the name
    // strings are the record's format. Reordering or renaming them breaks existing data unless the
    // version is handled too.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kRecordVersion);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadows, "shadows");
        transfer.Transfer(shadowResolution, "shadowResolution");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(shadowCascades, "shadowCascades");
        transfer.Transfer(shadowDistance, "shadowDistance");
        transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
        transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
        transfer.Transfer(shadowCascade4Split, "shadowCascade4Split",
                          TransferMetaFlags(kCascadeSplitMetaFlag));
        transfer.Transfer(blendWeights, "blendWeights");
        transfer.Transfer(textureQuality, "textureQuality");
        transfer.Transfer(anisotropicTextures, "anisotropicTextures");
        transfer.Transfer(antiAliasing, "antiAliasing");
        transfer.Transfer(softParticles, "softParticles");
        transfer.Transfer(softVegetation, "softVegetation");
        transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
        transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
        // Closes the run of four bools, so that what follows starts on an aligned position.
        transfer.Align();
        // An old record has a flag here instead of a count: true becomes a vSyncCount of 1, false
        // becomes 0. The local starts as false, so vSyncCount is 0 if the transfer leaves it
        // untouched.
        if (transfer.IsOldVersion(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
        else
        {
            transfer.Transfer(vSyncCount, "vSyncCount");
        }
        transfer.Transfer(lodBias, "lodBias");
        transfer.Transfer(maximumLODLevel, "maximumLODLevel");
        transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
        transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
        transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
        transfer.Align();
    }
};

// The six default levels, 0 "Fastest" to 5 "Fantastic".
QualitySetting GetDefaultQualitySetting(int level);
