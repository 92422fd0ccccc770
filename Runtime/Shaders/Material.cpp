#include "Runtime/Shaders/Material.h"

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Shader.h"

Material::Material(Shader* shader) : m_Data(std::make_shared<SharedMaterialData>())
{
    SetShader(shader);
}

void Material::UnshareMaterialData()
{
    if (m_Data.use_count() > 1)
        m_Data = std::make_shared<SharedMaterialData>(*m_Data);
}

void Material::SetShader(Shader* shader)
{
    UnshareMaterialData();
    m_Data->shader = shader;
    // The shader's defaults fill in what the material does not set itself.
    if (shader)
    {
        ShaderPropertySheet merged = shader->GetDefaultProperties();
        merged.Merge(m_Data->properties);
        m_Data->properties = merged;
    }
}

void Material::SetFloat(const char* name, float value)
{
    UnshareMaterialData();
    m_Data->properties.SetFloat(Tessark::FastPropertyName(name), value);
}

void Material::SetColor(const char* name, const ColorRGBAf& c)
{
    SetVector(name, Vector4f(c.r, c.g, c.b, c.a));
}

void Material::SetVector(const char* name, const Vector4f& value)
{
    UnshareMaterialData();
    m_Data->properties.SetVector(Tessark::FastPropertyName(name), value);
}

void Material::SetTexture(const char* name, TextureID texture)
{
    UnshareMaterialData();
    m_Data->properties.SetTexture(Tessark::FastPropertyName(name), texture);
}

float Material::GetFloat(const char* name) const
{
    const float* v = m_Data->properties.FindFloat(Tessark::FastPropertyName(name));
    return v ? *v : 0.0f;
}

ColorRGBAf Material::GetColor(const char* name) const
{
    const Vector4f* v = m_Data->properties.FindVector(Tessark::FastPropertyName(name));
    return v ? ColorRGBAf(v->x, v->y, v->z, v->w) : ColorRGBAf(0, 0, 0, 0);
}

void Material::EnableKeyword(const std::string& name)
{
    const int index = keywords::Create(name);
    if (index == kInvalidShaderKeyword || m_Data->keywords.test(size_t(index)))
        return;
    UnshareMaterialData();
    m_Data->keywords.set(size_t(index));
}

void Material::DisableKeyword(const std::string& name)
{
    const int index = keywords::Create(name);
    if (index == kInvalidShaderKeyword || !m_Data->keywords.test(size_t(index)))
        return;
    UnshareMaterialData();
    m_Data->keywords.reset(size_t(index));
}

bool Material::IsKeywordEnabled(const std::string& name) const
{
    const int index = keywords::Create(name);
    return index != kInvalidShaderKeyword && m_Data->keywords.test(size_t(index));
}

void Material::SetShaderKeywords(const std::string& names)
{
    UnshareMaterialData();
    keywords::StringToKeywordSet(names, m_Data->keywords);
}

std::string Material::GetShaderKeywords() const
{
    std::string text;
    keywords::KeywordSetToString(m_Data->keywords, text);
    return text;
}

bool Material::SetPassFast(GfxDevice& device, const ShaderKeywordSet& contextKeywords,
                           const MaterialPropertyBlock* block)
{
    const ShaderKeywordSet wanted = m_Data->keywords | contextKeywords;
    Shader* shader = m_Data->shader;
    Tessark::SubProgram* sub = nullptr;
    if (shader && shader->IsSupported())
        sub = shader->GetProgram().GetMatchingSubProgram(wanted, &device);
    if (!sub && Shader::GetDefault() && Shader::GetDefault() != shader && Shader::GetDefault()->IsSupported())
        sub = Shader::GetDefault()->GetProgram().GetMatchingSubProgram(wanted, &device);
    if (!sub || !sub->gpuProgram)
        return false;

    const GpuProgramParameters& params = sub->params;
    std::vector<uint8_t> values(params.m_ValuesSize, 0);
    const ShaderPropertySheet* sheets[2] = {block ? &block->GetSheet() : nullptr, &m_Data->properties};
    for (const GpuProgramValueParam& p : params.m_ValueParams)
    {
        const Tessark::FastPropertyName name(p.name.c_str());
        if (name.IsBuiltin())
            continue; // the device supplies its own values
        const size_t bytes = size_t(p.WordCount()) * 4;
        if (p.bufferOffset > values.size() || bytes > values.size() - p.bufferOffset)
            continue;
        for (const ShaderPropertySheet* sheet : sheets)
        {
            if (!sheet)
                continue;
            uint32_t count = 0;
            const void* src = nullptr;
            size_t available = 0;
            if (p.rows == 4)
            {
                src = sheet->FindMatrix(name);
                available = sizeof(Matrix4x4f);
            }
            else if (const Vector4f* v = sheet->FindVector(name, &count))
            {
                src = v;
                available = size_t(count) * sizeof(Vector4f);
            }
            else if (const float* f = sheet->FindFloat(name))
            {
                src = f;
                available = sizeof(float);
            }
            if (src)
            {
                std::memcpy(values.data() + p.bufferOffset, src, available < bytes ? available : bytes);
                break;
            }
        }
    }
    std::vector<GfxTextureParam> textures;
    for (const GpuProgramTextureParam& t : params.m_TextureParams)
    {
        const Tessark::FastPropertyName name(t.name.c_str());
        const TextureID* id = nullptr;
        for (const ShaderPropertySheet* sheet : sheets)
            if (sheet && (id = sheet->FindTexture(name)) != nullptr)
                break;
        if (!id)
            continue;
        GfxTextureParam bound;
        bound.textureID = *id;
        bound.samplerUnit = t.samplerUnit;
        bound.dimension = t.dimension;
        textures.push_back(bound);
    }
    if (!textures.empty())
        device.SetTextures(kShaderFragment, int(textures.size()), textures.data());
    device.SetShaders(sub->gpuProgram, &params, values.data());
    device.AddSetPassStat();
    return true;
}
