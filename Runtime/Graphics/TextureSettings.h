#pragma once
// How a texture is sampled: filter, anisotropy, mip bias and wrap, with the global anisotropy limits
// the quality level sets.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum AnisotropicFilteringMode
{
    kAnisoDisabled = 0,
    kAnisoPerTexture = 1,
    kAnisoForced = 2,
};

struct TextureSettings
{
    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        if (transfer.IsReading())
            Clamp();
    }

    void Clamp();
    // The anisotropy the device is asked for, within the global limits.
    int GetAniso() const;
    // Non-power-of-two textures on devices with restricted support are forced to clamp.
    void Apply(TextureID texture, TextureDimension dim, bool hasMips, bool restrictedNPOT) const;

    // Limits for a mode; SetGlobalAnisoLimits(-1, -1) restores the forced minimum 9 and maximum 16.
    static void SetAnisoLimit(AnisotropicFilteringMode mode);
    static void SetGlobalAnisoLimits(int forcedMin, int globalMax);
    static void GetAnisoLimits(int& minimum, int& maximum);
};
