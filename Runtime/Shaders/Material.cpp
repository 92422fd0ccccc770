/*
 * Keeps a material's saved values and, beside them, a property sheet for rendering that merges the
 * shader's defaults with those values. The sheet is built on demand and marked stale when the
 * shader changes or the material is loaded. Sheet and keyword set live in m_Data, which
 * CopyPropertiesFromMaterial shares between materials, so each writer calls UnshareMaterialData
 * first. Most setters store the value in m_SavedProperties and in the sheet; matrices and raw
 * texture ids go to the sheet alone.
 */
#include "Runtime/Shaders/Material.h"

#include <strings.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Texture.h"

ZELTA_DEFINE_OBJECT(Material, Material)

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(std::make_shared<SharedMaterialData>())
{
}

Material::~Material() = default;

Material* Material::CreateMaterial(Shader* shader)
{
    Material* material = CreateObjectFromCode<Material>(kAwakeCreatedOrInstantiated);
    material->SetShader(shader);
    return material;
}

// The saved keyword text is the source here and the bit set is derived from it. The sheet is only
// marked stale, and the next reader builds it.
void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    UnshareMaterialData();
    keywords::StringToKeywordSet(m_ShaderKeywords, m_Data->keywords);
    m_Data->propertiesBuilt = false;
}

Shader* Material::GetShader() const
{
    return dynamic_pptr_cast<Shader>(m_Shader);
}

// Copy on write: clones the data only when another material holds it too. Any pointer or reference
// into m_Data taken before this call may then refer to the other material's data.
void Material::UnshareMaterialData()
{
    if (m_Data.use_count() > 1)
        m_Data = std::make_shared<SharedMaterialData>(*m_Data);
}

// A custom queue and a "RenderType" override belong to the former shader's use, so both are
// dropped, even if the same shader is set again. Saved values and keywords stay.
void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    m_CustomRenderQueue = -1;
    m_StringTagMap.erase("RenderType");
    // Must come before the flag is cleared, or materials sharing the data would have their sheets
    // marked stale as well.
    UnshareMaterialData();
    m_Data->propertiesBuilt = false;
}

// Overwrites the data in place, so it must not be shared; EnsurePropertiesBuilt sees to that.
// Values that exist only in the sheet, such as matrices, are lost here.
void Material::BuildProperties(Shader* shader) const
{
    SharedMaterialData& data = *m_Data;
    data.shader = shader;
    data.properties = shader ? shader->GetDefaultProperties() : ShaderPropertySheet();
    // The saved values override the defaults; a value the shader does not know is still kept, so a
    // later shader that knows it finds it.
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
        data.properties.SetFloat(Tessark::FastPropertyName(name.c_str()), value);
    for (const auto& [name, c] : m_SavedProperties.m_Colors)
        data.properties.SetVector(Tessark::FastPropertyName(name.c_str()), Vector4f(c.r, c.g, c.b, c.a));
    for (const auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        // When the texture cannot be resolved, the shader's default texture stays in the sheet.
        if (Texture* texture = dynamic_pptr_cast<Texture>(env.m_Texture))
            data.properties.SetTexture(Tessark::FastPropertyName(name.c_str()), texture->GetTextureID());
        // Scale goes to x and y, offset to z and w, under the texture's name plus "_ST":
        // "_MainTex" fills "_MainTex_ST". Coming after the colours, it replaces a saved colour of
        // that name.
        data.properties.SetVector(Tessark::FastPropertyName((name + "_ST").c_str()),
                                  Vector4f(env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y));
    }
    data.propertiesBuilt = true;
}

void Material::EnsurePropertiesBuilt(Shader* shader) const
{
    // The shader is compared as well as the flag, because the sheet holds the defaults of the one
    // it was built for.
    if (!m_Data->propertiesBuilt || m_Data->shader != shader)
    {
        // A const reader may still have to replace m_Data, since building into shared data would
        // change the other materials' sheets.
        const_cast<Material*>(this)->UnshareMaterialData();
        BuildProperties(shader);
    }
}

const ShaderPropertySheet& Material::GetProperties() const
{
    EnsurePropertiesBuilt();
    return m_Data->properties;
}

// The saved value is written first, so a rebuild already picks it up. A sheet that was up to date
// is not rebuilt, so it needs the direct write at the end, after unsharing.
void Material::SetFloat(const char* name, float value)
{
    m_SavedProperties.m_Floats[name] = value;
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    m_Data->properties.SetFloat(Tessark::FastPropertyName(name), value);
}

void Material::SetColor(const char* name, const ColorRGBAf& c)
{
    m_SavedProperties.m_Colors[name] = c;
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    m_Data->properties.SetVector(Tessark::FastPropertyName(name), Vector4f(c.r, c.g, c.b, c.a));
}

// Vectors are saved among the colours, with x, y, z, w as r, g, b, a.
void Material::SetVector(const char* name, const Vector4f& v)
{
    SetColor(name, ColorRGBAf(v.x, v.y, v.z, v.w));
}

void Material::SetTexture(const char* name, Texture* texture)
{
    m_SavedProperties.m_TexEnvs[name].m_Texture = texture;
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    m_Data->properties.SetTexture(Tessark::FastPropertyName(name),
                                  texture ? texture->GetTextureID() : TextureID());
}

// Nothing is saved, so the matrix lasts until the sheet is next rebuilt, for example after
// SetShader. Building first keeps the next read from wiping it at once.
void Material::SetMatrix(const char* name, const Matrix4x4f& value)
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    m_Data->properties.SetMatrix(Tessark::FastPropertyName(name), value);
}

