#pragma once
// A shader with property values and keywords. Copies share their data until one of them changes.
#include <memory>
#include <string>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Shader;

struct SharedMaterialData
{
    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
};

class Material
{
public:
    explicit Material(Shader* shader);
    Material(const Material& other) = default; // shares the data
    Material& operator=(const Material& other) = default;

    Shader* GetShader() const { return m_Data->shader; }
    void SetShader(Shader* shader);
    void SetFloat(const char* name, float value);
    void SetColor(const char* name, const ColorRGBAf& color);
    void SetVector(const char* name, const Vector4f& value);
    void SetTexture(const char* name, TextureID texture);
    float GetFloat(const char* name) const;
    ColorRGBAf GetColor(const char* name) const;

    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    bool IsKeywordEnabled(const std::string& name) const;
    void SetShaderKeywords(const std::string& names);
    std::string GetShaderKeywords() const;

    // Binds the variant for the material's keywords plus `contextKeywords` with the material's values
    // (`block` laid over them). An unsupported shader, or one without a usable variant, draws as the
    // default shader. False when nothing could be bound.
    bool SetPassFast(GfxDevice& device, const ShaderKeywordSet& contextKeywords = ShaderKeywordSet(),
                     const MaterialPropertyBlock* block = nullptr);

    bool SharesDataWith(const Material& other) const { return m_Data == other.m_Data; }

private:
    void UnshareMaterialData();
    std::shared_ptr<SharedMaterialData> m_Data;
};
