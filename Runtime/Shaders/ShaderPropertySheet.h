#pragma once
// Typed property values looked up by name: floats, vectors, matrices and textures. Each property has
// a 32-bit descriptor: the byte offset of its values in bits 0..19, the array size in bits 20..29.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

enum ShaderPropertyType : uint8_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropTypeCount = 4,
};

constexpr uint32_t kMaxPropertyDataOffset = (1u << 20) - 1;
constexpr uint32_t kMaxPropertyArraySize = (1u << 10) - 1;

class ShaderPropertySheet
{
public:
    // False (the sheet unchanged) when the value would not fit the descriptor: its offset above 20
    // bits or its array size above 10 bits.
    bool SetFloat(Tessark::FastPropertyName name, float value);
    bool SetVector(Tessark::FastPropertyName name, const Vector4f& value);
    bool SetVectorArray(Tessark::FastPropertyName name, const Vector4f* values, uint32_t count);
    bool SetMatrix(Tessark::FastPropertyName name, const Matrix4x4f& value);
    bool SetTexture(Tessark::FastPropertyName name, TextureID texture);

    const float* FindFloat(Tessark::FastPropertyName name) const;
    const Vector4f* FindVector(Tessark::FastPropertyName name, uint32_t* arraySize = nullptr) const;
    const Matrix4x4f* FindMatrix(Tessark::FastPropertyName name) const;
    const TextureID* FindTexture(Tessark::FastPropertyName name) const;

    size_t GetPropertyCount() const { return m_Names.size(); }
    // Overwrites or adds every property of `other`.
    void CopyFrom(const ShaderPropertySheet& other) { *this = other; }
    void Merge(const ShaderPropertySheet& other);
    uint64_t ComputeHash() const;

private:
    static uint32_t MakeDescriptor(uint32_t offset, uint32_t arraySize) { return offset | (arraySize << 20); }
    int Find(Tessark::FastPropertyName name, ShaderPropertyType type) const;
    const uint8_t* Data(int property) const
    {
        return m_Buffer.data() + (m_Descs[size_t(property)] & kMaxPropertyDataOffset);
    }
    bool Set(Tessark::FastPropertyName name, ShaderPropertyType type, const void* data, uint32_t size,
             uint32_t arraySize);

    std::vector<Tessark::FastPropertyName> m_Names;
    std::vector<ShaderPropertyType> m_Types;
    std::vector<uint32_t> m_Descs;
    std::vector<uint8_t> m_Buffer;
};
