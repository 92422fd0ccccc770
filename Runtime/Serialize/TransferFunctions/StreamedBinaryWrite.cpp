/*
 * Writes the element count that precedes a container's elements, refusing sizes the signed 32-bit
 * count cannot hold.
 */
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

template <bool kSwapEndian>
bool StreamedBinaryWrite<kSwapEndian>::WriteCount(size_t size)
{
    int32_t count = static_cast<int32_t>(size);
    if (size > size_t(kMaxSerializedElementCount))
    {
        // Writing a truncated count would make the rest of the stream unreadable.
        ErrorString(Format("Cannot serialize a container of %zu elements (at most %d)", size,
                           kMaxSerializedElementCount));
        // A count of 0 keeps the stream readable: callers write no elements on false, so it reads
        // back as an empty container.
        count = 0;
        TransferBasicData(count);
        return false;
    }
    TransferBasicData(count);
    return true;
}

template class StreamedBinaryWrite<false>;
template class StreamedBinaryWrite<true>;
