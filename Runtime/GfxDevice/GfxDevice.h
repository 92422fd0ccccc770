#pragma once
// The one abstract graphics device through which the engine draws. The base class holds what is the
// same for every back end: transforms, dynamic batching, immediate-mode drawing, the default vertex
// buffers, statistics and the built-in parameter values. Nothing above this folder issues graphics
// API calls; back ends override what they support.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class DynamicVBO;
class DrawImmediate;
class GPUSkinPoseBuffer;

// One skinning operation on the GPU: source vertices (position, then normal and tangent where present,
// at the given offsets) and per-vertex bone influences in, deformed vertices out.
struct GPUSkinningInfo
{
    GfxBuffer* sourceVertices = nullptr;
    GfxBuffer* influences = nullptr; // per vertex: bonesPerVertex floats of weight, then as many indices
    GfxBuffer* destination = nullptr;
    GPUSkinPoseBuffer* poses = nullptr;
    uint32_t vertexCount = 0;
    uint32_t sourceStride = 0;
    uint32_t destinationStride = 0;
    int32_t bonesPerVertex = 1; // 1, 2 or 4
    int32_t normalOffset = -1;  // bytes into a vertex; -1 when absent
    int32_t tangentOffset = -1;
};

enum ImmediateShapeType
{
    kImmediateShapeCube = 0,
    kImmediateShapeSphere = 1,
};

enum GfxDefaultVertexBufferType
{
    kGfxDefaultVertexBufferBlackWhite = 0,
    kGfxDefaultVertexBufferRedBlue = 1,
    kGfxDefaultVertexBufferCount = 2,
};

enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2, // a client without a render thread
};

