/*
 * Implements the device state and helpers that back ends share, and keeps the global pointers to
 * the current and the real device. Matrix setters store their input and raise dirty bits; the
 * view-projection product is refreshed at once, the world-view product only when asked for. Render
 * surfaces are allocated and made through back-end hooks, while the base tracks which ones are
 * active so that size and surface queries need no graphics call. Shared vertex buffers are created
 * on first use, and a back end must release them through ReleaseBaseResources before its own part
 * of the object is gone.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4Inverse.h"

namespace
{
// The two pointers may name the same object or two different ones; DestroyGfxDevice handles both
// cases.
GfxDevice* gGfxDevice = nullptr;
GfxDevice* gRealGfxDevice = nullptr;
GfxThreadingMode gGfxThreadingMode = kGfxThreadingModeDirect;
} // namespace

GfxDevice::GfxDevice() : m_Immediate(new DrawImmediate())
{
    m_DeviceProjectionMatrix = Matrix4x4f::identity;
    // A virtual call from a constructor runs the base version, so an override in a back end is not
    // reached here.
    UpdateViewProjectionMatrix();
    InitializeBuiltinShaderParamNames();
}

// Defined here because the members held by unique_ptr are only forward-declared in the header, and
// deleting them needs their full types.
GfxDevice::~GfxDevice() = default;

// DeleteBuffer is pure virtual, so this has to run while the derived object still exists; the base
// destructor would be too late.
void GfxDevice::ReleaseBaseResources()
{
    if (m_DynamicVBO)
        m_DynamicVBO->Release();
    m_DynamicVBO.reset();
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
    delete m_BackBufferColor;
    delete m_BackBufferDepth;
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
}

void GfxDevice::InvalidateState()
{
    m_StencilSkipped = false;
    m_ForceCullMode = kCullUnknown;
    // An immediate batch in progress is thrown away undrawn, and its further vertices are ignored
    // until the next ImmediateBegin.
    m_Immediate->Invalidate();
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The flip below negates the row in place, so a repeated call with the same value must stop
    // here or it would undo the first.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_ProjectionFlip = enable ? -1.0f : 1.0f;
    for (int column = 0; column < 4; ++column)
        m_DeviceProjectionMatrix.Get(1, column) = -m_DeviceProjectionMatrix.Get(1, column);
    m_TransformDirty |= kWorldViewProjDirtyProj;
    m_InstanceMatricesDirty |= kWorldViewProjDirtyProj;
    UpdateViewProjectionMatrix();
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    SetWorldMatrix(matrix);
    // Set on each call, not only for mirrored objects, so that the mode of the previous object
    // does not carry over. An odd number of negative scales reverses the winding of the triangles.
    SetBackfaceMode((type & kTransformTypeOddNegativeScale) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kWorldViewProjDirtyWorld;
    m_InstanceMatricesDirty |= kWorldViewProjDirtyWorld;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= kWorldViewProjDirtyWorld | kWorldViewProjDirtyView;
    m_InstanceMatricesDirty |= kWorldViewProjDirtyWorld | kWorldViewProjDirtyView;
    m_ViewMatrix = matrix;
    InvertMatrix4x4_General3D(matrix, m_InverseViewMatrix);
    // Setting the view resets the world matrix, so the view must be set first and the world matrix
    // after it. This is also why the world bit is marked dirty above.
    m_WorldMatrix = Matrix4x4f::identity;
    UpdateViewProjectionMatrix();
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    // Both forms are kept: the matrix as the caller gave it, for GetProjectionMatrix, and the one
    // converted to the clip space of the device, which goes into the view-projection product.
    m_DeviceProjectionMatrix = matrix;
    CalculateDeviceProjectionMatrix(m_DeviceProjectionMatrix, UsesOpenGLClipConventions(),
                                    m_InvertProjectionMatrix);
    m_TransformDirty |= kWorldViewProjDirtyProj;
    m_InstanceMatricesDirty |= kWorldViewProjDirtyProj;
    UpdateViewProjectionMatrix();
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLConventions, bool invertY) const
{
    if (usesOpenGLConventions)
        return;
    if (invertY)
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    // Maps OpenGL depth, from -w to w, to the range 0 to w by mixing the z row with the w row.
    // With w = 1, z = -1 becomes 0 and z = 1 becomes 1; with reversed depth the results are 1 and
    // 0.
    const float s = UsesReversedDepth() ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = m.Get(3, column) * 0.5f + m.Get(2, column) * s;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyMatrices4x4(m_DeviceProjectionMatrix, m_ViewMatrix, m_ViewProjectionMatrix);
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    // The projection bit is neither tested nor cleared, since this product does not depend on it.
    // The returned reference is to a member that a later call may overwrite.
    if (m_TransformDirty & (kWorldViewProjDirtyWorld | kWorldViewProjDirtyView))
    {
        MultiplyMatrices4x4(m_ViewMatrix, m_WorldMatrix, m_WorldViewMatrix);
        m_TransformDirty &= ~uint32_t(kWorldViewProjDirtyWorld | kWorldViewProjDirtyView);
    }
    return m_WorldViewMatrix;
}

void GfxDevice::AddBatchStats(GfxBatchStatsType kind, uint64_t primitives, uint64_t vertices,
                              uint64_t objects, uint64_t nanoseconds)
{
    m_Stats.AddBatch(kind, primitives, vertices, objects, nanoseconds);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                       TextureDimension dim, RenderTextureFormat format,
                                                       uint32_t flags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(true);
    // Only the mipmap flag is taken from the caller; other bits are dropped.
    rs->flags = flags & kSurfaceMipmaps;
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = samples > 1 ? samples : 1;
    rs->dim = dim;
    rs->colorSurface = true;
    rs->colorFormat = format;
    // A surface the back end could not make is not handed out: drawing into it would go nowhere.
    if (!CreateColorRenderSurfacePlatform(rs))
    {
        // The flag is set before the platform destroy call, so the back end can tell a half-made
        // surface from a complete one. The object is then deleted here, and the caller gets
        // nothing to free.
        rs->flags |= kSurfaceCreateFailed;
        ErrorString("RenderTexture: creating the color surface failed");
        DestroyRenderSurfacePlatform(rs);
        delete rs;
        return nullptr;
    }
    return rs;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                       TextureDimension dim, DepthBufferFormat format)
{
    RenderSurfaceBase* rs = AllocRenderSurface(false);
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = samples > 1 ? samples : 1;
    rs->dim = dim;
    rs->depth = dim == kTexDimCUBE ? 2 : 1;
    rs->colorSurface = false;
    rs->depthFormat = format;
    if (!CreateDepthRenderSurfacePlatform(rs))
    {
        rs->flags |= kSurfaceCreateFailed;
        ErrorString("RenderTexture: creating the depth surface failed");
        DestroyRenderSurfacePlatform(rs);
        delete rs;
        return nullptr;
    }
    return rs;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    // Back buffer surfaces belong to the device and are deleted in ReleaseBaseResources, so a
    // request to destroy one is ignored.
    if (!surface || surface->backBuffer)
        return;
    // A destroyed target is no longer active: the queries fall back to the back buffer.
    bool active = m_ActiveTargets.depth == surface;
    // Each slot is searched, not just those within the colour count, because SetRenderTargets
    // copies the whole setup and a deleted surface must not remain in it. One match clears the
    // entire setup; the back end is not told to switch targets.
    for (RenderSurfaceBase* c : m_ActiveTargets.color)
        active |= c == surface;
    if (active)
        m_ActiveTargets = GfxRenderTargetSetup();
    DestroyRenderSurfacePlatform(surface);
    delete surface;
}

void GfxDevice::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    m_ActiveTargets = setup;
    m_ActiveTargets.colorCount = std::clamp(setup.colorCount, 0, int(GfxRenderTargetSetup::kMaxColorTargets));
    // A setup that names the back buffer is stored as an empty one, which gives the queries a
    // single case to test. The back end still receives the setup as the caller passed it, with the
    // count not clamped.
    if (m_ActiveTargets.color[0] && m_ActiveTargets.color[0]->backBuffer)
        m_ActiveTargets = GfxRenderTargetSetup();
    SetRenderTargetsImpl(setup);
}

RenderSurfaceBase* GfxDevice::GetActiveRenderColorSurface(int index) const
{
    if (m_ActiveTargets.colorCount <= 0 || !m_ActiveTargets.color[0])
        return index == 0 ? m_BackBufferColor : nullptr;
    return index >= 0 && index < m_ActiveTargets.colorCount ? m_ActiveTargets.color[index] : nullptr;
}

bool GfxDevice::IsRenderTargetConfigValid(const GfxRenderTargetSetup& setup) const
{
    if (setup.colorCount <= 0 || !setup.color[0])
        return setup.colorCount >= 0; // the back buffer
    // The count is checked against the array size before the loop, which would otherwise read past
    // the last slot.
    if (setup.colorCount > m_Caps.maxRenderTargets ||
        setup.colorCount > GfxRenderTargetSetup::kMaxColorTargets)
        return false;
    const RenderSurfaceBase* first = setup.color[0];
    for (int i = 0; i < setup.colorCount; ++i)
    {
        const RenderSurfaceBase* c = setup.color[i];
        if (!c || c->backBuffer != first->backBuffer || c->width != first->width ||
            c->height != first->height)
            return false;
    }
    const RenderSurfaceBase* d = setup.depth;
    return !d ||
           (d->backBuffer == first->backBuffer && d->width == first->width && d->height == first->height);
}

RenderSurfaceBase* GfxDevice::GetActiveRenderDepthSurface() const
{
    // Without a colour target, a missing depth surface means that of the back buffer. With one, it
    // means there is no depth surface, and null is returned.
    if (m_ActiveTargets.colorCount <= 0 || !m_ActiveTargets.color[0])
        return m_ActiveTargets.depth ? m_ActiveTargets.depth : m_BackBufferDepth;
    return m_ActiveTargets.depth;
}

int GfxDevice::GetActiveRenderSurfaceWidth() const
{
    const RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    if (!s)
        s = GetActiveRenderDepthSurface();
    // At mip level 3 a width of 256 gives 32, and a width of 4 gives 1 instead of 0. The level is
    // clamped because shifting by a negative amount or by the full width of an int is undefined.
    // Without a surface the result is 0.
    return s ? std::max(s->width >> std::clamp(m_ActiveTargets.mipLevel, 0, 30), 1) : 0;
}

int GfxDevice::GetActiveRenderSurfaceHeight() const
{
    const RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    if (!s)
        s = GetActiveRenderDepthSurface();
    return s ? std::max(s->height >> std::clamp(m_ActiveTargets.mipLevel, 0, 30), 1) : 0;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The device keeps its own two surface objects and copies only the properties into them. The
    // arguments stay with the caller, pointers handed out earlier remain valid, and a null
    // argument leaves the previous values as they were.
    if (!m_BackBufferColor)
        m_BackBufferColor = AllocRenderSurface(true);
    if (!m_BackBufferDepth)
        m_BackBufferDepth = AllocRenderSurface(false);
    if (color)
    {
        m_BackBufferColor->width = color->width;
        m_BackBufferColor->height = color->height;
        m_BackBufferColor->samples = color->samples;
    }
    if (depth)
    {
        m_BackBufferDepth->width = depth->width;
        m_BackBufferDepth->height = depth->height;
        m_BackBufferDepth->samples = depth->samples;
        m_BackBufferDepth->depthFormat = depth->depthFormat;
    }
    m_BackBufferColor->backBuffer = m_BackBufferDepth->backBuffer = true;
    m_BackBufferColor->colorSurface = true;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // One object serves every caller on this device, so only one chunk can be open at a time.
    if (!m_DynamicVBO)
        m_DynamicVBO.reset(new DynamicVBO(*this));
    return *m_DynamicVBO;
}

GfxBuffer* GfxDevice::GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, int vertexCount)
{
    if (type < 0 || type >= kGfxDefaultVertexBufferCount)
        return nullptr;
    const int needed = std::max(vertexCount, 1);
    if (m_DefaultVertexBuffers[type] && m_DefaultVertexBufferElements[type] >= needed)
        return m_DefaultVertexBuffers[type];
    // Rounding up to a power of two keeps slowly growing requests from rebuilding the buffer each
    // time: a request for 1000 elements makes 1024, or 8192 bytes, and later requests up to 1024
    // reuse it.
    int elements = 1;
    while (elements < needed)
        elements <<= 1;
    static const uint32_t kWords[kGfxDefaultVertexBufferCount][2] = {{0xFFFFFFFFu, 0u},
                                                                     {0x00FF0000u, 0x000000FFu}};
    std::vector<uint32_t> data(size_t(elements) * 2);
    for (int i = 0; i < elements; ++i)
    {
        data[i * 2] = kWords[type][0];
        data[i * 2 + 1] = kWords[type][1];
    }
    if (!m_DefaultVertexBuffers[type])
        m_DefaultVertexBuffers[type] = CreateVertexBuffer();
    if (!UpdateBuffer(m_DefaultVertexBuffers[type], kGfxBufferModeImmutable, kGfxBufferLabelInternal,
                      data.size() * sizeof(uint32_t), data.data()))
        return nullptr;
    // Recorded only after the upload succeeded, so that after a failed enlargement the old count
    // still matches the contents and the next large request tries again.
    m_DefaultVertexBufferElements[type] = elements;
    return m_DefaultVertexBuffers[type];
}

RectInt GfxDevice::FlipRectForViewport(const RectInt& rect, int height)
{
    RectInt r = rect;
    r.height = std::max(r.height, 0);
    // Moves the origin between the bottom and the top edge: in a height of 600, a rectangle at y
    // 100 with height 200 moves to y 300, and a second flip brings it back to 100. A result below
    // zero is clamped to 0 with the height unchanged.
    r.y = std::max(height - rect.y - r.height, 0);
    return r;
}

uint32_t GfxDevice::PrimitiveCount(GfxPrimitiveType type, uint32_t indexCount)
{
    switch (type)
    {
    case kPrimitiveTriangles:
        return indexCount / 3;
    case kPrimitiveTriangleStrip:
        return indexCount > 2 ? indexCount - 2 : 0;
    case kPrimitiveQuads:
        // The division comes first to drop an incomplete quad: 10 indices hold 2 quads, which
        // makes 4 triangles.
        return indexCount / 4 * 2;
    case kPrimitiveLines:
        return indexCount / 2;
    case kPrimitiveLineStrip:
        // Without the test, a count of 0 would wrap around to a huge unsigned number; the triangle
        // strip case guards against the same.
        return indexCount > 1 ? indexCount - 1 : 0;
    case kPrimitivePoints:
        return indexCount;
    default:
        return 0;
    }
}

void GfxDevice::InsertCustomMarkerCallback(void (*callback)(void*), void* data)
{
    // The bracket runs even without a callback. By default its closing half calls InvalidateState,
    // so a marker must not be placed between ImmediateBegin and ImmediateEnd.
    BeforePluginRender();
    if (callback)
        callback(data);
    AfterPluginRender();
}

GfxDevice& GetGfxDevice()
{
    // The pointer is not checked, so a device must have been set; IsGfxDevice tells whether one
    // is.
    return *gGfxDevice;
}
GfxDevice& GetRealGfxDevice()
{
    return *gRealGfxDevice;
}
bool IsGfxDevice()
{
    return gGfxDevice != nullptr;
}
void SetGfxDevice(GfxDevice* device)
{
    // Only the pointer changes. The previous device is not deleted, so whoever replaces it must
    // still free it.
    gGfxDevice = device;
}
void SetRealGfxDevice(GfxDevice* device)
{
    gRealGfxDevice = device;
}
void SetGfxThreadingMode(GfxThreadingMode mode)
{
    gGfxThreadingMode = mode;
}
GfxThreadingMode GetGfxThreadingMode()
{
    return gGfxThreadingMode;
}
void DestroyGfxDevice()
{
    GfxDevice* device = gGfxDevice;
    GfxDevice* real = gRealGfxDevice;
    // Both globals are cleared before anything is deleted, so code that runs during destruction
    // sees no device through IsGfxDevice and must not call GetGfxDevice.
    gGfxDevice = nullptr;
    gRealGfxDevice = nullptr;
    // When both pointers name one object it is deleted once, below; otherwise the real device goes
    // first.
    if (real && real != device)
        delete real;
    delete device;
}
