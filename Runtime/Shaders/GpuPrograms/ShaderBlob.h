#pragma once
// A shader's compiled programs: per compiler platform an LZ4 block inside one compressed blob, and
// inside each decompressed block a table of program entries. See README.md for the byte layouts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

enum ShaderCompilerPlatform : uint32_t
{
    kShaderCompPlatformGLES20 = 5,
    kShaderCompPlatformGLES3Plus = 9,
    kShaderCompPlatformOpenGLCore = 15,
    kShaderCompPlatformNone = 0xFFFFFFFFu,
};

// Program types stored in an entry.
enum ShaderGpuProgramType : uint32_t
{
    kShaderGpuProgramGLES2 = 1,
    kShaderGpuProgramGLES3 = 2,
};

ShaderCompilerPlatform GetShaderCompilerPlatform(GfxDeviceRenderer renderer);

struct ShaderPlatformBlobs
{
    std::vector<uint32_t> platforms;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> compressedLengths;
    std::vector<uint32_t> decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};

// The decompressed block of `platform` (the first platform's, with a warning, when it is absent).
// False with `error` set when there is no platform, the four vectors differ in length, the slice lies
// outside the blob, or the block does not decompress to its stated length: the shader is then
// unsupported.
bool ExtractPlatformBlob(const ShaderPlatformBlobs& blobs, uint32_t platform, std::vector<uint8_t>& out,
                         std::string& error);
// The entry `index` of a decompressed block; false when the table or the entry lies outside it or
// the index is not below the entry count.
bool GetBlobData(const std::vector<uint8_t>& block, uint32_t index, const uint8_t** data, size_t* size);

// One entry of GLES program data: its type, the combined GLSL text and its sampler units.
bool ReadGlesProgramData(const uint8_t* data, size_t size, ShaderGpuProgramType& type, GpuProgramDesc& out);
void WriteGlesProgramData(ShaderGpuProgramType type, const GpuProgramDesc& desc, std::vector<uint8_t>& out);

// Writers for the tools: the table of entries, and a platform's block compressed into the blob.
std::vector<uint8_t> BuildProgramBlock(const std::vector<std::vector<uint8_t>>& entries);
bool AddPlatformBlob(ShaderPlatformBlobs& blobs, uint32_t platform, const std::vector<uint8_t>& block);
