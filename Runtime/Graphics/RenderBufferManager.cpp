/*
 * Lends out render textures and takes them back, moving each entry between a free list and a taken
 * list. GetTempBuffer settles the final size and colour mode first, then searches the free list
 * and creates a texture if nothing matches. ReleaseTempBuffer stamps the entry with the current
 * frame, and GarbageCollect, which also advances that frame, compares the stamps to find idle
 * ones. It therefore has to be called once per frame for its limit to mean frames.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include <cstdio>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
RenderBufferManager::CameraPixelSizeFunction s_CameraPixelSize = nullptr;
bool s_Linear = false;

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

RenderBufferManager& RenderBufferManager::Get()
{
    static RenderBufferManager s_Manager;
    return s_Manager;
}

// The entries hold plain pointers, so destroying the manager does not destroy textures; Cleanup
// does that.
RenderBufferManager::~RenderBufferManager() = default;

void RenderBufferManager::SetCameraPixelSizeFunction(CameraPixelSizeFunction function)
{
    s_CameraPixelSize = function;
}

void RenderBufferManager::SetLinearColorSpace(bool linear)
{
    s_Linear = linear;
}

bool RenderBufferManager::Matches(const Entry& e, const Entry& w) const
{
    // Of the flags only the cube map bit takes part, so requests that differ in
    // kRBCreatedOnFirstUse can share a texture.
    return e.width == w.width && e.height == w.height && e.depthFormat == w.depthFormat &&
           e.colorFormat == w.colorFormat && e.antiAliasing == w.antiAliasing && e.vrUsage == w.vrUsage &&
           (e.flags & kRBCubemap) == (w.flags & kRBCubemap) && e.sRGB == w.sRGB;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t flags, int readWrite, int vrUsage,
                                                  int antiAliasing)
{
    Entry wanted;
    wanted.colorFormat = colorFormat;
    // Linear rendering reads and writes through sRGB conversion unless linear access was asked for;
    // the HDR default stays linear.
    wanted.sRGB = readWrite == kRBReadWriteSRGB ||
                  (s_Linear && readWrite != kRBReadWriteLinear && colorFormat != kRTColorDefaultHDR);
    if (width <= 0 || height <= 0)
    {
        int cameraWidth = 0, cameraHeight = 0;
        if (!s_CameraPixelSize || !s_CameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        // -n divides the camera's size by n; done in 64 bits, as negating INT_MIN would overflow.
        if (width <= 0)
            width = width == 0 ? cameraWidth : int(int64_t(cameraWidth) / -int64_t(width));
        if (height <= 0)
            height = height == 0 ? cameraHeight : int(int64_t(cameraHeight) / -int64_t(height));
    }
    // A divisor larger than the camera's size gives zero: a height of 1080 with -2 becomes 540,
    // but with -2000 becomes 0 and is refused here.
    if (width <= 0 || height <= 0)
        return nullptr;
    if ((flags & kRBCubemap) && (width != height || !IsPowerOfTwo(width)))
    {
        ErrorString("RenderTexture.GetTemporary: a cube map must be square with a power-of-two size");
        return nullptr;
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
    {
        ErrorString("Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return nullptr;
    }
    wanted.width = width;
    wanted.height = height;
    wanted.depthFormat = depthFormat;
    wanted.antiAliasing = antiAliasing;
    wanted.vrUsage = vrUsage;
    wanted.flags = flags;

    for (size_t i = 0; i < m_Free.size(); ++i)
        if (Matches(m_Free[i], wanted))
        {
            // Copied out first, because the erase invalidates references into the list.
            Entry entry = m_Free[i];
            m_Free.erase(m_Free.begin() + std::ptrdiff_t(i));
            RenderTexture* texture = entry.texture;
            // The last user may have changed the sampling state, which Matches does not compare,
            // so it is put back to fixed values.
            texture->SetFilterMode(kTexFilterBilinear);
            texture->SetWrapMode(kTexWrapClamp);
            texture->SetAnisoLevel(0);
            if (flags & kRBCreatedOnFirstUse)
                texture->DiscardContents();
            m_Taken.push_back(entry);
            return texture;
        }

    RenderTexture* texture = CreateObjectFromCode<RenderTexture>(kAwakeCreatedOrInstantiated);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_Created++, width, height);
    texture->SetName(name);
    texture->SetHideFlags(kHideInHierarchy | kHideInInspector | kDontSaveInEditor | kDontSaveInBuild);
    // The description has to be set before Create, since the setters refuse changes on a created
    // texture.
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetDepthFormat(depthFormat);
    texture->SetColorFormat(colorFormat);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetVRUsage(vrUsage);
    texture->SetSRGBReadWrite(wanted.sRGB);
    if (flags & kRBCubemap)
        texture->SetDimension(kTexDimCUBE);
    // With kRBCreatedOnFirstUse the surfaces are left to the first SetActive, which calls Create.
    // On failure the texture is destroyed before it enters a list.
    if (!(flags & kRBCreatedOnFirstUse) && !texture->Create())
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    wanted.texture = texture;
    m_Taken.push_back(wanted);
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    // Only taken entries are searched, so releasing a texture twice ends in the error below.
    for (size_t i = 0; i < m_Taken.size(); ++i)
        if (m_Taken[i].texture == texture)
        {
            Entry entry = m_Taken[i];
            m_Taken.erase(m_Taken.begin() + std::ptrdiff_t(i));
            entry.lastFrame = m_Frame;
            m_Free.push_back(entry);
            return;
        }
    ErrorString("Attempting to release RenderTexture that were not gotten as a temp buffer");
}

void RenderBufferManager::GarbageCollect(int framesUnused)
{
    ++m_Frame;
    // Runs backwards so an erase does not shift entries still to be visited. With a limit of 2, a
    // texture released at frame 10 survives frames 11 and 12 and goes at 13.
    for (size_t i = m_Free.size(); i-- > 0;)
        if (m_Frame - m_Free[i].lastFrame > framesUnused)
        {
            DestroySingleObject(m_Free[i].texture);
            m_Free.erase(m_Free.begin() + std::ptrdiff_t(i));
        }
}

void RenderBufferManager::Cleanup()
{
    // Taken textures go too, so pointers still held by borrowers are no longer valid afterwards.
    for (auto* list : {&m_Free, &m_Taken})
    {
        for (Entry& e : *list)
            DestroySingleObject(e.texture);
        list->clear();
    }
    m_Frame = 0;
    m_Created = 0;
}
