/*
 * Turns stored sampling settings into the parameters sent to the device. The anisotropy mode and
 * its limits are shared by all textures and read when Apply runs, so changing them does not by
 * itself update a texture already set up.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
AnisotropicFilteringMode s_Mode = kAnisoPerTexture;
int s_UserMinAniso = 9;
int s_UserMaxAniso = 16;
} // namespace

void TextureSettings::Clamp()
{
    m_FilterMode = std::clamp(m_FilterMode, int32_t(kTexFilterNearest), int32_t(kTexFilterTrilinear));
    m_WrapMode = std::clamp(m_WrapMode, int32_t(kTexWrapRepeat), int32_t(kTexWrapClamp));
}

void TextureSettings::GetAnisoLimits(int& minimum, int& maximum)
{
    switch (s_Mode)
    {
    case kAnisoDisabled:
        minimum = maximum = 1;
        break;
    case kAnisoForced:
        minimum = s_UserMinAniso;
        maximum = s_UserMaxAniso;
        break;
    default:
        minimum = 1;
        maximum = s_UserMaxAniso;
        break;
    }
}

// A stored value of 2 gives 2 per texture, 9 when forced with the default limits, and 1 when
// disabled. Zero and nearest filtering give 1 even when forced.
int TextureSettings::GetAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    int minimum = 1, maximum = 1;
    GetAnisoLimits(minimum, maximum);
    // std::clamp needs ordered bounds, so a forced minimum of 9 over a maximum of 4 yields 9.
    return std::clamp(int(m_Aniso), minimum, std::max(minimum, maximum));
}

void TextureSettings::Apply(TextureID texture, TextureDimension dim, bool hasMips, bool restrictedNPOT) const
{
    if (!IsGfxDevice())
        return;
    const TextureWrapMode wrap = restrictedNPOT ? kTexWrapClamp : TextureWrapMode(m_WrapMode);
    GetGfxDevice().SetTextureParams(texture, dim, TextureFilterMode(m_FilterMode), wrap, GetAniso(),
                                    m_MipBias, hasMips);
}

void TextureSettings::SetAnisoLimit(AnisotropicFilteringMode mode)
{
    s_Mode = mode;
}

void TextureSettings::SetGlobalAnisoLimits(int forcedMin, int globalMax)
{
    // The -1 defaults are replaced first, otherwise the range check below would report -1 as an
    // error.
    if (forcedMin == -1)
        forcedMin = 9;
    if (globalMax == -1)
        globalMax = 16;
    if (forcedMin < 1)
    {
        ErrorString("gUserMinAniso < 1");
        forcedMin = 1;
    }
    if (globalMax > 16)
    {
        ErrorString("gUserMaxAniso > 16");
        globalMax = 16;
    }
    s_UserMinAniso = forcedMin;
    s_UserMaxAniso = globalMax;
}