// Dirty bits of the transforms.
enum
{
    kWorldViewProjDirtyWorld = 1,
    kWorldViewProjDirtyView = 2,
    kWorldViewProjDirtyProj = 4,
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    // 1. Life
    virtual void InvalidateState();
    virtual void BeforePluginRender() {}
    virtual void AfterPluginRender() { InvalidateState(); }
    virtual GfxDeviceLevelGL GetDeviceLevel() const { return kGfxLevelUninitialized; }
    virtual void SetActiveTier(int tier) { m_ActiveTier = tier; }
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }

    // 2. Clear and state objects
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void RenderTargetBarrier() {}
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRefWhenStencilWasSkipped(int stencilRef) { m_StencilRefWhenSkipped = stencilRef; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(CullMode mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // 3. Transforms
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix();
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_ViewMatrix; }
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const { return m_DeviceProjectionMatrix; }
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLConventions,
                                                 bool invertY) const;
    virtual void SetBackfaceMode(bool backface) = 0;

    // 4. Viewport and scissor (bottom-left origin, pixels)
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // 5. Textures and shaders
    virtual void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter,
                                  TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipMap) = 0;
    // Null when the source fails to compile or link, or its data asks for what the device cannot do.
    virtual GpuProgram* CreateGpuProgram(const GpuProgramDesc& desc, GpuProgramParameters& outParams) = 0;
    // Binds the program and uploads its values from `values` (laid out by the parameters).
    virtual void SetShaders(GpuProgram* program, const GpuProgramParameters* params,
                            const uint8_t* values) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    virtual void DestroyGpuProgram(GpuProgram* program) { delete program; }

    // 6. Buffers
    virtual GfxBuffer* CreateIndexBuffer() = 0;
    virtual GfxBuffer* CreateVertexBuffer() = 0;
    // False when the data cannot be stored (the buffer keeps its previous contents).
    virtual bool UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                              const void* data) = 0;
    // Size 0 means up to the end of the buffer; null when the range cannot be written.
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset = 0, size_t size = 0) = 0;
    virtual bool EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, const VertexDeclaration& decl,
                             const ChannelAssigns& channels) = 0;

    // 7. Batching
    virtual void AddBatchStats(GfxBatchStatsType kind, uint64_t primitives, uint64_t vertices,
                               uint64_t objects, uint64_t nanoseconds);
    virtual bool BeginDynamicBatching(const ChannelAssigns& channels, uint32_t stride,
                                      uint32_t vertexCapacity, const VertexDeclaration& decl,
                                      uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  TransformType transformFlags);
    virtual void EndDynamicBatching(TransformType transformType);
    virtual void AddSetPassStat() { m_Stats.AddSetPass(); }

    // 8. GPU skinning (a device without it returns null / false and the caller skins on the CPU)
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
    virtual bool UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int) { return false; }
    virtual bool SkinOnGPU(const GPUSkinningInfo&) { return false; }

    // 9. Render surfaces. Creation returns null (after logging) when the back end cannot make the surface.
    // flags: RenderSurfaceFlags asked of the surface (kSurfaceMipmaps).
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                TextureDimension dim, RenderTextureFormat format,
                                                uint32_t flags = 0);
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                TextureDimension dim, DepthBufferFormat format);
    void DestroyRenderSurface(RenderSurfaceBase* surface);
    // The colour format a render texture gets when its creator asks for the default: eight bits a
    // channel, which every context this player runs on can render to.
    virtual RenderTextureFormat GetDefaultRTFormat() const { return kRTFormatARGB32; }
    virtual void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) = 0;
    virtual void DiscardContents(RenderSurfaceBase* surface) = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual RenderSurfaceBase* AllocRenderSurface(bool color) = 0;
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    void SetRenderTargets(const GfxRenderTargetSetup& setup);
    // What the last SetRenderTargets named (the back buffer when it named no colour, and before any);
    // null past the colour count. Sizes are of the first colour surface (else the depth one) at the mip
    // level rendered to.
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const;
    // Whether the device can render into this setup: colours within its target count, and every surface
    // of one size. The back buffer goes with the back buffer only.
    bool IsRenderTargetConfigValid(const GfxRenderTargetSetup& setup) const;
    int GetActiveRenderSurfaceWidth() const;
    int GetActiveRenderSurfaceHeight() const;

    // 10. Textures
    TextureID CreateTextureID() { return CreateTextureIDValue(); }
    void FreeTextureID(TextureID) {}
    // 2D textures, or cube maps (dim kTexDimCUBE: six whole chains one after another in the data).
    virtual bool UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data,
                                 size_t dataSize, int width, int height, TextureFormat format, int mipCount,
                                 TextureColorSpace colorSpace) = 0;
    // Six faces (+X, -X, +Y, -Y, +Z, -Z), each a whole chain of faceDataSize bytes.
    virtual bool UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, int size,
                                   TextureFormat format, int mipCount, TextureColorSpace colorSpace)
    {
        return UploadTexture2D(texture, kTexDimCUBE, data, faceDataSize * 6, size, size, format, mipCount,
                               colorSpace);
    }
    virtual bool UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel,
                                        int x, int y, int width, int height, TextureFormat format) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // A 3D texture: mipCount levels, each of its depth (halved per level) slices one after another.
    virtual bool UploadTexture3D(TextureID, const uint8_t*, size_t, int, int, int, TextureFormat, int)
    {
        return false;
    }
    // `depth` elements, each a whole chain, one after another in dataSize bytes.
    virtual bool UploadTexture2DArray(TextureID, const uint8_t*, size_t /*dataSize*/, int, int, int /*depth*/,
                                      TextureFormat, int, TextureColorSpace)
    {
        return false;
    }
    // `count` cube maps of size x size, each element six faces (+X, -X, +Y, -Y, +Z, -Z) of whole chains,
    // in dataSize bytes.
    virtual bool UploadTextureCubeArray(TextureID, const uint8_t*, size_t /*dataSize*/, int /*size*/,
                                        int /*count*/, TextureFormat, int, TextureColorSpace)
    {
        return false;
    }
    // Fills the levels below 0 of a surface made with kSurfaceMipmaps.
    virtual bool GenerateRenderSurfaceMips(RenderSurfaceBase*) { return false; }
    // Whole textures of the same size and format; one element (array slice or cube face) and mip; a
    // region of one. False when the textures are missing, differ, or the rectangle falls outside either.
    virtual bool CopyTexture(TextureID, TextureID) { return false; }
    virtual bool CopyTexture(TextureID, int, int, TextureID, int, int) { return false; }
    virtual bool CopyTexture(TextureID, int, int, int, int, int, int, TextureID, int, int, int, int)
    {
        return false;
    }

    // 11. Frame
    virtual GfxPresentMode GetPresentMode() = 0;
    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    virtual bool PresentFrame() = 0;
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    // CPU fences mark a point in the command stream. A device that runs each call as it is made has
    // passed every fence it handed out, so waiting returns at once; a threaded client overrides these.
    virtual uint32_t InsertCPUFence() { return m_NextCPUFence++; }
    uint32_t GetNextCPUFence() const { return m_NextCPUFence; }
    virtual void WaitOnCPUFence(uint32_t /*fence*/) {}
    // One GPU on every device this player drives.
    int GetMultiGPUCount() const { return 1; }
    int GetCurrentGPU() const { return 0; }
    virtual void Flush() {}
    virtual void FinishRendering() = 0;

    // 12. Immediate mode
    void ImmediateShape(float x, float y, float z, float scale, ImmediateShapeType shape);
    void ImmediateVertex(float x, float y, float z);
    void ImmediateNormal(float x, float y, float z);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateTexCoordAll(float x, float y, float z);
    void ImmediateTexCoord(int unit, float x, float y, float z);
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels = nullptr);
    void ImmediateEnd();

    // 13. Readback: RGBA32 rows from the bottom, of the active render target.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    // The rectangle (left, bottom, width, height) of the active render target into `image` at
    // (destX, destY), converted to the image's format.
    virtual bool ReadbackImage(ImageReference&, int, int, int, int, int, int) { return false; }
    // Copies a rectangle of the active render target into level 0 of a colour surface's texture.
    virtual bool GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int)
    {
        return false;
    }

    // 14. Draw bracketing
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall() {}

    // 15. Statistics
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    void ResetFrameStats() { m_Stats.ResetFrame(); }
    void BeginFrameStats() { m_Stats.BeginFrameStats(); }
    void EndFrameStats() { m_Stats.EndClientFrameStats(); }
    void SaveDrawStats() { m_SavedStats = m_Stats; }
    void RestoreDrawStats() { m_Stats = m_SavedStats; }
    virtual void SetGlobalDepthBias(float bias, float slopeBias);

    // 16. Queries: null when the device has no GPU timer.
    virtual GfxTimerQuery* CreateTimerQuery() { return nullptr; }
    virtual void DeleteTimerQuery(GfxTimerQuery* query) { delete query; }
    virtual void BeginTimerQueries() {}
    virtual void EndTimerQueries(bool /*waitForCompletion*/ = false) {}
    virtual bool TimerQueriesIsActive() const { return false; }
    // Debug groups and labels, for GPU debuggers; nothing without them.
    virtual void BeginProfileEvent(const char*) {}
    virtual void EndProfileEvent() {}
    virtual void SetTextureName(TextureID, const char*) {}
    virtual void SetBufferName(GfxBuffer*, const char*) {}
    virtual void SetGpuProgramName(GpuProgram*, const char*) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}

    // 18. Native access: the back end's own objects for native plug-ins (an OpenGL ES name as a pointer-sized
    // value); null where there is none. OpenGL ES has no device object.
    void InsertCustomMarkerCallback(void (*callback)(void*), void* data);
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID) { return nullptr; }
    virtual void* GetNativeVertexBufferPointer(GfxBuffer*) { return nullptr; }
    virtual void* GetNativeIndexBufferPointer(GfxBuffer*) { return nullptr; }
    virtual void* GetNativeComputeBufferPointer(ComputeBufferID) { return nullptr; }
    virtual void* GetNativeRenderSurfacePointer(RenderSurfaceBase*) { return nullptr; }

    // 19. Compute: a device without compute refuses every call.
    ComputeBufferID CreateComputeBufferID() { return CreateComputeBufferIDValue(); }
    void FreeComputeBufferID(ComputeBufferID) {}
    // count elements of stride bytes, zero-filled.
    virtual bool CreateComputeBuffer(ComputeBufferID, size_t /*count*/, size_t /*stride*/, uint32_t /*flags*/)
    {
        return false;
    }
    virtual void DestroyComputeBuffer(ComputeBufferID) {}
    virtual bool SetComputeBufferData(ComputeBufferID, const void*, size_t /*size*/, size_t /*offset*/)
    {
        return false;
    }
    // Waits for the GPU's writes before reading.
    virtual bool GetComputeBufferData(ComputeBufferID, void*, size_t /*size*/, size_t /*offset*/)
    {
        return false;
    }
    // The source holds one kernel with its local size declared; invalid after logging when it fails.
    virtual ComputeProgramHandle CreateComputeProgram(const char*) { return ComputeProgramHandle(); }
    virtual void DestroyComputeProgram(ComputeProgramHandle& program) { program = ComputeProgramHandle(); }
    // words: count 32-bit values (floats, or ints when isInt), a scalar or vector uniform of 1..4.
    virtual bool SetComputeUniform(ComputeProgramHandle, const char*, const void*, int /*words*/,
                                   bool /*isInt*/)
    {
        return false;
    }
    virtual bool UpdateComputeResources(ComputeProgramHandle, int /*count*/, const ComputeBufferBinding*)
    {
        return false;
    }
    virtual bool DispatchComputeProgram(ComputeProgramHandle, int, int, int) { return false; }
    // Three 32-bit group counts read at `offset` of a buffer made with kComputeBufferIndirectArgs.
    virtual bool DispatchComputeProgramIndirect(ComputeProgramHandle, ComputeBufferID, uint32_t)
    {
        return false;
    }
    // The counter of a kComputeBufferCounter buffer, which kernels see as the atomic counter at the
    // buffer's binding point.
    virtual bool SetComputeBufferCounterValue(ComputeBufferID, uint32_t /*value*/) { return false; }
    // Writes the counter of `source` as one 32-bit word at `destOffset` of `dest`.
    virtual bool CopyComputeBufferCount(ComputeBufferID /*source*/, ComputeBufferID /*dest*/,
                                        uint32_t /*destOffset*/)
    {
        return false;
    }
    // Random-write targets of the draws that follow: mip 0 of a texture as image unit `index`, or a compute
    // buffer as storage binding `index` (its counter, if any, at the same atomic binding). What the draws
    // wrote is visible to later draws, copies and read-backs once the targets are cleared or replaced.
    virtual bool SetRandomWriteTargetTexture(int /*index*/, TextureID) { return false; }
    virtual bool SetRandomWriteTargetBuffer(int /*index*/, ComputeBufferID) { return false; }
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }

    // 20. Procedural draws: vertexCount vertices of no buffer, the program making them from their index
    // (and instanceCount instances, where the device draws instances). False when nothing was drawn.
    virtual bool DrawNullGeometry(GfxPrimitiveType, int /*vertexCount*/, int /*instanceCount*/)
    {
        return false;
    }
    // indexCount 16-bit indices from firstIndexByte of an index buffer name the vertices the program makes.
    virtual bool DrawIndexedNullGeometry(GfxPrimitiveType, GfxBuffer* /*indexBuffer*/, int /*indexCount*/,
                                         int /*instanceCount*/, uint32_t /*firstIndexByte*/)
    {
        return false;
    }
    // The same with vertex count, instance count, first vertex and a zero word read at `offset` of a
    // buffer made with kComputeBufferIndirectArgs (so that a kernel can decide how much is drawn).
    virtual bool DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID /*args*/, uint32_t /*offset*/)
    {
        return false;
    }
    // Index count, instance count, first index, base vertex and a zero word read at `offset` of an argument
    // buffer, the 16-bit indices from an index buffer.
    virtual bool DrawIndexedNullGeometryIndirect(GfxPrimitiveType, GfxBuffer* /*indexBuffer*/,
                                                 ComputeBufferID /*args*/, uint32_t /*offset*/)
    {
        return false;
    }

    // What this device can do, for the layers above.
    const GfxDeviceCaps& GetCaps() const { return m_Caps; }

    // 23. Back-end hooks
    virtual void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) = 0;

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    DynamicVBO& GetDynamicVBO();
    // A buffer of at least max(vertexCount, 1) elements of 8 bytes; the stride is 8.
    GfxBuffer* GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, int vertexCount);
    static RectInt FlipRectForViewport(const RectInt& rect, int height);

    // Primitives drawn by indexCount indices of this kind; quads count the triangles they become.
    static uint32_t PrimitiveCount(GfxPrimitiveType type, uint32_t indexCount);

