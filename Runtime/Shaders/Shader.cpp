#include "Runtime/Shaders/Shader.h"

#include <climits>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderDefaultTextures.h"
#include "Runtime/Shaders/ShaderQueue.h"

ZELTA_DEFINE_OBJECT(Shader, Shader)

namespace
{
Shader* s_DefaultShader = nullptr;

// Keyword names of a sub-program: its indices point into the pass's name table.
std::string KeywordNames(const SerializedPass& pass, const SerializedSubProgram& sub)
{
    std::string names;
    for (uint16_t index : sub.m_KeywordIndices)
        for (const auto& [name, value] : pass.m_NameIndices)
            if (value == int32_t(index))
            {
                if (!names.empty())
                    names += ' ';
                names += name;
                break;
            }
    return names;
}
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Shader::~Shader()
{
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    if (IsGfxDevice())
        ReleaseGpuPrograms(GetGfxDevice());
}

Shader* Shader::GetDefault()
{
    return s_DefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    s_DefaultShader = shader;
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    if (IsGfxDevice() && !m_ParsedForm.m_SubShaders.empty())
        CreateFromParsedForm(GetGfxDevice().GetRenderer());
}

bool Shader::Unsupported(const std::string& why)
{
    ErrorString(
        ("WARNING: Shader Unsupported: '" + std::string(GetName()) + "' - Setting to default shader.\n" + why)
            .c_str());
    m_SubShaders.clear();
    m_Supported = false;
    return false;
}

bool Shader::BuildSubShaders(GfxDeviceRenderer renderer, std::vector<Tessark::SubShader>& out)
{
    std::vector<uint8_t> block;
    std::string error;
    if (!ExtractPlatformBlob(m_Blobs, GetShaderCompilerPlatform(renderer), block, error))
        return Unsupported(error);
    for (const SerializedSubShader& ss : m_ParsedForm.m_SubShaders)
    {
        Tessark::SubShader sub;
        sub.tags = ss.m_Tags;
        sub.lod = ss.m_LOD;
        for (const SerializedPass& sp : ss.m_Passes)
        {
            Tessark::Pass pass;
            pass.kind = SerializedPassType(sp.m_Type);
            pass.name = sp.m_Name;
            pass.tags = sp.m_Tags;
            pass.state = sp.m_State;
            if (const std::string* lightMode = sp.m_Tags.Find("LightMode"))
            {
                pass.hasLightMode = true;
                if (!ParsePassType(*lightMode, pass.type))
                {
                    ErrorString(("Invalid lightMode: " + *lightMode).c_str());
                    pass.type = kPassAlways;
                }
            }
            pass.hasVertex = !sp.progVertex.m_SubPrograms.empty();
            pass.hasFragment = !sp.progFragment.m_SubPrograms.empty();
            // One entry holds both stages of the combined program, so the vertex variants carry it.
            for (const SerializedSubProgram& prog : sp.progVertex.m_SubPrograms)
            {
                const uint8_t* data = nullptr;
                size_t size = 0;
                if (!GetBlobData(block, prog.m_BlobIndex, &data, &size))
                    return Unsupported("Shader blob index " + std::to_string(prog.m_BlobIndex) +
                                       " lies outside the blob");
                ShaderGpuProgramType type;
                GpuProgramDesc desc;
                if (!ReadGlesProgramData(data, size, type, desc))
                    return Unsupported("Shader program data is damaged");
                ShaderKeywordSet keywords;
                keywords::StringToKeywordSet(KeywordNames(sp, prog), keywords);
                pass.program.AddSubProgram(keywords, desc);
            }
            sub.passes.push_back(std::move(pass));
        }
        out.push_back(std::move(sub));
    }
    return true;
}

void Shader::BuildDefaultProperties()
{
    m_Defaults = ShaderPropertySheet();
    for (const SerializedProperty& p : m_ParsedForm.m_PropInfo.m_Props)
    {
        const Tessark::FastPropertyName name(p.m_Name.c_str());
        switch (p.m_Type)
        {
        case kSerializedPropColor:
        case kSerializedPropVector:
            m_Defaults.SetVector(
                name, Vector4f(p.m_DefValue[0], p.m_DefValue[1], p.m_DefValue[2], p.m_DefValue[3]));
            break;
        case kSerializedPropFloat:
        case kSerializedPropRange:
            m_Defaults.SetFloat(name, p.m_DefValue[0]);
            break;
        case kSerializedPropTexture:
            m_Defaults.SetTexture(name, GetBuiltinDefaultTexture(p.m_DefTexture.m_DefaultName.c_str()));
            m_Defaults.SetVector(Tessark::FastPropertyName((p.m_Name + "_ST").c_str()), Vector4f(1, 1, 0, 0));
            break;
        default:
            break;
        }
    }
}

void Shader::ChooseActiveSubShader()
{
    m_ActiveSubShader = 0;
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        if (!m_SubShaders[i].passes.empty())
        {
            m_ActiveSubShader = int(i);
            break;
        }
    m_RenderQueue = 2000;
    if (m_SubShaders.empty())
        return;
    if (const std::string* queue = m_SubShaders[size_t(m_ActiveSubShader)].tags.Find("Queue"))
    {
        int value = 0;
        if (Tessark::ParseQueueAndOffset(*queue, value))
            m_RenderQueue = value;
        else
            ErrorString(
                ("Shader " + std::string(GetName()) + " uses undefined Queue: '" + *queue + "'").c_str());
    }
}

bool Shader::CreateFromParsedForm(GfxDeviceRenderer renderer)
{
    if (IsGfxDevice())
        ReleaseGpuPrograms(GetGfxDevice());
    m_SubShaders.clear();
    m_Supported = false;
    BuildDefaultProperties();
    std::vector<Tessark::SubShader> built;
    if (!BuildSubShaders(renderer, built))
        return false;
    if (built.empty())
    {
        printf_console("ERROR: Shader ");
        printf_console("%s - Has No SubShaders - Setting to default shader.\n", GetName());
        ErrorString(("No valid subshaders in '" + std::string(GetName()) + "'.shader").c_str());
        return false;
    }
    m_SubShaders = std::move(built);
    ChooseActiveSubShader();
    m_Supported = true;
    return true;
}

bool Shader::CreateFromBlob(const ShaderPlatformBlobs& blobs, const std::vector<VariantDesc>& variants,
                            GfxDeviceRenderer renderer)
{
    m_Blobs = blobs;
    m_ParsedForm = SerializedShader();
    m_ParsedForm.m_Name = GetName();
    if (!variants.empty())
    {
        SerializedPass pass;
        for (const VariantDesc& variant : variants)
        {
            SerializedSubProgram prog;
            prog.m_BlobIndex = variant.blobIndex;
            ShaderKeywordSet set;
            keywords::StringToKeywordSet(variant.keywords, set);
            std::string names;
            keywords::KeywordSetToString(set, names);
            size_t start = 0;
            while (start < names.size())
            {
                size_t end = names.find(' ', start);
                if (end == std::string::npos)
                    end = names.size();
                const std::string keyword = names.substr(start, end - start);
                auto found = pass.m_NameIndices.find(keyword);
                if (found == pass.m_NameIndices.end())
                    found = pass.m_NameIndices.emplace(keyword, int32_t(pass.m_NameIndices.size())).first;
                prog.m_KeywordIndices.push_back(uint16_t(found->second));
                start = end + 1;
            }
            pass.progVertex.m_SubPrograms.push_back(prog);
            pass.progFragment.m_SubPrograms.push_back(prog);
        }
        SerializedSubShader sub;
        sub.m_Passes.push_back(std::move(pass));
        m_ParsedForm.m_SubShaders.push_back(std::move(sub));
    }
    return CreateFromParsedForm(renderer);
}

Tessark::Pass* Shader::GetPass(int pass)
{
    if (!m_Supported || m_SubShaders.empty())
        return nullptr;
    Tessark::SubShader& sub = m_SubShaders[size_t(m_ActiveSubShader)];
    return pass >= 0 && size_t(pass) < sub.passes.size() ? &sub.passes[size_t(pass)] : nullptr;
}

int Shader::GetPassCount() const
{
    return m_Supported && !m_SubShaders.empty() ? int(m_SubShaders[size_t(m_ActiveSubShader)].passes.size())
                                                : 0;
}

Tessark::Program& Shader::GetProgram()
{
    static Tessark::Program s_Empty;
    Tessark::Pass* pass = GetPass(0);
    return pass ? pass->program : s_Empty;
}

void Shader::ReleaseGpuPrograms(GfxDevice& device)
{
    for (Tessark::SubShader& sub : m_SubShaders)
        for (Tessark::Pass& pass : sub.passes)
            pass.program.ReleaseGpuPrograms(device);
}
