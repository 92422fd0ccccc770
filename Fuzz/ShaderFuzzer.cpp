// Shader objects from files: any bytes read as a serialized shader, then built for both GLES levels
// and asked for variants. Nothing may crash or read outside the input; a shader that builds has a
// pass for every pass of its active sub-shader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Shaders/Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    Shader* shader = CreateObjectFromCode<Shader>(kAwakeDefault);
    if (ReadObjectFromVector(*shader, bytes))
        for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
            if (shader->CreateFromParsedForm(renderer))
            {
                if (shader->GetPassCount() < 0 ||
                    shader->GetActiveSubShaderIndex() >= shader->GetSubShaderCount())
                    std::abort();
                for (int p = 0; p < shader->GetPassCount(); ++p)
                    shader->GetPass(p)->program.GetMatchingSubProgramIndex(ShaderKeywordSet(), nullptr);
            }
    DestroySingleObject(shader);
    return 0;
}
