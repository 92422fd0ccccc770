/*
 * Turns the engine's device calls into GL calls and keeps, for each engine id, the GL names and
 * sizes that stand behind it. Callers work with ids, handles or base-class pointers, and the maps
 * in the private part lead from an id to its GL object. Work already done is remembered next to
 * the values it was done for, or under an epoch number that shows when the memory is out of date.
 * Draws and compute work share one GL context, so the compute code puts the draw program back when
 * it is done. Init has to succeed before the other calls are of use.
 */
#pragma once
// The real graphics device over OpenGL ES: applies state through the ApiGLES cache, owns buffers,
// textures, render surfaces and programs, and presents through the SDL context.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

// Forward declarations are enough here, because the header stores no more than pointers to these
// two types.
class DataBufferGLES;
class GlslGpuProgramGLES;

// A plain record of one GL texture. It has no destructor, so dropping a record does not delete the
// GL name, and whoever removes one has to look at owned first. A name of 0 means no texture, as GL
// reserves 0.
struct GLESTexture
{
    GLuint name = 0;
    // The GL bind target and the engine's dimension describe the same texture in two vocabularies,
    // so they have to be set together; the defaults agree on a 2D texture.
    GLenum target = GL_TEXTURE_2D;
    TextureDimension dim = kTexDim2D;
    TextureFormat format = kTexFormatNone;
    int width = 0;
    int height = 0;
    int depth = 1; // slices of a 3D texture, elements of an array
    int mipCount = 0;
    size_t bytes = 0;
    GLenum storageFormat = 0; // the internal format of immutable storage (image-bindable); 0 otherwise
    bool owned = true;        // false for textures adopted from outside
};

// Adds the GL names to the engine's surface. A name of 0 means that this kind of object is not in
// use, and code that attaches a surface has to test which one is set, because GL attaches textures
// and renderbuffers through different calls.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    GLuint texture = 0;      // the colour or depth texture, when it is one
    GLuint renderbuffer = 0; // otherwise a renderbuffer (multisampled or not)
    // GL has separate depth and stencil attachment points, so stencil can live in an object of its
    // own; 0 when there is none.
    GLuint stencilRenderbuffer = 0;
    bool discardNextLoad = false; // the contents are not needed at the next use
};

struct GfxDeviceGLESOptions
{
    bool noExtensions = false;
    bool forceClamped = false;
    bool createContext = true; // false: use the context current on this thread
    ContextGLESSettings context;
};

