/*
 * Reads a StreamingInfo from the stream, then copies the bytes it points at out of the resource
 * image group held by the cache.
 */
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Utilities/StringFormat.h"

template <bool kSwapEndian>
void StreamedBinaryRead<kSwapEndian>::TransferResourceImage(ActiveResourceImage kind, const char* name,
                                                            StreamingInfo& info, void* buffer, uint32_t size,
                                                            int32_t, const RTTI*)
{
    // This comes before the early return because the stream holds the StreamingInfo for each kind;
    // leaving it unread would shift the fields after it.
    Transfer(info, name);
    if (kind == kStreamedResourceImage || buffer == nullptr || size == 0)
        return;
    const char* ownerPath = m_Cache.GetSource() != nullptr ? m_Cache.GetSource()->GetPathName() : "";
    // The stored size must be the size the owner expects: copying more would overrun its buffer.
    const uint8_t* data = nullptr;
    if (info.size == size)
        data =
            FetchResourceImageData(m_Cache.GetResourceImageGroup(), kind, info.offset, info.size, ownerPath);
    else
        ErrorString(Format("The resource image size %u in '%s' does not match the %u bytes expected",
                           info.size, ownerPath, size));
    // A size mismatch and a failed fetch both arrive here as null, so the buffer is zeroed and
    // keeps no old contents.
    if (data != nullptr)
        std::memcpy(buffer, data, size);
    else
        std::memset(buffer, 0, size);
}

template class StreamedBinaryRead<false>;
template class StreamedBinaryRead<true>;
