/*
 * Gives each keyword name a small fixed index and converts between space-separated keyword text
 * and bit sets built on those indices. The free functions share one registry, made on first use
 * and filled with the built-in names before anything else can be added. Names are only appended,
 * so an index stays valid for the registry's life. A reader-writer lock lets lookups run side by
 * side, and only the registration of a new name takes it exclusively.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The position is the index: SPOT is 0 and STEREO_INSTANCING_ON is 27, which leaves 228 of the 256
// places for other keywords. Moving an entry changes its bit in every set.
const char* const kBuiltinKeywords[] = {"SPOT",
                                        "DIRECTIONAL",
                                        "DIRECTIONAL_COOKIE",
                                        "POINT",
                                        "POINT_COOKIE",
                                        "SHADOWS_DEPTH",
                                        "SHADOWS_SCREEN",
                                        "SHADOWS_CUBE",
                                        "SHADOWS_SOFT",
                                        "SHADOWS_SPLIT_SPHERES",
                                        "SHADOWS_SINGLE_CASCADE",
                                        "LIGHTMAP_ON",
                                        "DIRLIGHTMAP_COMBINED",
                                        "DIRLIGHTMAP_SEPARATE",
                                        "DYNAMICLIGHTMAP_ON",
                                        "FOG_LINEAR",
                                        "FOG_EXP",
                                        "FOG_EXP2",
                                        "_EMISSION",
                                        "VERTEXLIGHT_ON",
                                        "SOFTPARTICLES_ON",
                                        "ZELTA_HDR_ON",
                                        "LOD_FADE_PERCENTAGE",
                                        "LOD_FADE_CROSSFADE",
                                        "INSTANCING_ON",
                                        "ZELTA_SINGLE_PASS_STEREO",
                                        "ETC1_EXTERNAL_ALPHA",
                                        "STEREO_INSTANCING_ON"};

} // namespace

// The two containers mirror each other: names[indices[n]] == n for each registered name, so both
// must change together under the exclusive lock.
struct ShaderKeywordRegistry::Impl
{
    std::shared_mutex lock;
    std::map<std::string, int> indices;
    std::vector<std::string> names;
    Impl()
    {
        for (const char* name : kBuiltinKeywords)
        {
            indices[name] = int(names.size());
            names.push_back(name);
        }
    }
};

ShaderKeywordRegistry::ShaderKeywordRegistry() : m_Impl(new Impl) {}

ShaderKeywordRegistry::~ShaderKeywordRegistry()
{
    delete m_Impl;
}

int ShaderKeywordRegistry::Create(const std::string& name)
{
    Impl& r = *m_Impl;
    {
        // The common case, a known name, needs only the shared lock. It is released at the end of
        // this block because a shared_mutex cannot be upgraded, and locking it exclusively while
        // still holding it shared would deadlock.
        std::shared_lock<std::shared_mutex> read(r.lock);
        auto it = r.indices.find(name);
        if (it != r.indices.end())
            return it->second;
    }
    std::unique_lock<std::shared_mutex> write(r.lock);
    // Looked up again because another thread may have registered the name between the two locks;
    // without this it would get a second index.
    auto it = r.indices.find(name);
    if (it != r.indices.end())
        return it->second;
    if (r.names.size() >= size_t(kMaxShaderKeywords))
    {
        std::string message = "Maximum number (" + std::to_string(kMaxShaderKeywords) +
                              ") of shader keywords "
                              "exceeded, keyword " +
                              name +
                              " will be ignored.\nYou will have to delete some "
                              "shaders or make them use less keywords.\nKeywords used in project now:";
        for (const std::string& n : r.names)
            message += " " + n;
        // The message is complete, so the lock is dropped before logging. Other threads need not
        // wait for the log, and a log handler that asks for a keyword does not deadlock.
        write.unlock();
        ErrorString(message.c_str());
        return kInvalidShaderKeyword;
    }
    const int index = int(r.names.size());
    r.indices[name] = index;
    r.names.push_back(name);
    return index;
}

std::string ShaderKeywordRegistry::GetName(int index)
{
    Impl& r = *m_Impl;
    std::shared_lock<std::shared_mutex> read(r.lock);
    // Returned as a copy made under the lock, since a later registration may reallocate the vector
    // and move its strings.
    return index >= 0 && size_t(index) < r.names.size() ? r.names[size_t(index)] : std::string();
}

int ShaderKeywordRegistry::GetCount()
{
    Impl& r = *m_Impl;
    std::shared_lock<std::shared_mutex> read(r.lock);
    return int(r.names.size());
}

namespace
{
ShaderKeywordRegistry& GetRegistry()
{
    static ShaderKeywordRegistry s_Registry;
    return s_Registry;
}
} // namespace

namespace keywords
{
int Create(const std::string& name)
{
    return GetRegistry().Create(name);
}

std::string GetKeywordName(int index)
{
    return GetRegistry().GetName(index);
}

int GetKeywordCount()
{
    return GetRegistry().GetCount();
}

// Replaces the set's contents. Unknown names are registered on the way, so even parsing text for a
// comparison can use up places; names refused at the limit are left out of the set.
void StringToKeywordSet(const std::string& text, ShaderKeywordSet& set)
{
    set.reset();
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        // Leading, trailing and doubled spaces give empty pieces, which are skipped: "A  B" yields
        // pieces 0..1, 2..2 and 3..4, and only the first and last are registered.
        if (end > start)
        {
            const int index = Create(text.substr(start, end - start));
            if (index != kInvalidShaderKeyword)
                set.set(size_t(index));
        }
        start = end + 1;
    }
}

void KeywordSetToString(const ShaderKeywordSet& set, std::string& text)
{
    std::vector<std::string> names;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (set.test(size_t(i)))
            names.push_back(GetKeywordName(i));
    // Sorting by name makes the text independent of registration order, so equal sets give equal
    // text.
    std::sort(names.begin(), names.end());
    text.clear();
    for (const std::string& n : names)
    {
        if (!text.empty())
            text += ' ';
        text += n;
    }
}
} // namespace keywords