class GfxDeviceGLES : public GfxDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    // Separate from the constructor so that failure can be reported through the return value. The
    // options default to a freshly built set, which asks for a context to be created.
    bool Init(GfxDeviceLevelGL level, const GfxDeviceGLESOptions& options = GfxDeviceGLESOptions());

    ApiGLES& GetApi() { return m_Api; }
    GfxDeviceLevelGL GetDeviceLevel() const override { return m_Level; }
    void InvalidateState() override;
    void BeforePluginRender() override {}
    // A plugin can call GL directly, and the cache in m_Api does not see those calls. Without the
    // invalidation, a later state change could be skipped as redundant although GL holds another
    // value.
    void AfterPluginRender() override { InvalidateState(); }

    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetBackfaceMode(bool backface) override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // Asks m_Api instead of a second flag kept here, so there are no two copies to fall out of
    // step. GetScissorRect returns the stored rectangle whether or not the test is enabled.
    bool IsScissorEnabled() const override { return m_Api.IsEnabled(gl::kScissorTest); }
    RectInt GetScissorRect() const override { return m_Scissor; }

    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipMap) override;
    GpuProgram* CreateGpuProgram(const GpuProgramDesc& desc, GpuProgramParameters& outParams) override;
    void SetShaders(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* values) override;
    // The stage is ignored: a GL program is linked from its stages as a unit, so one program being
    // set answers for whichever stage is asked about.
    bool IsShaderActive(ShaderType) const override { return m_Program != nullptr; }
    void DestroyGpuProgram(GpuProgram* program) override;

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    bool UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                      const void* data) override;
    // Pairs with EndBufferWrite. The size given here is what the caller reserves, while
    // bytesWritten there is what it really filled, so the second may be smaller.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    bool EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, const VertexDeclaration& decl,
                     const ChannelAssigns& channels) override;

    void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    // Reads the active setup and not the pending one, so a setup that still waits in
    // m_PendingSetup is not counted.
    int GetActiveRenderTargetCount() const override { return m_ActiveSetup.colorCount; }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;

    bool UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize,
                         int width, int height, TextureFormat format, int mipCount,
                         TextureColorSpace colorSpace) override;
    bool UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x,
                                int y, int width, int height, TextureFormat format) override;
    void DeleteTexture(TextureID texture) override;
    bool UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                         int depth, TextureFormat format, int mipCount) override;
    bool UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                              int depth, TextureFormat format, int mipCount,
                              TextureColorSpace colorSpace) override;
    bool UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int size, int count,
                                TextureFormat format, int mipCount, TextureColorSpace colorSpace) override;
    bool GenerateRenderSurfaceMips(RenderSurfaceBase* surface) override;
    bool CopyTexture(TextureID src, TextureID dst) override;
    bool CopyTexture(TextureID src, int srcElement, int srcMip, TextureID dst, int dstElement,
                     int dstMip) override;
    bool CopyTexture(TextureID src, int srcElement, int srcMip, int srcX, int srcY, int width, int height,
                     TextureID dst, int dstElement, int dstMip, int dstX, int dstY) override;
    const GLESTexture* FindTexture(TextureID texture) const;
    // Adopts an outside texture name under an engine id (not deleted by the device).
    void RegisterNativeTexture(TextureID texture, GLuint name, TextureDimension dim);
    void UnregisterNativeTexture(TextureID texture);

    void BeginFrame() override;
    void EndFrame() override;
    // The device runs on the thread that draws, so a held-back frame would only add a frame of latency.
    GfxPresentMode GetPresentMode() override { return kPresentAfterDraw; }
    bool PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    // FinishRendering and Flush go through the same Submit call and differ in its argument alone,
    // so a change to Submit affects both.
    void FinishRendering() override { m_Api.Submit(1); }
    void Flush() override { m_Api.Submit(0); }

    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    bool GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override;
    bool DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    bool DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                 int instanceCount, uint32_t firstIndexByte) override;
    bool DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset) override;
    bool DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                         ComputeBufferID args, uint32_t offset) override;

    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries(bool waitForCompletion) override;
    bool TimerQueriesIsActive() const override { return m_TimerQueriesActive; }
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;

    bool CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    bool SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset) override;
    bool GetComputeBufferData(ComputeBufferID id, void* dest, size_t size, size_t offset) override;
    ComputeProgramHandle CreateComputeProgram(const char* source) override;
    // Takes the handle by reference because it also resets it, which leaves the caller without a
    // dangling program name.
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    bool SetComputeUniform(ComputeProgramHandle program, const char* name, const void* values, int words,
                           bool isInt) override;
    bool UpdateComputeResources(ComputeProgramHandle program, int count,
                                const ComputeBufferBinding* bindings) override;
    bool DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z) override;
    bool DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args,
                                        uint32_t offset) override;
    bool SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    bool CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest, uint32_t destOffset) override;
    bool SetRandomWriteTargetTexture(int index, TextureID texture) override;
    bool SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    // One bit stands for one unit, so comparing the masks with 0 covers all units at once: an
    // image on unit 2 gives the mask 4, and the answer is true even with no buffer bound.
    bool HasActiveRandomWriteTarget() const override
    {
        return m_RandomWriteImages != 0 || m_RandomWriteBuffers != 0;
    }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override;
    bool UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* poses, int boneCount) override;
    bool SkinOnGPU(const GPUSkinningInfo& info) override;
    // The GL buffer of a compute buffer (0 when there is none), for tests and native access.
    GLuint GetComputeBufferName(ComputeBufferID id) const;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    // GL buffer objects are not tied to the target they were first bound to, so the vertex buffer
    // lookup serves index buffers unchanged.
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override
    {
        return GetNativeVertexBufferPointer(buffer);
    }
    // The pointer holds the GL name as a number and must not be dereferenced: buffer 7 comes back
    // as the pointer value 7. An unknown id has the name 0 and so gives null.
    void* GetNativeComputeBufferPointer(ComputeBufferID id) override
    {
        return reinterpret_cast<void*>(uintptr_t(GetComputeBufferName(id)));
    }
    void* GetNativeRenderSurfacePointer(RenderSurfaceBase* surface) override;

    // The default framebuffer's size.
    int GetBackBufferWidth() const { return m_BackBufferWidth; }
    int GetBackBufferHeight() const { return m_BackBufferHeight; }

