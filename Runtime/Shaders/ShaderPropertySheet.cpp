/*
 * Stores typed values in one byte buffer, with parallel arrays for each property's name, type and
 * descriptor. The typed setters all go through Set, which overwrites in place when the array size
 * is unchanged and otherwise appends. The finders search linearly and return pointers straight
 * into the buffer, so such a pointer lasts only until a later call grows or replaces that buffer.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

// Name and type together are the key, so one name can hold a float and a vector at the same time.
// Returns -1 when there is no match.
int ShaderPropertySheet::Find(Tessark::FastPropertyName name, ShaderPropertyType type) const
{
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name && m_Types[i] == type)
            return int(i);
    return -1;
}

bool ShaderPropertySheet::Set(Tessark::FastPropertyName name, ShaderPropertyType type, const void* data,
                              uint32_t size, uint32_t arraySize)
{
    if (!name.IsValid() || arraySize > kMaxPropertyArraySize)
        return false;
    const int found = Find(name, type);
    // The type is part of the match, so an equal array size means an equal byte size and the new
    // values fit exactly over the old ones.
    if (found >= 0 && (m_Descs[size_t(found)] >> 20) == arraySize)
    {
        std::memcpy(m_Buffer.data() + (m_Descs[size_t(found)] & kMaxPropertyDataOffset), data, size);
        return true;
    }
    // A new property, or an array of another length: its values go at the end of the buffer.
    const size_t offset = (m_Buffer.size() + 15) & ~size_t(15);
    if (offset > kMaxPropertyDataOffset)
        return false;
    m_Buffer.resize(offset + size);
    std::memcpy(m_Buffer.data() + offset, data, size);
    const uint32_t desc = MakeDescriptor(uint32_t(offset), arraySize);
    // A resized array keeps its index and only its descriptor moves. The old bytes stay in the
    // buffer unused.
    if (found >= 0)
        m_Descs[size_t(found)] = desc;
    else
    {
        m_Names.push_back(name);
        m_Types.push_back(type);
        m_Descs.push_back(desc);
    }
    return true;
}

bool ShaderPropertySheet::SetFloat(Tessark::FastPropertyName name, float value)
{
    return Set(name, kShaderPropFloat, &value, sizeof(value), 1);
}

bool ShaderPropertySheet::SetVector(Tessark::FastPropertyName name, const Vector4f& value)
{
    return Set(name, kShaderPropVector, &value, sizeof(value), 1);
}

bool ShaderPropertySheet::SetVectorArray(Tessark::FastPropertyName name, const Vector4f* values,
                                         uint32_t count)
{
    // Checked before the multiplication below, which therefore reaches at most 1023 * 16 = 16368
    // bytes and cannot overflow.
    if (count == 0 || count > kMaxPropertyArraySize)
        return false;
    return Set(name, kShaderPropVector, values, uint32_t(sizeof(Vector4f)) * count, count);
}

bool ShaderPropertySheet::SetMatrix(Tessark::FastPropertyName name, const Matrix4x4f& value)
{
    return Set(name, kShaderPropMatrix, &value, sizeof(value), 1);
}

bool ShaderPropertySheet::SetTexture(Tessark::FastPropertyName name, TextureID texture)
{
    return Set(name, kShaderPropTexture, &texture, sizeof(texture), 1);
}

const float* ShaderPropertySheet::FindFloat(Tessark::FastPropertyName name) const
{
    const int i = Find(name, kShaderPropFloat);
    return i < 0 ? nullptr : reinterpret_cast<const float*>(Data(i));
}

const Vector4f* ShaderPropertySheet::FindVector(Tessark::FastPropertyName name, uint32_t* arraySize) const
{
    const int i = Find(name, kShaderPropVector);
    if (i < 0)
        return nullptr;
    if (arraySize)
        *arraySize = m_Descs[size_t(i)] >> 20;
    return reinterpret_cast<const Vector4f*>(Data(i));
}

const Matrix4x4f* ShaderPropertySheet::FindMatrix(Tessark::FastPropertyName name) const
{
    const int i = Find(name, kShaderPropMatrix);
    return i < 0 ? nullptr : reinterpret_cast<const Matrix4x4f*>(Data(i));
}

const TextureID* ShaderPropertySheet::FindTexture(Tessark::FastPropertyName name) const
{
    const int i = Find(name, kShaderPropTexture);
    return i < 0 ? nullptr : reinterpret_cast<const TextureID*>(Data(i));
}

void ShaderPropertySheet::Merge(const ShaderPropertySheet& other)
{
    for (size_t i = 0; i < other.m_Names.size(); ++i)
    {
        const uint32_t arraySize = other.m_Descs[i] >> 20;
        // Bytes per element, indexed by ShaderPropertyType, so the order must follow the enum. A
        // vector array of 3 copies 16 * 3 = 48 bytes.
        static const uint32_t kSizes[kShaderPropTypeCount] = {4, 16, 64, 4};
        Set(other.m_Names[i], other.m_Types[i], other.Data(int(i)), kSizes[other.m_Types[i]] * arraySize,
            arraySize);
    }
}

// Mixes byte by byte, xor then multiply, in the FNV-1a manner. Layout counts as well as content:
// the same properties set in another order can hash differently.
uint64_t ShaderPropertySheet::ComputeHash() const
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    mix(m_Names.data(), m_Names.size() * sizeof(m_Names[0]));
    mix(m_Descs.data(), m_Descs.size() * sizeof(uint32_t));
    mix(m_Buffer.data(), m_Buffer.size());
    return h;
}