// A missing matrix reads as identity, while missing floats and vectors read as zero.
Matrix4x4f Material::GetMatrix(const char* name) const
{
    const Matrix4x4f* m = GetProperties().FindMatrix(Tessark::FastPropertyName(name));
    return m ? *m : Matrix4x4f::identity;
}

// A raw id has no Texture object to save, so like a matrix it is gone after a rebuild.
void Material::SetTexture(const char* name, TextureID texture)
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    m_Data->properties.SetTexture(Tessark::FastPropertyName(name), texture);
}

void Material::SetTextureScaleAndOffset(const char* name, const Vector2f& scale, const Vector2f& offset)
{
    // Creates the entry if there is none, so scale and offset can be set before any texture.
    ZeltaTexEnv& env = m_SavedProperties.m_TexEnvs[name];
    env.m_Scale = scale;
    env.m_Offset = offset;
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    m_Data->properties.SetVector(Tessark::FastPropertyName((std::string(name) + "_ST").c_str()),
                                 Vector4f(scale.x, scale.y, offset.x, offset.y));
}

float Material::GetFloat(const char* name) const
{
    const float* v = GetProperties().FindFloat(Tessark::FastPropertyName(name));
    return v ? *v : 0.0f;
}

Vector4f Material::GetVector(const char* name) const
{
    const Vector4f* v = GetProperties().FindVector(Tessark::FastPropertyName(name));
    return v ? *v : Vector4f(0, 0, 0, 0);
}

ColorRGBAf Material::GetColor(const char* name) const
{
    const Vector4f v = GetVector(name);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

TextureID Material::GetTextureID(const char* name) const
{
    const TextureID* id = GetProperties().FindTexture(Tessark::FastPropertyName(name));
    return id ? *id : TextureID();
}

// Asks the merged sheet, so a saved value counts even if the shader does not declare it.
bool Material::HasProperty(const char* name) const
{
    const Tessark::FastPropertyName id(name);
    const ShaderPropertySheet& sheet = GetProperties();
    return sheet.FindFloat(id) || sheet.FindVector(id) || sheet.FindMatrix(id) || sheet.FindTexture(id);
}

void Material::EnableKeyword(const std::string& name)
{
    const int index = keywords::Create(name);
    // Leaving early when the bit is already set avoids cloning shared data for nothing.
    if (index == kInvalidShaderKeyword || m_Data->keywords.test(size_t(index)))
        return;
    UnshareMaterialData();
    m_Data->keywords.set(size_t(index));
    // The text is rewritten from the set after each change, because AwakeFromLoad restores the set
    // from the text.
    keywords::KeywordSetToString(m_Data->keywords, m_ShaderKeywords);
}

void Material::DisableKeyword(const std::string& name)
{
    const int index = keywords::Create(name);
    if (index == kInvalidShaderKeyword || !m_Data->keywords.test(size_t(index)))
        return;
    UnshareMaterialData();
    m_Data->keywords.reset(size_t(index));
    keywords::KeywordSetToString(m_Data->keywords, m_ShaderKeywords);
}

bool Material::IsKeywordEnabled(const std::string& name) const
{
    const int index = keywords::Create(name);
    return index != kInvalidShaderKeyword && m_Data->keywords.test(size_t(index));
}

// The text kept is the set written back, not `names` itself.
void Material::SetShaderKeywords(const std::string& names)
{
    UnshareMaterialData();
    keywords::StringToKeywordSet(names, m_Data->keywords);
    keywords::KeywordSetToString(m_Data->keywords, m_ShaderKeywords);
}

std::string Material::GetShaderKeywords() const
{
    return m_ShaderKeywords;
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue; a negative value such as -1 means that the shader decides.
    // Without a shader the queue is 2000.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    return shader ? shader->GetRenderQueue() : 2000;
}

// Overrides come first and are compared without regard to case, even when `searchShader` is false.
// The shader's tags are taken from its active subshader only.
std::string Material::GetTag(const std::string& tag, bool searchShader, const std::string& fallback) const
{
    for (const auto& [key, value] : m_StringTagMap)
        if (strcasecmp(key.c_str(), tag.c_str()) == 0)
            return value;
    Shader* shader = GetShader();
    if (searchShader && shader && shader->IsSupported() && shader->GetSubShaderCount() > 0)
        if (const std::string* value =
                shader->GetSubShader(shader->GetActiveSubShaderIndex()).tags.Find(tag.c_str()))
            return *value;
    return fallback;
}

void Material::SetOverrideTag(const std::string& tag, const std::string& value)
{
    // An empty value removes the override, so GetTag goes back to the shader's tag or the
    // fallback.
    if (value.empty())
        m_StringTagMap.erase(tag);
    else
        m_StringTagMap[tag] = value;
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    return shader ? shader->GetPassCount() : 0;
}

// Ignores case and returns the first match, or -1 when there is no shader or no such pass.
int Material::FindPass(const std::string& name) const
{
    Shader* shader = GetShader();
    if (!shader)
        return -1;
    for (int i = 0; i < shader->GetPassCount(); ++i)
        if (strcasecmp(shader->GetPass(i)->name.c_str(), name.c_str()) == 0)
            return i;
    return -1;
}

void Material::CopyPropertiesFromMaterial(const Material& other)
{
    m_Shader = other.m_Shader;
    m_ShaderKeywords = other.m_ShaderKeywords;
    m_LightmapFlags = other.m_LightmapFlags;
    m_CustomRenderQueue = other.m_CustomRenderQueue;
    m_StringTagMap = other.m_StringTagMap;
    m_SavedProperties = other.m_SavedProperties;
    // Shares the data instead of copying it, including matrices that exist only in the sheet. The
    // first write on either side then makes its own copy.
    m_Data = other.m_Data;
}
