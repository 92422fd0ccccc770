#pragma once
// The variants of one program stage: each sub-program compiled for a keyword set. Selection scores
// every variant against the requested keywords and caches the choice.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;

namespace Tessark
{
struct SubProgram
{
    ShaderKeywordSet keywords;
    GpuProgramDesc desc;
    GpuProgram* gpuProgram = nullptr;
    GpuProgramParameters params;
    bool compiled = false;
    bool unsupported = false;
    // The parameters' property names, resolved once: looking names up on every bind would cost more
    // than the bind itself.
    std::vector<FastPropertyName> valueNames;
    std::vector<FastPropertyName> textureNames;
    bool namesResolved = false;
    void ResolveNames();
};

class Program
{
public:
    ~Program();
    void AddSubProgram(const ShaderKeywordSet& keywords, const GpuProgramDesc& desc);
    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    // The index of the best variant for `keywords`: the highest |S and K| - 16 |S and not K|, the
    // first winning ties, skipping variants that failed to compile. -1 when none is usable. With a
    // device, the chosen variant is compiled (a failure marks it and the search is repeated).
    int GetMatchingSubProgramIndex(const ShaderKeywordSet& keywords, GfxDevice* device);
    SubProgram* GetMatchingSubProgram(const ShaderKeywordSet& keywords, GfxDevice* device);
    void ReleaseGpuPrograms(GfxDevice& device);
    // Compiles every variant not tried yet; returns how many are usable.
    int CompileAll(GfxDevice& device);

private:
    // Any strict order will do for the cache: the sets' words compared as bytes, not bit by bit.
    struct KeyLess
    {
        bool operator()(const ShaderKeywordSet& a, const ShaderKeywordSet& b) const
        {
            return std::memcmp(&a, &b, sizeof(ShaderKeywordSet)) < 0;
        }
    };
    std::vector<SubProgram> m_SubPrograms;
    std::map<ShaderKeywordSet, int, KeyLess> m_Cache;
    // The last answer: draws mostly ask for the same keywords again.
    ShaderKeywordSet m_LastKeywords;
    int m_LastIndex = -2;
};
} // namespace Tessark
