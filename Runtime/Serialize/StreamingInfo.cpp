/*
 * Maps an image kind to its extension, without a leading dot; other values give an empty string.
 */
#include "Runtime/Serialize/StreamingInfo.h"

const char* GetResourceImageExtension(ActiveResourceImage kind)
{
    switch (kind)
    {
    case kResourceImageGPU:
        return "resG";
    case kResourceImageDefault:
        return "res";
    case kStreamedResourceImage:
        return "resS";
    default:
        return "";
    }
}
