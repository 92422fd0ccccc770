#pragma once
// Where bulk data of an object lives outside the object: a range of one of the serialized file's
// resource images.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"

// The companion files of a serialized file, named by appending the extension to its path.
enum ActiveResourceImage
{
    kResourceImageGPU = 0,      // "resG", loaded whole when the file opens
    kResourceImageDefault = 1,  // "res", loaded whole when the file opens
    kStreamedResourceImage = 2, // "resS", never loaded whole: its owner streams it
    kResourceImageCount = 2,    // the images a ResourceImageGroup holds
    kActiveResourceImageKinds = 3,
};

const char* GetResourceImageExtension(ActiveResourceImage kind);

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    ZeltaStr path;

    static const char* GetTypeString() { return "StreamingInfo"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