protected:
    // Clear-space conventions of the back end.
    virtual bool UsesOpenGLClipConventions() const { return true; }
    virtual bool UsesReversedDepth() const { return false; }

    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    GfxDeviceCaps m_Caps;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    BuiltinShaderParamValues m_BuiltinParamValues;

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_InverseViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_DeviceProjectionMatrix;
    Matrix4x4f m_ViewProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    uint32_t m_TransformDirty = 0;
    // Dirty bits the back end clears after uploading the per-instance matrices.
    uint32_t m_InstanceMatricesDirty =
        kWorldViewProjDirtyWorld | kWorldViewProjDirtyView | kWorldViewProjDirtyProj;
    bool m_InvertProjectionMatrix = false;
    float m_ProjectionFlip = 1.0f;

    bool m_InsideFrame = false;
    bool m_StencilSkipped = false;
    int m_StencilRefWhenSkipped = 0;
    CullMode m_ForceCullMode = kCullUnknown;
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int m_ActiveTier = 0;
    int m_MaxBufferedFrames = 1;

    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    GfxRenderTargetSetup m_ActiveTargets; // as last set; empty means the back buffer
    uint32_t m_NextCPUFence = 1;

private:
    struct DynamicBatchState
    {
        bool active = false;
        ChannelAssigns channels;
        VertexDeclaration decl;
        uint32_t stride = 0;
        GfxPrimitiveType primitive = kPrimitiveTriangles;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        uint32_t vertexCapacity = 0;
        uint32_t indexCapacity = 0;
        uint32_t vertices = 0;
        uint32_t indices = 0;       // written, after quad expansion
        uint32_t sourceIndices = 0; // as given, before quad expansion
        uint32_t meshes = 0;
        uint64_t startNanoseconds = 0;
    };
    DynamicBatchState m_Batch;
    std::unique_ptr<DynamicVBO> m_DynamicVBO;
    std::unique_ptr<DrawImmediate> m_Immediate;
    GfxBuffer* m_DefaultVertexBuffers[kGfxDefaultVertexBufferCount] = {};
    int m_DefaultVertexBufferElements[kGfxDefaultVertexBufferCount] = {};
    friend class DrawImmediate;

protected:
    // Back ends call this from their destructor while their buffers can still be deleted.
    void ReleaseBaseResources();
};

// The device the calling thread must use; null before one is made.
GfxDevice& GetGfxDevice();
GfxDevice& GetRealGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);
void SetRealGfxDevice(GfxDevice* device);
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();
// Destroys the current device (and the real one when it is a different object).
void DestroyGfxDevice();
