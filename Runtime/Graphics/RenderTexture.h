#pragma once
// A texture cameras and effects draw into: a colour and a depth surface made by the device on
// Create. Its description can change only while it is not created.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"

struct RenderSurfaceBase;

// The formats a render texture can ask for; the device makes ARGB32 and the depth kinds.
enum RenderTextureColorFormat
{
    kRTColorARGB32 = 0,
    kRTColorDepth = 1,
    kRTColorARGBHalf = 2,
    kRTColorShadowmap = 3,
    kRTColorRGB565 = 4,
    kRTColorARGB4444 = 5,
    kRTColorARGB1555 = 6,
    kRTColorDefault = 7,
    kRTColorARGB2101010 = 8,
    kRTColorDefaultHDR = 9,
    kRTColorFormatCount = 25,
};

class RenderTexture : public Texture
{
    ZELTA_DECLARE_OBJECT(RenderTexture)
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Each setter refuses (logged) once the texture is created, and refuses invalid values.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetEnableRandomWrite(bool enable);
    void SetVRUsage(int usage);
    void SetEyeTexture(bool eye);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetAutoGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    int GetDimension() const { return m_Dimension; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }

    // Validates the description and makes the surfaces; false (logged) when it cannot.
    bool Create();
    void Release();
    bool IsCreated() const { return m_Created; }
    void DiscardContents();
    // False (logged) when the texture makes its mips itself, has none or has no colour surface yet.
    bool GenerateMips();
    void ApplySettings() override;
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }

    // Makes `texture` the render target (null: the screen), creating it first when needed. A cube map
    // with a depth buffer needs a face: `face` -1 is refused for it.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int face = 0);
    static RenderTexture* GetActive();
    // Releases every render texture's surfaces (the device is going away).
    static void ReleaseAll();

private:
    bool RefuseWhenCreated(const char* what) const;
    void ClampDescription();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_DepthFormat = kDepthFormat24;
    int32_t m_ColorFormat = kRTColorARGB32;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_VolumeDepth = 1;
    int32_t m_VRUsage = 0;
    bool m_EnableRandomWrite = false;
    bool m_EyeTexture = false;

    bool m_Created = false;
    bool m_RenderedInto = false;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
};
