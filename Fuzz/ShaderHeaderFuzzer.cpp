// The builder's shader files: any text read as a GLSL file with the property-and-pass header.
// Nothing may crash; a text that is accepted makes a shader whose every pass has a program for
// both GLES platforms, and which the engine builds from its parsed form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/Build/AssetImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    ZeltaStr error;
    Shader* shader = ImportShaderText("fuzz.glsl", reinterpret_cast<const char*>(data), size, error);
    if (shader == nullptr)
    {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const SerializedShader& form = shader->GetParsedForm();
    if (form.m_SubShaders.size() != 1 || form.m_SubShaders[0].m_Passes.empty())
        std::abort();
    for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
    {
        if (!shader->CreateFromParsedForm(renderer) ||
            shader->GetPassCount() != int(form.m_SubShaders[0].m_Passes.size()))
            std::abort();
    }
    DestroySingleObject(shader);
    return 0;
}
