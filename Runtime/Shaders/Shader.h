#pragma once
// A shader asset: its parsed form (properties, sub-shaders, passes, states, tags) and the compiled
// programs of every platform in one compressed blob. Built for the current renderer on load; a shader
// that cannot be built, or whose sub-shaders are all unsupported, draws as the default shader.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Serialized/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;

// The sub-shaders and passes of a parsed form with their programs from `blobs`. False with `error`
// when the blob or a program entry does not fit.
bool BuildSubShadersFrom(const SerializedShader& form, const ShaderPlatformBlobs& blobs,
                         GfxDeviceRenderer renderer, std::vector<Tessark::SubShader>& out,
                         std::string& error);

class Shader : public NamedObject
{
    ZELTA_DECLARE_OBJECT(Shader)
public:
    struct VariantDesc
    {
        std::string keywords; // names separated by spaces
        uint32_t blobIndex = 0;
    };

    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Builds the runtime shader from the parsed form and the blob of `renderer`'s platform. False
    // (logged, the shader unsupported) when no sub-shader can be built.
    bool CreateFromParsedForm(GfxDeviceRenderer renderer);
    // A one-pass shader from program variants of `blobs`: the parsed form is made to match, so the
    // shader also serializes. For tools and tests.
    bool CreateFromBlob(const ShaderPlatformBlobs& blobs, const std::vector<VariantDesc>& variants,
                        GfxDeviceRenderer renderer);

    SerializedShader& GetParsedForm() { return m_ParsedForm; }
    const SerializedShader& GetParsedForm() const { return m_ParsedForm; }
    ShaderPlatformBlobs& GetBlobs() { return m_Blobs; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }

    bool IsSupported() const { return m_Supported; }
    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    Tessark::SubShader& GetSubShader(int index) { return m_SubShaders[size_t(index)]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    // The active sub-shader's pass, null when there is none.
    Tessark::Pass* GetPass(int pass);
    int GetPassCount() const;
    // The first pass's program of the active sub-shader (empty when unsupported).
    Tessark::Program& GetProgram();
    int GetRenderQueue() const { return m_RenderQueue; }
    // From the active sub-shader's tags: "IgnoreProjector" "true" keeps projectors off this shader;
    // "DisableBatching" "true" gives 1, "LodFading" 2, else 0.
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int GetDisableBatching() const { return m_DisableBatching; }
    // The shadow-caster pass of sub-shader `subShader`; false when it has none.
    bool GetShadowCasterPassToUse(int subShader, int& pass) const;
    // The first sub-shader whose tag `tag` equals `value` (both without case), -1 for none.
    int GetSubShaderWithTagValue(const char* tag, const char* value) const;
    // The sub-shader used for rendering-path group `group` (0..5), -1 for none.
    int GetSubShaderForGroup(int group) const;
    int GetMaximumShaderLOD() const { return m_MaximumLOD; }
    // -1 follows the global maximum.
    void SetMaximumShaderLOD(int lod);
    static int GetGlobalMaximumShaderLOD();
    // Chooses the sub-shaders of every loaded shader anew when the value changes.
    static void SetGlobalMaximumShaderLOD(int lod);
    // A shader by name: this one's dependencies first, then every loaded shader. Null when none.
    Shader* FindShader(const std::string& name);

    // Checks every shader built since the last call against `device`: passes that cannot run are
    // removed, sub-shaders left without passes set aside, and a shader with none left draws as the
    // default shader. Runs before drawing.
    static void HandleShadersWithErrors(GfxDevice& device);
    static bool HasShadersToCheck();
    ShaderPropertySheet& GetDefaultProperties() { return m_Defaults; }
    // Frees the compiled programs while the device that made them lives.
    void ReleaseGpuPrograms(GfxDevice& device);

    // The shader drawn in place of unsupported ones; null until the built-in resources set it.
    static Shader* GetDefault();
    static void SetDefault(Shader* shader);
    // The shader that clears the screen by drawing: the loaded built-in one by its name unless one
    // was set; null when there is none.
    static constexpr const char* kScreenClearShaderName = "Hidden/InternalClear";
    static Shader* GetScreenClearShader();
    static void SetScreenClearShader(Shader* shader);

private:
    bool BuildSubShaders(GfxDeviceRenderer renderer, std::vector<Tessark::SubShader>& out);
    void BuildDefaultProperties();
    void ChooseActiveSubShader();
    void AppendFallback(GfxDeviceRenderer renderer);
    bool IsSubShaderSupported(Tessark::SubShader& sub, GfxDevice& device);
    bool IsPassSupported(Tessark::Pass& pass, GfxDevice& device);
    void CheckSupport(GfxDevice& device);
    bool Unsupported(const std::string& why);

    SerializedShader m_ParsedForm;
    ShaderPlatformBlobs m_Blobs;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = true;

    bool m_Supported = false;
    std::vector<Tessark::SubShader> m_SubShaders;
    std::vector<Tessark::SubShader> m_UnsupportedSubShaders;
    int m_SubShaderForGroup[kRenderingPathGroupCount] = {-1, -1, -1, -1, -1, -1};
    int m_MaximumLOD = -1;
    int m_ActiveSubShader = 0;
    int m_RenderQueue = 2000;
    bool m_IgnoreProjector = false;
    int m_DisableBatching = 0;
    ShaderPropertySheet m_Defaults;
};
