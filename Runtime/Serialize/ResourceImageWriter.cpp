/*
 * Gathers pieces of bulk data in one growing array per image kind and writes the arrays out at the
 * end. Append pads, copies and fills in the StreamingInfo; WriteFiles then saves each array under
 * the path that GetImagePath also gave to that info. Nothing reaches the disk until WriteFiles is
 * called.
 */
#include "Runtime/Serialize/ResourceImageWriter.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/File.h"

ResourceImageWriter::ResourceImageWriter(const char* filePath) : m_FilePath(filePath)
{
    for (dynamic_array<uint8_t>& image : m_Images)
        image.set_memory_label(kMemResource);
}

ZeltaStr ResourceImageWriter::GetImagePath(ActiveResourceImage kind) const
{
    return m_FilePath + "." + GetResourceImageExtension(kind);
}

bool ResourceImageWriter::Append(ActiveResourceImage kind, const void* data, uint32_t size,
                                 StreamingInfo& info)
{
    if (kind < 0 || kind >= kActiveResourceImageKinds)
    {
        ErrorString(Format("Unknown resource image %d", int(kind)));
        return false;
    }
    dynamic_array<uint8_t>& image = m_Images[kind];
    // Rounds the current end up to the next multiple of 16: 20 bytes give (20 + 15) & ~15 = 32,
    // while 32 stays 32.
    const size_t at = (image.size() + kPieceAlignment - 1) & ~(kPieceAlignment - 1);
    // The first test keeps UINT32_MAX - at from wrapping in the second. Both precede the resize,
    // so a refused piece leaves the image unchanged.
    if (at > UINT32_MAX || size > UINT32_MAX - at)
    {
        ErrorString(Format("The resource image '%s' would exceed 4 GB", GetImagePath(kind).c_str()));
        return false;
    }
    image.resize_initialized(at + size, 0, true);
    if (size != 0)
        std::memcpy(image.data() + at, data, size);
    info.offset = uint32_t(at);
    info.size = size;
    info.path = GetImagePath(kind);
    return true;
}

bool ResourceImageWriter::WriteFiles() const
{
    for (int kind = 0; kind < kActiveResourceImageKinds; ++kind)
    {
        const dynamic_array<uint8_t>& image = m_Images[kind];
        if (image.empty())
            continue;
        const ZeltaStr path = GetImagePath(ActiveResourceImage(kind));
        File out;
        // Stops at the first failure: images written before it stay on disk and later ones are not
        // attempted.
        if (!out.Open(path.c_str(), kWritePermission) || !out.Write(image.data(), image.size()))
        {
            ErrorString(Format("Could not write the resource image '%s'.", path.c_str()));
            return false;
        }
    }
    return true;
}
