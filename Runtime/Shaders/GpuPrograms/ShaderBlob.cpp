/*
 * Packs and unpacks compiled shader programs in three layers. ExtractPlatformBlob picks a
 * platform's slice and decompresses it, GetBlobData finds an entry in that block, and
 * ReadGlesProgramData turns the entry into a program description. WriteGlesProgramData,
 * BuildProgramBlock and AddPlatformBlob do the reverse, in that order. Integers inside a block are
 * little-endian whatever the machine, and strings are a 32-bit length followed by their bytes
 * without a terminator.
 */
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"

#include "Runtime/Logging/LogAssert.h"

#include <cstring>
#include <lz4.h>

namespace
{
// Advances `at` only on success.
bool ReadU32(const uint8_t* data, size_t size, size_t& at, uint32_t& value)
{
    // Written as a subtraction from `size`, guarded by the first test, so that nothing can wrap.
    // With 10 bytes, 6 is the last position accepted.
    if (size < 4 || at > size - 4)
        return false;
    value = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
            uint32_t(data[at + 3]) << 24;
    at += 4;
    return true;
}

void WriteU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.insert(out.end(), {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

bool ReadString(const uint8_t* data, size_t size, size_t& at, std::string& text)
{
    uint32_t length = 0;
    // A successful ReadU32 leaves `at` no greater than `size`, so the subtraction cannot wrap and
    // a huge length is simply refused.
    if (!ReadU32(data, size, at, length) || length > size - at)
        return false;
    text.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return true;
}

void WriteString(std::vector<uint8_t>& out, const std::string& text)
{
    WriteU32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
} // namespace

ShaderCompilerPlatform GetShaderCompilerPlatform(GfxDeviceRenderer renderer)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
        return kShaderCompPlatformGLES20;
    case kGfxRendererOpenGLES3x:
        return kShaderCompPlatformGLES3Plus;
    case kGfxRendererOpenGLCore:
        return kShaderCompPlatformOpenGLCore;
    // No blob is expected under this value, so ExtractPlatformBlob then falls back to the first
    // platform it holds.
    default:
        return kShaderCompPlatformNone;
    }
}

bool ExtractPlatformBlob(const ShaderPlatformBlobs& blobs, uint32_t platform, std::vector<uint8_t>& out,
                         std::string& error)
{
    out.clear();
    const size_t n = blobs.platforms.size();
    // The vectors are parallel, one element per platform, and are indexed together below.
    if (blobs.offsets.size() != n || blobs.compressedLengths.size() != n ||
        blobs.decompressedLengths.size() != n)
    {
        error = "Shader blob platform tables differ in length";
        return false;
    }
    // `n` stands for "not found". The first match wins if a platform is listed twice.
    size_t entry = n;
    for (size_t i = 0; i < n; ++i)
        if (blobs.platforms[i] == platform)
        {
            entry = i;
            break;
        }
    if (entry == n)
    {
        const std::string missing = "Desired shader compiler platform " + std::to_string(platform) +
                                    " is not available in shader blob";
        if (n == 0)
        {
            error = missing;
            return false;
        }
        // Another platform's programs may still compile here (GLSL ES 1.00 runs on every GLES level);
        // if they do not, the variants fail to compile and the shader is set aside then.
        WarningString(missing.c_str());
        entry = 0;
    }
    // Held in 64 bits so that the sum below cannot wrap around and slip past the size check. The
    // INT32_MAX limits are there because LZ4 takes its lengths as int.
    const uint64_t offset = blobs.offsets[entry], length = blobs.compressedLengths[entry];
    const uint32_t decompressed = blobs.decompressedLengths[entry];
    if (offset + length > blobs.compressedBlob.size() || length > uint64_t(INT32_MAX) ||
        decompressed > uint32_t(INT32_MAX))
    {
        error = "Shader blob slice lies outside the blob";
        return false;
    }
    out.resize(decompressed);
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(blobs.compressedBlob.data() + offset),
                                        reinterpret_cast<char*>(out.data()), int(length), int(decompressed));
    // A negative result means damaged input. A shorter result is refused too, since the rest of
    // the buffer would be zeros rather than program data.
    if (got < 0 || uint32_t(got) != decompressed)
    {
        out.clear();
        error = "Shader blob does not decompress to its stated length";
        return false;
    }
    return true;
}

