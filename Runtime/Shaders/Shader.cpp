#include "Runtime/Shaders/Shader.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
Shader* s_DefaultShader = nullptr;
}

Shader::~Shader() = default;

Shader* Shader::GetDefault()
{
    return s_DefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    s_DefaultShader = shader;
}

bool Shader::CreateFromBlob(const ShaderPlatformBlobs& blobs, const std::vector<VariantDesc>& variants,
                            GfxDeviceRenderer renderer)
{
    m_Supported = false;
    m_Program = Tessark::Program();
    std::vector<uint8_t> block;
    std::string error;
    const auto unsupported = [this](const std::string& why)
    {
        ErrorString(
            ("WARNING: Shader Unsupported: '" + m_Name + "' - Setting to default shader.\n" + why).c_str());
        m_Program = Tessark::Program();
        return false;
    };
    if (!ExtractPlatformBlob(blobs, GetShaderCompilerPlatform(renderer), block, error))
        return unsupported(error);
    for (const VariantDesc& variant : variants)
    {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!GetBlobData(block, variant.blobIndex, &data, &size))
            return unsupported("Shader blob index " + std::to_string(variant.blobIndex) +
                               " lies outside the blob");
        ShaderGpuProgramType type;
        GpuProgramDesc desc;
        if (!ReadGlesProgramData(data, size, type, desc))
            return unsupported("Shader program data is damaged");
        ShaderKeywordSet keywords;
        keywords::StringToKeywordSet(variant.keywords, keywords);
        m_Program.AddSubProgram(keywords, desc);
    }
    if (variants.empty())
    {
        ErrorString(("No valid subshaders in '" + m_Name + "'.shader").c_str());
        return false;
    }
    m_Supported = true;
    return true;
}
