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
    ShaderPropertySheet& GetDefaultProperties() { return m_Defaults; }
    // Frees the compiled programs while the device that made them lives.
    void ReleaseGpuPrograms(GfxDevice& device);

    // The shader drawn in place of unsupported ones; null until the built-in resources set it.
    static Shader* GetDefault();
    static void SetDefault(Shader* shader);

private:
    bool BuildSubShaders(GfxDeviceRenderer renderer, std::vector<Tessark::SubShader>& out);
    void BuildDefaultProperties();
    void ChooseActiveSubShader();
    bool Unsupported(const std::string& why);

    SerializedShader m_ParsedForm;
    ShaderPlatformBlobs m_Blobs;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = true;

    bool m_Supported = false;
    std::vector<Tessark::SubShader> m_SubShaders;
    int m_ActiveSubShader = 0;
    int m_RenderQueue = 2000;
    ShaderPropertySheet m_Defaults;
};