// The block starts with an entry count, then an offset and a length for each entry, with offsets
// measured from the start of the block. The pointer returned lies inside `block`, so it lasts only
// while the block is neither changed nor destroyed.
bool GetBlobData(const std::vector<uint8_t>& block, uint32_t index, const uint8_t** data, size_t* size)
{
    size_t at = 0;
    uint32_t count = 0;
    // Dividing instead of multiplying keeps a huge count from overflowing. A count of 2 needs 4 +
    // 2 * 8 = 20 bytes.
    if (!ReadU32(block.data(), block.size(), at, count) || index >= count || count > (block.size() - 4) / 8)
        return false;
    at = 4 + size_t(index) * 8;
    uint32_t offset = 0, length = 0;
    // The results can be ignored: the index is below a count whose whole table was just shown to
    // fit.
    ReadU32(block.data(), block.size(), at, offset);
    ReadU32(block.data(), block.size(), at, length);
    if (uint64_t(offset) + length > block.size())
        return false;
    *data = block.data() + offset;
    *size = length;
    return true;
}

// A false result can leave `out` partly filled, so it is to be used only on success.
bool ReadGlesProgramData(const uint8_t* data, size_t size, ShaderGpuProgramType& type, GpuProgramDesc& out)
{
    out = GpuProgramDesc();
    size_t at = 0;
    uint32_t rawType = 0, samplers = 0;
    // Each sampler takes at least 8 bytes, a name length and a unit, so a count the remaining
    // bytes cannot hold is refused before the loop starts.
    if (!ReadU32(data, size, at, rawType) ||
        (rawType != kShaderGpuProgramGLES2 && rawType != kShaderGpuProgramGLES3) ||
        !ReadString(data, size, at, out.source) || !ReadU32(data, size, at, samplers) ||
        samplers > (size - at) / 8)
        return false;
    type = ShaderGpuProgramType(rawType);
    for (uint32_t i = 0; i < samplers; ++i)
    {
        GpuProgramSamplerBinding binding;
        uint32_t unit = 0;
        if (!ReadString(data, size, at, binding.name) || !ReadU32(data, size, at, unit) || unit > 31)
            return false;
        binding.samplerUnit = int32_t(unit);
        out.samplers.push_back(binding);
    }
    // Bytes left over mean that the entry is not in this layout, so they count as a failure.
    return at == size;
}

// Must keep the field order of ReadGlesProgramData, which also accepts no padding at the end.
void WriteGlesProgramData(ShaderGpuProgramType type, const GpuProgramDesc& desc, std::vector<uint8_t>& out)
{
    out.clear();
    WriteU32(out, type);
    WriteString(out, desc.source);
    WriteU32(out, uint32_t(desc.samplers.size()));
    for (const GpuProgramSamplerBinding& s : desc.samplers)
    {
        WriteString(out, s.name);
        WriteU32(out, uint32_t(s.samplerUnit));
    }
}

std::vector<uint8_t> BuildProgramBlock(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> out;
    WriteU32(out, uint32_t(entries.size()));
    // The first entry starts right after the table. Two entries of 3 and 5 bytes get the offsets
    // 20 and 23, and the block is 28 bytes long.
    uint32_t offset = uint32_t(4 + entries.size() * 8);
    for (const std::vector<uint8_t>& e : entries)
    {
        WriteU32(out, offset);
        WriteU32(out, uint32_t(e.size()));
        offset += uint32_t(e.size());
    }
    for (const std::vector<uint8_t>& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

bool AddPlatformBlob(ShaderPlatformBlobs& blobs, uint32_t platform, const std::vector<uint8_t>& block)
{
    // LZ4 cannot compress more than this in one call, and its lengths are int.
    if (block.size() > size_t(LZ4_MAX_INPUT_SIZE))
        return false;
    // LZ4_compressBound gives the worst case, so incompressible data still fits.
    std::vector<char> compressed(size_t(LZ4_compressBound(int(block.size()))));
    const int length = LZ4_compress_default(reinterpret_cast<const char*>(block.data()), compressed.data(),
                                            int(block.size()), int(compressed.size()));
    if (length <= 0 && !block.empty())
        return false;
    // The vectors grow only after compression has succeeded, so a failure leaves the blob
    // unchanged. The offset has to be taken before the new bytes are appended.
    blobs.platforms.push_back(platform);
    blobs.offsets.push_back(uint32_t(blobs.compressedBlob.size()));
    blobs.compressedLengths.push_back(uint32_t(length));
    blobs.decompressedLengths.push_back(uint32_t(block.size()));
    blobs.compressedBlob.insert(blobs.compressedBlob.end(), compressed.begin(), compressed.begin() + length);
    return true;
}
