#pragma once
// GLSL programs: the combined source split into stages, vertex attributes bound by name, linked (or
// loaded from the program binary cache), and their uniforms uploaded through a shadow cache.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

class ApiGLES;

namespace glsl
{
// The text between "#ifdef <define>" (exactly that define) and its matching "#endif"; `remainder` gets
// the source without the block. Missing or unterminated blocks give "" and the unchanged source.
std::string ExtractDefineBlock(const std::string& define, const std::string& source, std::string* remainder);
// Whether `name` occurs in `source` as a whole identifier (not inside a longer one).
bool ContainsIdentifier(const std::string& source, const char* name);
} // namespace glsl

// Shadow copies of uniform values, so that setting the same value again issues no call.
class UniformCacheGLES
{
public:
    void Create(const GpuProgramParameters& params);
    // True when the value differs from the shadow copy (and updates it). Values over 64 words always
    // upload.
    bool UpdateValue(size_t paramIndex, const void* data, size_t words);

private:
    std::vector<uint32_t> m_Offsets;
    std::vector<uint32_t> m_Words;
    std::vector<uint32_t> m_Values;
    std::vector<uint8_t> m_Valid;
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    ~GlslGpuProgramGLES() override;
    // Null (after logging why) when the program cannot be made.
    static GlslGpuProgramGLES* Create(ApiGLES& api, const GpuProgramDesc& desc,
                                      GpuProgramParameters& outParams);

    GLuint GetProgram() const { return m_Program; }
    int GetChannelLocation(int channel) const { return m_ChannelLocation[channel]; }
    int GetInstanceMatrixLocation(int index) const { return m_InstanceMatrixLocation[index]; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }
    // The transform version last uploaded into the per-instance matrices of this program.
    uint64_t m_UploadedTransformVersion = ~uint64_t(0);

private:
    ApiGLES* m_Api = nullptr;
    GLuint m_Program = 0;
    int m_ChannelLocation[kShaderChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int m_InstanceMatrixLocation[6] = {-1, -1, -1, -1, -1, -1};
    UniformCacheGLES m_UniformCache;
};

// The binary cache: the folder is the temporary cache folder + "/ZeltaShaderCache/". The engine
// version (the player passes its release version) ties the folder's entries to one build.
void InitShaderCacheGLES(const std::string& temporaryCacheFolder, const char* engineVersion);
void CleanupShaderCacheGLES();
std::string GetShaderCacheFolderGLES();
// 32 lower-case hexadecimal characters of the MD5 of the five stage texts.
std::string GetCachedBinaryName(const std::string stages[5]);
// A linked program from the cache, or 0.
GLuint LoadCachedProgramBinary(ApiGLES& api, const std::string& name);
void StoreCachedProgramBinary(ApiGLES& api, const std::string& name, GLuint program);
