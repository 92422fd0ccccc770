// A shader's program blob from a file: the four platform tables, the compressed bytes, and the
// entries inside the decompressed block. Nothing may read outside the data; what is accepted must
// lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"

namespace
{
uint32_t Take(const uint8_t*& data, size_t& size)
{
    uint32_t v = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout of an input: table length, then per table that many words (four tables), then the blob.
    ShaderPlatformBlobs blobs;
    const uint32_t n = Take(data, size) % 8;
    std::vector<uint32_t>* tables[4] = {&blobs.platforms, &blobs.offsets, &blobs.compressedLengths,
                                        &blobs.decompressedLengths};
    for (int t = 0; t < 4; ++t)
    {
        // The last table may be one shorter, so that mismatched tables are reached.
        const uint32_t count = (t == 3 && n && (Take(data, size) & 1)) ? n - 1 : n;
        for (uint32_t i = 0; i < count; ++i)
            tables[t]->push_back(t == 3 ? Take(data, size) % (1u << 20) : Take(data, size));
    }
    blobs.compressedBlob.assign(data, data + size);
    std::vector<uint8_t> block;
    std::string error;
    for (uint32_t platform : {5u, 9u, 15u})
    {
        if (!ExtractPlatformBlob(blobs, platform, block, error))
            continue;
        for (uint32_t index = 0; index < 4; ++index)
        {
            const uint8_t* entry = nullptr;
            size_t length = 0;
            if (!GetBlobData(block, index, &entry, &length))
                continue;
            if (entry < block.data() || entry + length > block.data() + block.size())
                std::abort();
            ShaderGpuProgramType type;
            GpuProgramDesc desc;
            if (ReadGlesProgramData(entry, length, type, desc) && desc.source.size() > length)
                std::abort();
        }
    }
    return 0;
}
