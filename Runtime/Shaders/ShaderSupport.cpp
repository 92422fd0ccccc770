// Which passes and sub-shaders of a shader can run on the device: a pass that cannot is removed with
// the passes of its kind, and a sub-shader that loses a pass it cannot do without is set aside.
#include <strings.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"

bool Shader::IsPassSupported(Tessark::Pass& pass, GfxDevice& device)
{
    if (pass.kind == kSerializedPassGrab)
        return true; // the device copies the current target into a texture
    if (pass.kind == kSerializedPassUse)
        return false;
    if (!pass.hasVertex)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Pass '%s' has no vertex shader\n", GetName(), pass.name.c_str());
        return false;
    }
    if (!pass.hasFragment)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Pass '%s' has no fragment shader\n", GetName(),
                       pass.name.c_str());
        return false;
    }
    // The plain variant stands for the pass: if it does not compile, the pass cannot be drawn.
    const Tessark::SubProgram* sub = pass.program.GetMatchingSubProgram(ShaderKeywordSet(), &device);
    return sub && sub->gpuProgram;
}

bool Shader::IsSubShaderSupported(Tessark::SubShader& sub, GfxDevice& device)
{
    if (sub.tags.Find("InternalAlwaysSupported"))
        return true;
    bool removedType[kShaderPassTypeCount] = {};
    bool removedGroup[kRenderingPathGroupCount] = {};
    std::vector<bool> keep(sub.passes.size(), true);
    for (size_t i = 0; i < sub.passes.size(); ++i)
    {
        Tessark::Pass& pass = sub.passes[i];
        if (IsPassSupported(pass, device))
            continue;
        // Vertex-lit passes and passes without a light mode are what the sub-shader is made of.
        if (!pass.hasLightMode || pass.type == kPassVertex || pass.type == kPassVertexLM ||
            pass.type == kPassVertexLMRGBM)
            return false;
        keep[i] = false;
        removedType[pass.type] = true;
        const int group = GetPassTypeGroup(pass.type);
        if (group >= 0)
            removedGroup[group] = true;
    }
    std::vector<Tessark::Pass> kept;
    for (size_t i = 0; i < sub.passes.size(); ++i)
    {
        Tessark::Pass& pass = sub.passes[i];
        const int group = GetPassTypeGroup(pass.type);
        if (!keep[i] || removedType[pass.type] || (group >= 0 && removedGroup[group]))
            pass.program.ReleaseGpuPrograms(device);
        else
            kept.push_back(std::move(pass));
    }
    sub.passes = std::move(kept);
    if (sub.passes.empty())
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - All passes removed\n", GetName());
        return false;
    }
    return true;
}

void Shader::CheckSupport(GfxDevice& device)
{
    if (!m_Supported)
        return;
    for (size_t i = m_SubShaders.size(); i-- > 0;)
        if (!IsSubShaderSupported(m_SubShaders[i], device))
        {
            m_UnsupportedSubShaders.push_back(std::move(m_SubShaders[i]));
            m_SubShaders.erase(m_SubShaders.begin() + std::ptrdiff_t(i));
        }
    if (m_SubShaders.empty())
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Setting to default shader.\n", GetName());
        m_Supported = false;
        return;
    }
    ChooseActiveSubShader();
}
