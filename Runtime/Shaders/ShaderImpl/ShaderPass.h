#pragma once
// The runtime form of sub-shaders and passes: what the parsed form becomes once its programs are
// taken from the blob of the current renderer.
#include <string>
#include <vector>

#include "Runtime/Shaders/Serialized/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderProgram.h"

enum ShaderPassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrepassBase = 6,
    kPassPrepassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kShaderPassTypeCount = 13,
};

constexpr int kRenderingPathGroupCount = 6;

// The rendering-path group of a pass type, -1 for none.
int GetPassTypeGroup(ShaderPassType type);
// The pass type named by a "LightMode" value (any case); false for an unknown name.
bool ParsePassType(const std::string& lightMode, ShaderPassType& type);

namespace Tessark
{
struct Pass
{
    SerializedPassType kind = kSerializedPassNormal;
    ShaderPassType type = kPassAlways;
    bool hasLightMode = false;
    std::string name;
    SerializedTagMap tags;
    SerializedShaderState state;
    bool hasVertex = false;
    bool hasFragment = false;
    Program program; // the combined vertex and fragment programs, one per variant
};

struct SubShader
{
    std::vector<Pass> passes;
    SerializedTagMap tags;
    int lod = 0;
    int groupMask = 0;
    int queue = -1;
    int shadowCasterPass = -1;
};
} // namespace Tessark
