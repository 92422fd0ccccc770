/*
 * Declares a device whose calls reach no GPU. Setters with a matching getter store their value so
 * that it reads back, while many others discard their arguments. State objects live in maps owned
 * by the device; buffers, programs and render surfaces are handed out as raw pointers. DrawBuffers
 * fills the last-draw snapshots and the draw counter, which tests read through the getters at the
 * end of the public part.
 */
#pragma once
// A device that draws nothing: for batch mode and tests. It keeps state objects, buffers and textures
// as bookkeeping so that callers behave as with a real device.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void Clear(uint32_t, const ColorRGBAf&, float, int) override {}
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool enable) override { m_SRGB = enable; }
    bool GetSRGBWrite() override { return m_SRGB; }
    void SetUserBackfaceMode(bool) override {}
    void SetForceCullMode(CullMode mode) override { m_ForceCullMode = mode; }
    void SetWireframe(bool wire) override { m_Wire = wire; }
    bool GetWireframe() const override { return m_Wire; }
    void SetBackfaceMode(bool) override {}
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }
    // Setting a rectangle also turns the scissor on; DisableScissor clears only the flag, so the
    // rectangle can still be read back.
    void SetScissorRect(const RectInt& rect) override
    {
        m_Scissor = rect;
        m_ScissorOn = true;
    }
    void DisableScissor() override { m_ScissorOn = false; }
    bool IsScissorEnabled() const override { return m_ScissorOn; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType, int, const GfxTextureParam*) override {}
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float,
                          bool) override
    {
    }
    GpuProgram* CreateGpuProgram(const GpuProgramDesc& desc, GpuProgramParameters& outParams) override;
    void SetShaders(GpuProgram*, const GpuProgramParameters*, const uint8_t*) override {}
    // Stays false even after SetShaders, which keeps nothing.
    bool IsShaderActive(ShaderType) const override { return false; }
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    bool UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                      const void* data) override;
    // The pointer goes straight into the buffer's storage and is good until the next UpdateBuffer
    // or DeleteBuffer on it.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    bool EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, const VertexDeclaration& decl,
                     const ChannelAssigns& channels) override;
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*) override {}
    int GetActiveRenderTargetCount() const override { return 1; }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override {}
    void SetRenderTargetsImpl(const GfxRenderTargetSetup&) override {}
    bool UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize,
                         int width, int height, TextureFormat format, int mipCount,
                         TextureColorSpace colorSpace) override;
    // Accepts every update unchecked; the byte count recorded by UploadTexture2D stays as it was.
    bool UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int, int, int, int, int,
                                TextureFormat) override
    {
        return true;
    }
    void DeleteTexture(TextureID texture) override { m_TextureBytes.erase(texture.m_ID); }
    GfxPresentMode GetPresentMode() override { return kPresentAfterDraw; }
    bool PresentFrame() override { return true; }
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    // There are no pixels to read, so the capture fails and the output is left untouched.
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    void BeforeDrawCall() override {}

    // What the draws would have drawn: the last draw's vertices (position channel), for tests.
    const std::vector<uint8_t>& GetLastDrawVertices() const { return m_LastVertices; }
    // Both snapshots are returned by reference, so the next DrawBuffers changes what the caller
    // sees; copy them to compare two draws.
    const std::vector<uint16_t>& GetLastDrawIndices() const { return m_LastIndices; }
    // Counts ranges, not DrawBuffers calls: one call with 3 ranges adds 3.
    int GetDrawCount() const { return m_DrawCount; }

private:
    // Each map is keyed by the description its object was made from, in GfxStateLess order. No
    // method erases an entry, so the pointers given to callers last as long as the device, which
    // owns the objects.
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendState>, GfxStateLess<GfxBlendState>> m_Blend;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthState>, GfxStateLess<GfxDepthState>> m_Depth;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilState>, GfxStateLess<GfxStencilState>> m_Stencil;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterState>, GfxStateLess<GfxRasterState>> m_Raster;
    // Bytes of the whole mip chain by texture ID, six faces included for a cube map; a new upload
    // replaces the figure.
    std::unordered_map<uint32_t, size_t> m_TextureBytes;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorOn = false;
    bool m_SRGB = false;
    bool m_Wire = false;
    // Copies, so they stay valid after the drawn buffers are updated or deleted.
    std::vector<uint8_t> m_LastVertices;
    std::vector<uint16_t> m_LastIndices;
    // Never reset, so a test should compare the values before and after.
    int m_DrawCount = 0;
};
