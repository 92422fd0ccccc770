#pragma once
// The values the engine sets for every draw without a material's help, and the uniform names shaders
// use for them. The name lookups are process-wide tables sorted by name, built once.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

enum
{
    kShaderInstanceMatCount = 6,
    kShaderMatCount = 19,
    kShaderTexEnvCount = 22,
    kShaderVecCount = 110,
};

enum ShaderInstanceMatrix
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
};

struct BuiltinTexEnv
{
    TextureID textureID;
    TextureDimension dimension = kTexDimNone;
    uint32_t extra[2] = {};
};

class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();
    const Vector4f& GetVectorParam(int index) const { return m_Vectors[index]; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    const BuiltinTexEnv& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    void SetVectorParam(int index, const Vector4f& value) { m_Vectors[index] = value; }
    void SetMatrixParam(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }
    void SetTexEnvParam(int index, const BuiltinTexEnv& value) { m_TexEnvs[index] = value; }

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
    BuiltinTexEnv m_TexEnvs[kShaderTexEnvCount];
};

void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Each finds the name (or a legacy alias) and gives its index; false when the name is not a built-in.
bool IsShaderInstanceMatrixParam(const char* name, int* index = nullptr);
bool IsVectorBuiltinParam(const char* name, int* index = nullptr);
bool IsMatrixBuiltinParam(const char* name, int* index = nullptr);
bool IsTexEnvBuiltinParam(const char* name, int* index = nullptr);

// "<noninit>" past the end of a table.
const char* GetShaderInstanceMatrixParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

// Elements of the array that starts at this parameter (1 when none starts there).
int GetBuiltinVectorParamArraySize(int index);
int GetBuiltinMatrixParamArraySize(int index);
// True only for the base names of the built-in arrays ("zelta_LightPosition", ...).
bool IsBuiltinArrayName(const char* name);

// The sorted lookup tables, for checks of their order.
struct BuiltinParamNameEntry
{
    const char* name;
    int index;
};
enum BuiltinParamTable
{
    kBuiltinTableInstanceMatrices,
    kBuiltinTableMatrices,
    kBuiltinTableTexEnvs,
    kBuiltinTableVectors,
    kBuiltinTableCount
};
const BuiltinParamNameEntry* GetBuiltinParamLookupTable(BuiltinParamTable table, int* count);
