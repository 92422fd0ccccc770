/*
 * Maps LightMode names to pass types and pass types to rendering-path groups, and looks up tags,
 * comparing names without case.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderPass.h"

#include <strings.h>

namespace
{
const char* const kPassTypeNames[kShaderPassTypeCount] = {
    "ALWAYS",     "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
    "DEFERRED",   "META",        "MOTIONVECTORS"};
// Indexed by ShaderPassType like the name table, so both must follow the enum's order: FORWARDBASE
// and FORWARDADD, 4 and 5, both give group 2.
const int kPassTypeGroups[kShaderPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5};
} // namespace

int GetPassTypeGroup(ShaderPassType type)
{
    return type >= 0 && type < kShaderPassTypeCount ? kPassTypeGroups[type] : -1;
}

bool ParsePassType(const std::string& lightMode, ShaderPassType& type)
{
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        if (strcasecmp(lightMode.c_str(), kPassTypeNames[i]) == 0)
        {
            type = ShaderPassType(i);
            return true;
        }
    return false;
}

const std::string* SerializedTagMap::Find(const char* key) const
{
    for (const auto& [name, value] : tags)
        if (strcasecmp(name.c_str(), key) == 0)
            return &value;
    return nullptr;
}
