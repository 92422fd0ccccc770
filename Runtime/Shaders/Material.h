#pragma once
// A material: a shader with saved property values, keywords, a render queue and tag overrides. At
// run time copies share one built property sheet until one of them changes (copy on write).
#include <map>
#include <memory>
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Serialized/ZeltaPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Texture;

struct SharedMaterialData
{
    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    bool propertiesBuilt = false;
};

class Material : public NamedObject
{
    ZELTA_DECLARE_OBJECT(Material)
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A new material drawing with `shader` (may be null).
    static Material* CreateMaterial(Shader* shader);

    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // Sets the queue back to the shader's, drops the "RenderType" override and rebuilds properties.
    void SetShader(Shader* shader);

    void SetFloat(const char* name, float value);
    void SetColor(const char* name, const ColorRGBAf& color);
    void SetVector(const char* name, const Vector4f& value);
    void SetTexture(const char* name, Texture* texture);
    // Matrices and device textures are this run's only: files keep textures, floats and colours.
    void SetMatrix(const char* name, const Matrix4x4f& value);
    Matrix4x4f GetMatrix(const char* name) const;
    void SetTexture(const char* name, TextureID texture);
    void SetTextureScaleAndOffset(const char* name, const Vector2f& scale, const Vector2f& offset);
    float GetFloat(const char* name) const;
    ColorRGBAf GetColor(const char* name) const;
    Vector4f GetVector(const char* name) const;
    TextureID GetTextureID(const char* name) const;
    bool HasProperty(const char* name) const;
    const ZeltaPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    bool IsKeywordEnabled(const std::string& name) const;
    void SetShaderKeywords(const std::string& names);
    std::string GetShaderKeywords() const;

    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // The custom queue when it is 0 or more, else the shader's.
    int GetActualRenderQueue() const;
    // The override tag, else (when asked) the shader's active sub-shader tag; `fallback` when neither.
    std::string GetTag(const std::string& tag, bool searchShader, const std::string& fallback = "") const;
    void SetOverrideTag(const std::string& tag, const std::string& value);
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }

    int GetPassCount() const;
    // The index of the active sub-shader's pass called `name` (any case), -1 when none.
    int FindPass(const std::string& name) const;

    // Binds pass `pass`'s variant for the material's keywords plus `contextKeywords` with the
    // material's values (`block` laid over them). An unsupported shader, or one without a usable
    // variant, draws as the default shader. False when nothing could be bound.
    bool SetPassFast(GfxDevice& device, const ShaderKeywordSet& contextKeywords = ShaderKeywordSet(),
                     const MaterialPropertyBlock* block = nullptr, int pass = 0);
    // Frees the calling thread's scratch memory of SetPassFast (engine clean-up).
    static void ReleaseSetPassScratch();

    // Takes the shader, saved values, keywords and tags of `other`, sharing its built data.
    void CopyPropertiesFromMaterial(const Material& other);
    bool SharesDataWith(const Material& other) const { return m_Data == other.m_Data; }
    // The built sheet (shader defaults under the saved values).
    const ShaderPropertySheet& GetProperties() const;

private:
    void UnshareMaterialData();
    void EnsurePropertiesBuilt() const { EnsurePropertiesBuilt(GetShader()); }
    void EnsurePropertiesBuilt(Shader* shader) const;
    void BuildProperties(Shader* shader) const;

    PPtr<Shader> m_Shader;
    std::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = 4;
    int32_t m_CustomRenderQueue = -1;
    std::map<std::string, std::string> m_StringTagMap;
    ZeltaPropertySheet m_SavedProperties;

    mutable std::shared_ptr<SharedMaterialData> m_Data;
};
