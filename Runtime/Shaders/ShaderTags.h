#pragma once
// Shader tag names and values interned as small integers: one case-insensitive table shared by
// every thread, ids given in order of first use after the built-in ones.
#include <string>

namespace Tessark
{
enum BuiltinShaderTag
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kShaderTagPassFlags = 12,
    kBuiltinShaderTagCount = 13,
};

// The id of `name`, adding it when new; -1 for an empty name.
int GetShaderTagID(const std::string& name);
// The id of `name` when it is in the table, else -1; never adds.
int FindShaderTagID(const std::string& name);
// The name as first interned; empty for an unknown id.
std::string GetShaderTagName(int id);
} // namespace Tessark
