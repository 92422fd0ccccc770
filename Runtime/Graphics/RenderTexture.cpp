/*
 * Makes and destroys the device surfaces behind a render texture and binds them as the current
 * render target. Setters fill in a description while no surfaces exist; Create checks it against
 * the device limits and makes the surfaces, and from then until Release the setters refuse
 * changes. SetActive calls Create itself, so a texture can be bound without an explicit Create. A
 * file-wide list, which the constructor adds to and the destructor removes from, lets ReleaseAll
 * reach the live textures.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(RenderTexture, RenderTexture)

namespace
{
RenderTexture* s_Active = nullptr;
std::mutex s_ListLock;
// Holds the live render textures for ReleaseAll; guarded by s_ListLock.
std::vector<RenderTexture*> s_All;

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// For these formats the sampled texture is the depth surface, so no colour surface is made.
bool IsDepthFormat(int format)
{
    return format == kRTColorDepth || format == kRTColorShadowmap;
}

// The format the device is asked for; -1 when it cannot make it.
int ResolveDeviceFormat(int format)
{
    if (format == kRTColorDefault || format == kRTColorDefaultHDR)
        return kRTColorARGB32; // the device has no half-float targets: HDR falls back to 8 bits
    if (format == kRTColorARGB32 || IsDepthFormat(format))
        return format;
    return -1;
}
} // namespace

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    std::lock_guard<std::mutex> lock(s_ListLock);
    s_All.push_back(this);
}

RenderTexture::~RenderTexture()
{
    Release();
    std::lock_guard<std::mutex> lock(s_ListLock);
    s_All.erase(std::remove(s_All.begin(), s_All.end(), this), s_All.end());
}

// Forces the description into a shape Create can use. It runs after loading, where values need not
// have passed the setters, and again in Create, because setters such as SetVolumeDepth accept any
// number. A loaded 256 by 128 cube becomes 256 by 256, and a 640 by 480 texture loses any wrap
// mode but clamp.
void RenderTexture::ClampDescription()
{
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthFormat(m_ColorFormat))
    {
        m_MipMap = false;
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    }
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    ClampDescription();
}

// Returns true, after logging, when the change must be dropped. The surfaces were made from the
// description, so changing it now would leave the two in disagreement; Release opens it for
// changes again.
bool RenderTexture::RefuseWhenCreated(const char* what) const
{
    if (!m_Created)
        return false;
    ErrorStringObjectID(
        (std::string("Setting ") + what + " of already created render texture is not supported!").c_str(),
        GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (!RefuseWhenCreated("width"))
        m_Width = width;
}

void RenderTexture::SetHeight(int height)
{
    if (!RefuseWhenCreated("height"))
        m_Height = height;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (RefuseWhenCreated("anti-aliasing"))
        return;
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObjectID("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhenCreated("depth format"))
        return;
    // A range test is enough as long as kDepthFormatNone and kDepthFormat24 stay the first and
    // last depth formats.
    if (format < kDepthFormatNone || format > kDepthFormat24)
    {
        ErrorStringObjectID("Invalid DepthBufferFormat!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhenCreated("color format"))
        return;
    if (format < 0 || format >= kRTColorFormatCount)
    {
        ErrorStringObjectID("Invalid RenderTextureFormat!", GetInstanceID());
        return;
    }
    m_ColorFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (!RefuseWhenCreated("mipmap mode"))
        m_MipMap = mipMap;
}

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (!RefuseWhenCreated("mipmap generation"))
        m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (!RefuseWhenCreated("sRGB mode"))
        m_SRGB = sRGB;
}

void RenderTexture::SetDimension(int dimension)
{
    if (RefuseWhenCreated("dimension"))
        return;
    if (dimension != kTexDim2D && dimension != kTexDim3D && dimension != kTexDimCUBE &&
        dimension != kTexDim2DArray && dimension != kTexDimCubeArray)
    {
        ErrorStringObjectID(("Setting unsupported RenderTexture dimension " + std::to_string(dimension) +
                             " (only 2D, Cube, 3D, 2DArray, CubeArray are supported)")
                                .c_str(),
                            GetInstanceID());
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (!RefuseWhenCreated("volume depth"))
        m_VolumeDepth = depth;
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (!RefuseWhenCreated("random write mode"))
        m_EnableRandomWrite = enable;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (!RefuseWhenCreated("VR usage"))
        m_VRUsage = usage;
}

void RenderTexture::SetEyeTexture(bool eye)
{
    if (!RefuseWhenCreated("eye texture"))
        m_EyeTexture = eye;
}

bool RenderTexture::Create()
{
    // A second call succeeds without remaking anything, which SetActive relies on at every bind.
    if (m_Created)
        return true;
    const auto fail = [this](const std::string& why)
    {
        ErrorStringObjectID(("RenderTexture.Create failed" + why).c_str(), GetInstanceID());
        return false;
    };
    if (!IsGfxDevice())
        return fail("");
    const TextureDeviceLimits limits = GetTextureDeviceLimits();
    if (m_Width <= 0 || m_Height <= 0)
        return fail(": width & height must be larger than 0");
    if (m_Width > limits.maxRenderTextureSize || m_Height > limits.maxRenderTextureSize ||
        (m_Dimension == kTexDim3D && m_VolumeDepth > limits.maxRenderTextureSize))
        return fail(": requested size is too large.");
    // An unknown format resolves to -1, so resolving before the range test does no harm; the test
    // then refuses both out-of-range formats and known ones the device cannot make.
    const int deviceFormat = ResolveDeviceFormat(m_ColorFormat);
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTColorFormatCount || deviceFormat < 0)
        return fail(": format unsupported - " + std::to_string(m_ColorFormat) + ".");
    if (m_EnableRandomWrite && !limits.hasRandomWrite)
        return fail(": format unsupported for random writes - " + std::to_string(m_ColorFormat) + ".");
    if (m_Dimension == kTexDim3D && !limits.hasRenderTo3D)
        return fail(": volume texture not supported.");
    if (m_Dimension == kTexDimCUBE && !limits.hasRenderToCubemap)
        return fail(": cubemap not supported.");
    if (m_Dimension == kTexDim2DArray && !limits.has2DArray)
        return fail(": 2DArray textures are not supported.");
    if (m_Dimension == kTexDimCubeArray && !limits.hasCubeArray)
        return fail(": CubeArray textures are not supported.");
    const bool pot = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!pot && limits.npot == kNPOTNone)
        return fail(": non-power-of-two sizes not supported.");
    if (m_Dimension == kTexDimCUBE && (!pot || m_Width != m_Height))
        return fail(": cube maps must be power of two and width must match height");
    if (m_Dimension != kTexDim2D && m_Dimension != kTexDimCUBE)
        return fail(""); // the device makes 2D and cube surfaces only
    // A local copy, so the fallback to 16 bits applies to this creation and m_DepthFormat keeps
    // its setting. Without the fallback a depth format would get no surface at all, having no
    // colour surface either.
    int depthFormat = m_DepthFormat;
    if (IsDepthFormat(m_ColorFormat) && depthFormat == kDepthFormatNone)
    {
        WarningStringObjectID(
            "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
            "Changing to a 16 bit depth buffer.",
            GetInstanceID());
        depthFormat = kDepthFormat16;
    }
    // Has to follow the checks above: clamping first would turn a zero width into 1 and square a
    // mismatched cube, so those errors would pass unreported.
    ClampDescription();
    GfxDevice& device = GetGfxDevice();
    // The request is lowered to what the device offers, and a limit below 1 counts as 1: asking
    // for 8 where 4 is the maximum gives 4, while m_AntiAliasing stays 8.
    const int samples = std::min(m_AntiAliasing, std::max(limits.maxAntiAliasing, 1));
    const TextureDimension dim = TextureDimension(m_Dimension);
    if (!IsDepthFormat(m_ColorFormat))
    {
        m_ColorSurface = device.CreateRenderColorSurface(m_TexID, m_Width, m_Height, samples, dim,
                                                         RenderTextureFormat(deviceFormat));
        if (!m_ColorSurface)
            return fail("");
    }
    if (depthFormat != kDepthFormatNone)
    {
        // A depth format samples the depth surface itself.
        const TextureID depthTexture = IsDepthFormat(m_ColorFormat) ? m_TexID : TextureID();
        m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, dim,
                                                         DepthBufferFormat(depthFormat));
        // The colour surface is dropped along with the failed depth surface, so nothing stays half
        // made and Create can be tried again.
        if (!m_DepthSurface)
        {
            device.DestroyRenderSurface(m_ColorSurface);
            m_ColorSurface = nullptr;
            return fail("");
        }
    }
    // Set before ApplySettings, which does nothing on a texture that is not created.
    m_Created = true;
    // New surfaces have not been drawn into, so GenerateMips refuses until another SetActive.
    m_RenderedInto = false;
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
    ApplySettings();
    return true;
}

void RenderTexture::Release()
{
    if (!m_Created)
        return;
    // Unbinds first, since the device would otherwise still have these surfaces as its target
    // while they are destroyed.
    if (s_Active == this)
    {
        ErrorStringObjectID("Releasing render texture that is set to be RenderTexture.active!",
                            GetInstanceID());
        SetActive(nullptr);
    }
    // Without a device there is nothing to destroy through, so the pointers are just dropped and
    // the texture counts as not created.
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.DestroyRenderSurface(m_ColorSurface);
        device.DestroyRenderSurface(m_DepthSurface);
    }
    m_ColorSurface = m_DepthSurface = nullptr;
    m_Created = false;
}

// Keeps the surfaces and tells the device their pixels need not be preserved; the temp buffer pool
// can ask for this when it reuses a texture.
void RenderTexture::DiscardContents()
{
    if (!m_Created || !IsGfxDevice())
        return;
    if (m_ColorSurface)
        GetGfxDevice().DiscardContents(m_ColorSurface);
    if (m_DepthSurface)
        GetGfxDevice().DiscardContents(m_DepthSurface);
}

bool RenderTexture::GenerateMips()
{
    if (m_GenerateMips)
    {
        ErrorStringObjectID(
            "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated "
            "automatically (set autoGenerateMips to false to disable that behavior).",
            GetInstanceID());
        return false;
    }
    if (!m_MipMap)
    {
        ErrorStringObjectID("RenderTexture.GenerateMips failed: render texture does not have mip maps (set "
                            "useMipMap to true).",
                            GetInstanceID());
        return false;
    }
    if (!m_Created || !m_ColorSurface || !m_RenderedInto)
    {
        ErrorStringObjectID(
            "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not "
            "have a color surface.",
            GetInstanceID());
        return false;
    }
    // The device interface has no mip generation for render surfaces yet.
    ErrorStringObjectID("RenderTexture.GenerateMips failed", GetInstanceID());
    return false;
}

void RenderTexture::ApplySettings()
{
    if (!m_Created)
        return;
    const bool pot = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    // The last argument is true for a size such as 640 by 480 on a device without full
    // non-power-of-two support.
    m_TextureSettings.Apply(m_TexID, TextureDimension(m_Dimension), m_MipMap,
                            !pot && GetTextureDeviceLimits().npot != kNPOTFull);
}

// Binds a texture, or with null hands the device an untouched setup. Each false return comes
// before SetRenderTargets, so the previous target and s_Active stay as they were.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    GfxRenderTargetSetup setup;
    if (texture)
    {
        // Creates on demand, which is how textures left uncreated by the pool get their surfaces.
        if (!texture->Create())
            return false;
        if (texture->m_Dimension == kTexDimCUBE && texture->m_DepthSurface && face == -1)
        {
            ErrorString(
                "Setting active render target that is a Cubemap with a depth buffer, and active slice -1 is "
                "not currently supported.");
            return false;
        }
        setup.color[0] = texture->m_ColorSurface;
        setup.colorCount = texture->m_ColorSurface ? 1 : 0;
        setup.depth = texture->m_DepthSurface;
        setup.mipLevel = mipLevel;
        // A face has meaning for cubes alone, so other dimensions pass -1 whatever the caller
        // gave.
        setup.cubemapFace = texture->m_Dimension == kTexDimCUBE ? face : -1;
        // Binding alone counts as rendering here; no draw is tracked.
        texture->m_RenderedInto = true;
    }
    device.SetRenderTargets(setup);
    s_Active = texture;
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    return s_Active;
}

void RenderTexture::ReleaseAll()
{
    // Works on a copy so the lock is not held during device calls. The objects themselves stay
    // alive and can be created again; none may be destroyed on another thread meanwhile, as the
    // copy holds plain pointers.
    std::vector<RenderTexture*> all;
    {
        std::lock_guard<std::mutex> lock(s_ListLock);
        all = s_All;
    }
    for (RenderTexture* texture : all)
        texture->Release();
}
