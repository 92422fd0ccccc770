/*
 * Holds one file's bytes in a single aligned buffer and hands out range-checked pointers into it.
 * Load and Assign both drop the previous contents before filling the buffer, and a null m_Data
 * means nothing is loaded. Pointers from Fetch refer to that buffer directly, so they last only
 * until the next Load or Assign, or until the image is destroyed. FetchResourceImageData picks an
 * image out of a group and logs why a fetch failed.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/File.h"

namespace
{
constexpr size_t kResourceImageAlignment = 16;
}

ResourceImage::~ResourceImage()
{
    Release();
}

void ResourceImage::Release()
{
    if (m_Data != nullptr)
        ZELTA_FREE(kMemResource, m_Data);
    m_Data = nullptr;
    m_Size = 0;
}

bool ResourceImage::Load(const char* path)
{
    // Runs before the file is opened, so a failed load leaves the image empty instead of keeping
    // the old bytes.
    Release();
    m_Path = path;
    File file;
    if (!file.Open(path, kReadPermission))
    {
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    const uint64_t length = file.GetFileLength();
    // The length is 64-bit and size_t may be narrower, so this comes before the cast, which would
    // otherwise cut the length short.
    if (length > SIZE_MAX - kResourceImageAlignment)
    {
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    m_Size = size_t(length);
    // Never a null buffer, so that an empty image still counts as loaded.
    m_Data = static_cast<uint8_t*>(
        ZELTA_MALLOC_ALIGNED(kMemResource, m_Size != 0 ? m_Size : 1, kResourceImageAlignment));
    if (m_Size != 0 && file.Read(0, m_Data, m_Size) != m_Size)
    {
        ErrorString("Resource image couldn't be loaded completely");
        Release();
        return false;
    }
    return true;
}

void ResourceImage::Assign(const char* path, const void* data, size_t size)
{
    // Frees the old buffer before the copy, so data must not point into this image.
    Release();
    m_Path = path;
    m_Size = size;
    m_Data = static_cast<uint8_t*>(
        ZELTA_MALLOC_ALIGNED(kMemResource, size != 0 ? size : 1, kResourceImageAlignment));
    if (size != 0)
        std::memcpy(m_Data, data, size);
}

const uint8_t* ResourceImage::Fetch(size_t offset, size_t size) const
{
    // Subtracting avoids the overflow that offset + size could have. With 100 bytes loaded, offset
    // 90 and size 20 fail because 20 > 10. An empty range at the very end is accepted.
    if (m_Data == nullptr || offset > m_Size || size > m_Size - offset)
        return nullptr;
    return m_Data + offset;
}

const uint8_t* FetchResourceImageData(const ResourceImageGroup* group, ActiveResourceImage kind,
                                      size_t offset, size_t size, const char* ownerPath)
{
    // A missing group, a kind outside the array and an empty slot all become null and share one
    // message.
    const ResourceImage* image =
        group != nullptr && kind >= 0 && kind < kResourceImageCount ? group->resourceImages[kind] : nullptr;
    if (image == nullptr)
    {
        ErrorString(Format("Resource image for '%s' couldn't be loaded!", ownerPath));
        return nullptr;
    }
    const uint8_t* data = image->Fetch(offset, size);
    if (data == nullptr)
        ErrorString(
            Format("The resource image '%s' is corrupted: %zu bytes at offset %zu lie outside its %zu bytes",
                   image->GetPath(), size, offset, image->GetSize()));
    return data;
}
