/*
 * Translates between built-in shader parameter names and the indices under which their values are
 * stored. Four name arrays fix the indices by position; BuildTables expands the numbered vector
 * names, adds alternative spellings and sorts one table per parameter kind for binary search. The
 * tables live in one process-wide object that is built by InitializeBuiltinShaderParamNames or by
 * the first lookup that needs it, and emptied by CleanupBuiltinShaderParamNames. Index-to-name
 * calls give the main spelling, never an alias. Array sizes come from a separate small list whose
 * start indices must agree with the name order.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Position is the index and must follow the ShaderInstanceMatrix enum: "zelta_ObjectToWorld" is
// entry 2, kShaderInstanceMatM. A missing entry would compile as a null pointer and reach strcmp
// during sorting.
const char* const kInstanceMatrixNames[kShaderInstanceMatCount] = {
    "glstate_matrix_mvp",  "glstate_matrix_modelview0",           "zelta_ObjectToWorld",
    "zelta_WorldToObject", "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

// Position is the index here too, and the alias list and kArrays repeat some of these positions as
// plain numbers. Inserting a name in the middle means changing those numbers as well; for example,
// "zelta_WorldToShadow0" must stay at 6 for both.
const char* const kMatrixNames[kShaderMatCount] = {"glstate_matrix_projection",
                                                   "zelta_MatrixV",
                                                   "zelta_MatrixInvV",
                                                   "zelta_MatrixVP",
                                                   "zelta_WorldToCamera",
                                                   "zelta_CameraToWorld",
                                                   "zelta_WorldToShadow0",
                                                   "zelta_WorldToShadow1",
                                                   "zelta_WorldToShadow2",
                                                   "zelta_WorldToShadow3",
                                                   "zelta_LightmapMatrix",
                                                   "zelta_Projector",
                                                   "zelta_ProjectorDistance",
                                                   "zelta_ProjectorClip",
                                                   "zelta_GUIClipTextureMatrix",
                                                   "zelta_WorldToLight",
                                                   "zelta_CameraProjection",
                                                   "zelta_CameraInvProjection",
                                                   "zelta_ProbeVolumeWorldToObject"};

// "gray" and "grey" are separate entries, 3 and 4, not aliases, so each has its own slot in
// BuiltinShaderParamValues; the same holds for the two ramp spellings.
const char* const kTexEnvNames[kShaderTexEnvCount] = {"white",
                                                      "black",
                                                      "red",
                                                      "gray",
                                                      "grey",
                                                      "grayscaleRamp",
                                                      "greyscaleRamp",
                                                      "bump",
                                                      "blackCube",
                                                      "lightmap",
                                                      "zelta_Lightmap",
                                                      "zelta_LightmapInd",
                                                      "zelta_DynamicLightmap",
                                                      "zelta_DynamicDirectionality",
                                                      "zelta_DynamicNormal",
                                                      "_DitherMaskLOD",
                                                      "_DitherMaskLOD2D",
                                                      "zelta_RandomRotation16",
                                                      "zelta_NHxRoughness",
                                                      "zelta_SpecCube0",
                                                      "zelta_SpecCube1",
                                                      "zelta_ProbeVolumeSH"};

// Names of the vectors that are not numbered runs; runs are expanded below.
struct VectorRun
{
    // For a run this is the prefix, and the number from 0 to count - 1 is appended to it.
    const char* name;
    int count; // 0: a single name without a number
};
// The order fixes the vector indices, with a run taking one index per element. The four light runs
// fill 0 to 31, so "zelta_VertexLightParams" is 32. The total must equal kShaderVecCount, since
// BuildTables reads that many names. Names such as "_LightColor0" are single entries whose digit
// is part of the name.
const VectorRun kVectorRuns[] = {
    {"zelta_LightColor", 8},
    {"zelta_LightPosition", 8},
    {"zelta_SpotDirection", 8},
    {"zelta_LightAtten", 8},
    {"zelta_VertexLightParams", 0},
    {"glstate_lightmodel_ambient", 0},
    {"_WorldSpaceLightPos0", 0},
    {"_LightColor0", 0},
    {"_WorldSpaceCameraPos", 0},
    {"zelta_WorldTransformParams", 0},
    {"_ProjectionParams", 0},
    {"_ScreenParams", 0},
    {"_ZBufferParams", 0},
    {"zelta_OrthoParams", 0},
    {"_LightPositionRange", 0},
    {"zelta_Ambient", 0},
    {"zelta_LightmapFade", 0},
    {"_ShadowOffsets", 4},
    {"_LightShadowData", 0},
    {"zelta_LightShadowBias", 0},
    {"_LightSplitsNear", 0},
    {"_LightSplitsFar", 0},
    {"zelta_ShadowSplitSpheres", 4},
    {"zelta_ShadowSplitSqRadii", 0},
    {"zelta_ShadowCascadeScales", 0},
    {"zelta_ShadowFadeCenterAndType", 0},
    {"zelta_LODFade", 0},
    {"zelta_LightmapST", 0},
    {"zelta_DynamicLightmapST", 0},
    {"zelta_SHAr", 0},
    {"zelta_SHAg", 0},
    {"zelta_SHAb", 0},
    {"zelta_SHBr", 0},
    {"zelta_SHBg", 0},
    {"zelta_SHBb", 0},
    {"zelta_SHC", 0},
    {"_Time", 0},
    {"_SinTime", 0},
    {"_CosTime", 0},
    {"_PiTime", 0},
    {"zelta_DeltaTime", 0},
    {"zelta_4LightPosX0", 0},
    {"zelta_4LightPosY0", 0},
    {"zelta_4LightPosZ0", 0},
    {"zelta_4LightAtten0", 0},
    {"zelta_FogStart", 0},
    {"zelta_FogEnd", 0},
    {"zelta_FogDensity", 0},
    {"zelta_FogColor", 0},
    {"zelta_FogParams", 0},
    {"zelta_NPOTScale", 0},
    {"zelta_CameraWorldClipPlanes", 6},
    {"zelta_AmbientSky", 0},
    {"zelta_AmbientEquator", 0},
    {"zelta_AmbientGround", 0},
    {"zelta_IndirectSpecColor", 0},
    {"zelta_SpecCube0_HDR", 0},
    {"zelta_SpecCube0_BoxMax", 0},
    {"zelta_SpecCube0_BoxMin", 0},
    {"zelta_SpecCube0_ProbePosition", 0},
    {"zelta_SpecCube1_HDR", 0},
    {"zelta_SpecCube1_BoxMax", 0},
    {"zelta_SpecCube1_BoxMin", 0},
    {"zelta_SpecCube1_ProbePosition", 0},
    {"zelta_BillboardNormal", 0},
    {"zelta_BillboardTangent", 0},
    {"zelta_BillboardCameraParams", 0},
    {"zelta_ProbeVolumeMin", 0},
    {"zelta_ProbeVolumeSizeInv", 0},
    {"zelta_ProbeVolumeParams", 0},
    {"zelta_StereoEyeIndex", 0},
};

// Describes a built-in array by its unnumbered name, its length and the index of its first
// element. The matrix flag says which index space first belongs to: vector 6 is
// "zelta_LightColor6", while matrix 6 is "zelta_WorldToShadow0".
struct ArrayBase
{
    const char* name;
    int count;
    int first;
    bool matrix;
};
// The start indices are written by hand and must match the positions in kVectorRuns and
// kMatrixNames. For example, "_ShadowOffsets" starts at 45 because 45 names come before it.
const ArrayBase kArrays[] = {
    {"zelta_LightColor", 8, 0, false},
    {"zelta_LightPosition", 8, 8, false},
    {"zelta_SpotDirection", 8, 16, false},
    {"zelta_LightAtten", 8, 24, false},
    {"_ShadowOffsets", 4, 45, false},
    {"zelta_ShadowSplitSpheres", 4, 53, false},
    {"zelta_CameraWorldClipPlanes", 6, 85, false},
    {"zelta_WorldToShadow", 4, 6, true},
};

// The sorted entries hold bare pointers, for vectors and aliases into the strings of the two name
// lists. Those lists must not change once the entries exist, because a reallocated or edited
// string would leave entries dangling.
struct Tables
{
    std::vector<std::string> vectorNames; // index order, owns the expanded run names
    std::vector<std::string> aliasNames;  // owns the generated alias names
    std::vector<BuiltinParamNameEntry> sorted[kBuiltinTableCount];
    bool built = false;
};

Tables& GetTables()
{
    static Tables tables;
    return tables;
}

// Must use the same byte-wise strcmp order as Lookup, whose binary search would otherwise miss
// names that are present.
void SortTable(std::vector<BuiltinParamNameEntry>& table)
{
    std::sort(table.begin(), table.end(),
              [](const BuiltinParamNameEntry& a, const BuiltinParamNameEntry& b)
              { return std::strcmp(a.name, b.name) < 0; });
}

// Appends to whatever the tables hold, so it expects an empty object. All names are collected
// before any pointer to them is taken, and the sort comes last, once main names and aliases are
// together.
void BuildTables(Tables& t)
{
    t.vectorNames.reserve(kShaderVecCount);
    for (const VectorRun& run : kVectorRuns)
    {
        if (run.count == 0)
            t.vectorNames.emplace_back(run.name);
        for (int i = 0; i < run.count; ++i)
            t.vectorNames.push_back(std::string(run.name) + std::to_string(i));
    }
    // Aliases are stored before taking pointers into the vector.
    struct Alias
    {
        std::string name;
        BuiltinParamTable table;
        int index;
    };
    std::vector<Alias> aliases;
    // Runs parallel to kLegacyFirst, the first index of each light run. Kind 2 with light 1 gives
    // "glstate_light1_attenuation" at 24 + 1 = 25, the same index as "zelta_LightAtten1". Only the
    // first four of the eight lights get these names.
    const char* const kLegacyLight[] = {"diffuse", "position", "attenuation", "spotDirection"};
    const int kLegacyFirst[] = {0, 8, 24, 16};
    for (int kind = 0; kind < 4; ++kind)
        for (int i = 0; i < 4; ++i)
            aliases.push_back({"glstate_light" + std::to_string(i) + "_" + kLegacyLight[kind],
                               kBuiltinTableVectors, kLegacyFirst[kind] + i});
    aliases.push_back({"_Object2World", kBuiltinTableInstanceMatrices, 2});
    aliases.push_back({"_World2Object", kBuiltinTableInstanceMatrices, 3});
    for (const char* prefix : {"_World2Shadow", "zelta_World2Shadow"})
    {
        // The name without a number means the first matrix, so "_World2Shadow" and
        // "_World2Shadow0" both give index 6.
        aliases.push_back({prefix, kBuiltinTableMatrices, 6});
        for (int i = 0; i < 4; ++i)
            aliases.push_back({prefix + std::to_string(i), kBuiltinTableMatrices, 6 + i});
    }
    aliases.push_back({"_WorldToCamera", kBuiltinTableMatrices, 4});
    aliases.push_back({"_CameraToWorld", kBuiltinTableMatrices, 5});
    aliases.push_back({"_GUIClipTextureMatrix", kBuiltinTableMatrices, 14});
    aliases.push_back({"_LightMatrix0", kBuiltinTableMatrices, 15});
    aliases.push_back({"_Projector", kBuiltinTableMatrices, 11});
    aliases.push_back({"_ProjectorDistance", kBuiltinTableMatrices, 12});
    aliases.push_back({"_ProjectorClip", kBuiltinTableMatrices, 13});

    // The entries need strings that outlive this function, and the aliases vector is local, so the
    // names are copied into the tables first.
    t.aliasNames.reserve(aliases.size());
    for (const Alias& a : aliases)
        t.aliasNames.push_back(a.name);

    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        t.sorted[kBuiltinTableInstanceMatrices].push_back({kInstanceMatrixNames[i], i});
    for (int i = 0; i < kShaderMatCount; ++i)
        t.sorted[kBuiltinTableMatrices].push_back({kMatrixNames[i], i});
    for (int i = 0; i < kShaderTexEnvCount; ++i)
        t.sorted[kBuiltinTableTexEnvs].push_back({kTexEnvNames[i], i});
    for (int i = 0; i < kShaderVecCount; ++i)
        t.sorted[kBuiltinTableVectors].push_back({t.vectorNames[i].c_str(), i});
    // An alias is just another name entry with an existing index. Lookup returns a single match,
    // so no name may appear twice within one table.
    for (size_t i = 0; i < aliases.size(); ++i)
        t.sorted[aliases[i].table].push_back({t.aliasNames[i].c_str(), aliases[i].index});
    for (auto& table : t.sorted)
        SortTable(table);
    t.built = true;
}

// Builds on demand, so lookups also work before initialisation and again after a clean-up.
const Tables& GetBuiltTables()
{
    Tables& t = GetTables();
    if (!t.built)
        InitializeBuiltinShaderParamNames();
    return t;
}

// Writes the index only on success and accepts a null index pointer. A null name returns false
// before any table is built.
bool Lookup(BuiltinParamTable which, const char* name, int* index)
{
    if (name == nullptr)
        return false;
    const std::vector<BuiltinParamNameEntry>& table = GetBuiltTables().sorted[which];
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const BuiltinParamNameEntry& e, const char* n)
                               { return std::strcmp(e.name, n) < 0; });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // name: "_Projecto" lands on "_Projector" and is rejected here.
    if (it == table.end() || std::strcmp(it->name, name) != 0)
        return false;
    if (index)
        *index = it->index;
    return true;
}
} // namespace

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& v : m_Vectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Indices 8 to 15 are "zelta_LightPosition0" to "zelta_LightPosition7", which start as (1, 0,
    // 0, 0) instead of zero. This has to follow the clearing loop, which would wipe it.
    for (int i = 0; i < 8; ++i)
        m_Vectors[8 + i].x = 1.0f;
    for (Matrix4x4f& m : m_Matrices)
        m.SetZero();
}

void InitializeBuiltinShaderParamNames()
{
    Tables& t = GetTables();
    if (!t.built)
        BuildTables(t);
}

void CleanupBuiltinShaderParamNames()
{
    Tables& t = GetTables();
    // Assigning a fresh object frees the strings and resets the built flag together. Vector names
    // and lookup tables handed out earlier are invalid afterwards.
    t = Tables();
}

bool IsShaderInstanceMatrixParam(const char* name, int* index)
{
    return Lookup(kBuiltinTableInstanceMatrices, name, index);
}
bool IsVectorBuiltinParam(const char* name, int* index)
{
    return Lookup(kBuiltinTableVectors, name, index);
}
bool IsMatrixBuiltinParam(const char* name, int* index)
{
    return Lookup(kBuiltinTableMatrices, name, index);
}
bool IsTexEnvBuiltinParam(const char* name, int* index)
{
    return Lookup(kBuiltinTableTexEnvs, name, index);
}

const char* GetShaderInstanceMatrixParamName(int index)
{
    return index >= 0 && index < kShaderInstanceMatCount ? kInstanceMatrixNames[index] : "<noninit>";
}
const char* GetBuiltinMatrixParamName(int index)
{
    return index >= 0 && index < kShaderMatCount ? kMatrixNames[index] : "<noninit>";
}
const char* GetBuiltinVectorParamName(int index)
{
    // Vector names exist only in the built tables, so unlike the other three name getters this one
    // may trigger the build, and its pointer lasts only until clean-up.
    return index >= 0 && index < kShaderVecCount ? GetBuiltTables().vectorNames[index].c_str() : "<noninit>";
}
const char* GetBuiltinTexEnvParamName(int index)
{
    return index >= 0 && index < kShaderTexEnvCount ? kTexEnvNames[index] : "<noninit>";
}

// Only the exact first index reports the length: 8, the start of "zelta_LightPosition", gives 8,
// while 9 gives 1.
int GetBuiltinVectorParamArraySize(int index)
{
    for (const ArrayBase& a : kArrays)
        if (!a.matrix && a.first == index)
            return a.count;
    return 1;
}
int GetBuiltinMatrixParamArraySize(int index)
{
    for (const ArrayBase& a : kArrays)
        if (a.matrix && a.first == index)
            return a.count;
    return 1;
}
// Accepts the unnumbered names alone: "zelta_LightPosition" is true and "zelta_LightPosition0" is
// false, the opposite of IsVectorBuiltinParam. The alias "_World2Shadow" is not in the list, so it
// gives false.
bool IsBuiltinArrayName(const char* name)
{
    for (const ArrayBase& a : kArrays)
        if (name && std::strcmp(a.name, name) == 0)
            return true;
    return false;
}

// The count includes aliases, so the instance matrix table has 6 + 2 = 8 entries, and count must
// not be null. The pointer refers to the shared table and is valid until clean-up.
const BuiltinParamNameEntry* GetBuiltinParamLookupTable(BuiltinParamTable table, int* count)
{
    const std::vector<BuiltinParamNameEntry>& t = GetBuiltTables().sorted[table];
    *count = int(t.size());
    return t.data();
}