private:
    friend class TimerQueryGLES;
    void InitCommonState();
    void FillDeviceCaps();
    bool UploadTextureLayers(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize,
                             int width, int height, int depth, TextureFormat format, int mipCount,
                             TextureColorSpace colorSpace);
    // Attaches one level and layer of a texture to the scratch framebuffer and binds it; 0 when it cannot be.
    GLuint BindCopySource(const GLESTexture& t, int element, int mip);
    void RestoreFramebufferAfterCopy();
    void RebindDrawProgram();
    // Copying this record copies the names, not the GPU storage, and nothing is deleted when it
    // goes out of scope. DestroyComputeBuffer therefore deletes both names before it erases the
    // map entry.
    struct ComputeBufferGLES
    {
        GLuint name = 0;
        GLuint counter = 0; // the 4-byte atomic counter buffer of kComputeBufferCounter buffers
        // In bytes, count times stride. The range checks of the data, copy and indirect calls
        // compare against it, so it must match the storage given to glBufferData. The counter's 4
        // bytes are not included.
        size_t size = 0;
        // Kept after creation because an indirect dispatch accepts only buffers made with
        // kComputeBufferIndirectArgs.
        uint32_t flags = 0;
    };
    // Makes what draws wrote to random-write targets visible before the targets change.
    void FinishRandomWrites();
    const ComputeBufferGLES* FindComputeBuffer(ComputeBufferID id) const;
    void ReleaseComputeAndQueries();
    void ApplyPendingRenderTargets();
    GLuint GetFramebufferFor(const GfxRenderTargetSetup& setup);
    void UploadInstanceMatrices();
    void SetupVertexInput(const VertexStreamSource* streams, int streamCount, const VertexDeclaration& decl);
    // The struct keyword in the parameter declares the type in the enclosing namespace, so its
    // definition need not be included here.
    bool EnsureBuffer(struct DrawBufferGLES* buffer, size_t size);

    // The first data member, so it is constructed before the others and destroyed after them.
    ApiGLES m_Api;
    GfxDeviceLevelGL m_Level = kGfxLevelUninitialized;
    bool m_OwnsContext = false;
    bool m_Initialized = false;

    // Descriptions that compare equal under GfxStateLess share one entry. The objects keep their
    // address while the map grows, which the raw default and current pointers below depend on;
    // erasing an entry would leave those pointers dangling.
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendStateGLES>, GfxStateLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthStateGLES>, GfxStateLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilStateGLES>, GfxStateLess<GfxStencilState>>
        m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterStateGLES>, GfxStateLess<GfxRasterState>>
        m_RasterStates;
    const DeviceBlendStateGLES* m_DefaultBlend = nullptr;
    const DeviceDepthStateGLES* m_DefaultDepth = nullptr;
    const DeviceStencilStateGLES* m_DefaultStencil = nullptr;
    const DeviceRasterStateGLES* m_DefaultRaster = nullptr;
    // These point to objects without owning them, and null means that no state has been recorded
    // yet.
    const DeviceBlendStateGLES* m_CurrentBlend = nullptr;
    const DeviceDepthStateGLES* m_CurrentDepth = nullptr;
    const DeviceStencilStateGLES* m_CurrentStencil = nullptr;
    const DeviceRasterStateGLES* m_CurrentRaster = nullptr;
    // A derived state has to be built from this one again when the global bias or the forced cull
    // mode changes. Starting from m_CurrentRaster would apply the bias a second time.
    const DeviceRasterStateGLES* m_RequestedRaster = nullptr; // as the caller set it, before bias and forcing
    float m_RasterBias = 0.0f; // the global bias and forced mode m_CurrentRaster was derived under
    float m_RasterSlopeBias = 0.0f;
    CullMode m_RasterForcedCull = kCullUnknown;
    // An 8-bit stencil reference lies between 0 and 255, so -1 cannot be mistaken for one that was
    // really set.
    int m_StencilRef = -1;
    bool m_UserBackface = false;
    bool m_Backface = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;

    RectInt m_Viewport;
    RectInt m_Scissor;
    int m_BackBufferWidth = 0;
    int m_BackBufferHeight = 0;

    // The program that RebindDrawProgram binds again after compute work; null makes it bind 0. It
    // is dereferenced there, so it must be cleared before the program it points to is deleted.
    GlslGpuProgramGLES* m_Program = nullptr;
    uint64_t m_TransformVersion = 0;
    uint32_t m_SeenTransformDirty = 0;

    std::unordered_map<uint32_t, GLESTexture> m_Textures;
    // What SetTextures last bound per unit; the epoch changes whenever an id may name another GL texture.
    struct UnitBinding
    {
        uint32_t id = 0;
        GLuint name = 0;
        TextureDimension dim = kTexDimNone;
        // Starts at 0 while m_TextureEpoch starts at 1, so an untouched entry does not pass for a
        // current one. If id 5 was bound as GL texture 3 under epoch 1 and is then made anew as
        // texture 8, moving the epoch to 2 marks the entry as stale although the id still matches.
        uint64_t epoch = 0;
    };
    UnitBinding m_UnitBindings[ApiGLES::kMaxTextureUnits];
    uint64_t m_TextureEpoch = 1;

    // The vertex input of the last draw: the same program, buffer, layout and cache epoch set it up already.
    struct VertexInputKey
    {
        // Program and data are compared by address, and a new object can be given the address of a
        // deleted one. An equal address is therefore no proof of the same object, and the key must
        // be reset or its epoch outdated when either goes away.
        const GlslGpuProgramGLES* program = nullptr;
        const DataBufferGLES* data = nullptr;
        uint32_t stride = 0;
        uint64_t epoch = 0;
        // Held by value, so the comparison does not depend on the caller's declaration still
        // existing at the next draw.
        VertexDeclaration decl;
    };
    VertexInputKey m_LastVertexInput;

    GfxRenderTargetSetup m_ActiveSetup;
    // Held apart from the active setup so that target changes with nothing drawn between them need
    // not each reach GL. While the flag below is set the two may differ, and code that relies on
    // the bound framebuffer has to apply the pending setup first.
    GfxRenderTargetSetup m_PendingSetup;
    bool m_RenderTargetsPending = false;
    // Vectors compare element by element, so the same names in another order make another key. GL
    // can reuse the name of a deleted object, so an entry must not outlive the attachments it was
    // built from.
    std::map<std::vector<GLuint>, GLuint> m_Framebuffers;
    GLuint m_CopyFramebuffer = 0;

    // Keyed by the m_ID of the engine's id. CreateComputeBuffer adds entries and
    // DestroyComputeBuffer removes them, so an id that is not found has no buffer to work on.
    std::unordered_map<uint32_t, ComputeBufferGLES> m_ComputeBuffers;
    // Also the test for a usable handle: SetComputeUniform and both dispatch calls search this
    // list for the name and refuse one that is not in it.
    std::vector<GLuint> m_ComputePrograms; // live ones, deleted with the device
    uint32_t m_RandomWriteImages = 0;      // image units bound as random-write targets, by bit
    uint32_t m_RandomWriteBuffers = 0;     // storage bindings bound as random-write targets, by bit
    ComputeProgramHandle m_SkinProgram;    // made on the first GPU skinning

    bool m_TimerQueriesActive = false;
    GLuint m_FrameStartQuery = 0;
    GLuint m_LastMeasuredQuery = 0; // what the next measured query times from
    // A released name is not deleted at once, because GL could then hand it out again while a
    // later measurement still takes its start time from the old query.
    struct DeadQuery
    {
        GLuint name;
        uint64_t frame; // the timer frame it was released in
    };
    // Measured in steps of m_TimerFrame. A name released in frame 10 is 3 frames old in frame 13,
    // which is still inside the window of 4.
    static constexpr uint64_t kTimerQueryFrames = 4;
    std::vector<DeadQuery> m_DeadQueries; // released names later queries may still time from
    uint64_t m_TimerFrame = 0;
    // A depth and not a flag, because profile events can nest; begin and end calls have to balance
    // to bring it back to 0.
    int m_ProfileEventDepth = 0;
};

// Creates and initialises the device at the level of the renderer (8: ES 2.0, 11: the given ES 3
// level); null after logging when initialisation fails.
GfxDeviceGLES* CreateGLESGfxDevice(GfxDeviceRenderer renderer, GfxDeviceLevelGL level,
                                   const GfxDeviceGLESOptions& options);
