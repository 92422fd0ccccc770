/*
 * Stores the variants of a program, picks the best one for a keyword set and compiles it when
 * first needed. A request tries the last answer, then the cache, then scores every variant.
 * Adding, releasing or compiling all variants drops both caches, since any of these can change the
 * best choice.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderProgram.h"

#include <climits>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace Tessark
{
Program::~Program()
{
    // Programs are released by their shader while the device lives; nothing is freed here.
}

void Program::AddSubProgram(const ShaderKeywordSet& keywords, const GpuProgramDesc& desc)
{
    SubProgram sub;
    sub.keywords = keywords;
    sub.desc = desc;
    m_SubPrograms.push_back(std::move(sub));
    m_Cache.clear();
    // -2 means no answer is remembered; -1 is a real answer, that no variant is usable.
    m_LastIndex = -2;
}

int Program::GetMatchingSubProgramIndex(const ShaderKeywordSet& keywords, GfxDevice* device)
{
    if (m_LastIndex != -2 && m_LastKeywords == keywords)
        return m_LastIndex;
    auto cached = m_Cache.find(keywords);
    if (cached != m_Cache.end())
    {
        m_LastKeywords = keywords;
        m_LastIndex = cached->second;
        return cached->second;
    }
    for (;;)
    {
        int best = -1, bestScore = INT_MIN;
        for (size_t i = 0; i < m_SubPrograms.size(); ++i)
        {
            const SubProgram& sub = m_SubPrograms[i];
            if (sub.unsupported)
                continue;
            // For a request of A and B, variant {A} scores 1, the empty variant 0 and {A, C} 1 -
            // 16 = -15, so an unrequested keyword costs far more than a missing one.
            const int score =
                int((sub.keywords & keywords).count()) - 16 * int((sub.keywords & ~keywords).count());
            if (score > bestScore)
            {
                bestScore = score;
                best = int(i);
            }
        }
        if (best >= 0 && device)
        {
            SubProgram& sub = m_SubPrograms[size_t(best)];
            if (!sub.compiled)
            {
                sub.gpuProgram = device->CreateGpuProgram(sub.desc, sub.params);
                sub.compiled = true;
                sub.namesResolved = false;
                if (!sub.gpuProgram)
                {
                    // Each failure removes one variant from the next round, so the loop ends, at
                    // worst with -1.
                    sub.unsupported = true;
                    continue;
                }
            }
        }
        m_Cache[keywords] = best;
        m_LastKeywords = keywords;
        m_LastIndex = best;
        return best;
    }
}

SubProgram* Program::GetMatchingSubProgram(const ShaderKeywordSet& keywords, GfxDevice* device)
{
    const int index = GetMatchingSubProgramIndex(keywords, device);
    return index < 0 ? nullptr : &m_SubPrograms[size_t(index)];
}

void Program::ReleaseGpuPrograms(GfxDevice& device)
{
    for (SubProgram& sub : m_SubPrograms)
    {
        if (sub.gpuProgram)
            device.DestroyGpuProgram(sub.gpuProgram);
        sub.gpuProgram = nullptr;
        sub.compiled = false;
        sub.namesResolved = false;
        // Failures are forgotten too, so each variant gets a new attempt after a release.
        sub.unsupported = false;
    }
    m_Cache.clear();
    m_LastIndex = -2;
}
} // namespace Tessark

namespace Tessark
{
int Program::CompileAll(GfxDevice& device)
{
    int usable = 0;
    for (SubProgram& sub : m_SubPrograms)
    {
        if (!sub.compiled)
        {
            sub.gpuProgram = device.CreateGpuProgram(sub.desc, sub.params);
            sub.compiled = true;
            sub.namesResolved = false;
            sub.unsupported = sub.gpuProgram == nullptr;
        }
        usable += sub.gpuProgram ? 1 : 0;
    }
    // Cached choices may name a variant that has just failed.
    m_Cache.clear();
    m_LastIndex = -2;
    return usable;
}
} // namespace Tessark

namespace Tessark
{
void SubProgram::ResolveNames()
{
    // Cleared first because this runs again after a recompile; the lists must keep the order of
    // the parameters.
    valueNames.clear();
    textureNames.clear();
    for (const GpuProgramValueParam& p : params.m_ValueParams)
        valueNames.emplace_back(p.name.c_str());
    for (const GpuProgramTextureParam& t : params.m_TextureParams)
        textureNames.emplace_back(t.name.c_str());
    namesResolved = true;
}
} // namespace Tessark
