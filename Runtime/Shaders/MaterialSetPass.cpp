// Binding a material's pass: the variant for its keywords, its values (a property block over them)
// and its textures.
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderImpl/ShaderState.h"

namespace
{
// Scratch kept between binds: no allocation per pass once it has grown.
struct SetPassScratch
{
    std::vector<uint8_t> values;
    std::vector<GfxTextureParam> textures;
};

SetPassScratch& GetSetPassScratch()
{
    // One scratch per thread, so binds on different threads do not write into each other's
    // buffers.
    thread_local SetPassScratch s_Scratch;
    return s_Scratch;
}
} // namespace

void Material::ReleaseSetPassScratch()
{
    SetPassScratch& scratch = GetSetPassScratch();
    // Swapping with an empty temporary gives the capacity back, where clear() would keep it.
    std::vector<uint8_t>().swap(scratch.values);
    std::vector<GfxTextureParam>().swap(scratch.textures);
}

bool Material::SetPassFast(GfxDevice& device, const ShaderKeywordSet& contextKeywords,
                           const MaterialPropertyBlock* block, int pass)
{
    // Shaders loaded since the last draw learn now which of their passes the device can run.
    if (Shader::HasShadersToCheck())
        Shader::HandleShadersWithErrors(device);
    Shader* shader = GetShader();
    // Has to run before the reads of m_Data below, which take the sheet and the keywords from it.
    EnsurePropertiesBuilt(shader);
    const ShaderPropertySheet& properties = m_Data->properties;
    const ShaderKeywordSet wanted = m_Data->keywords | contextKeywords;
    Tessark::SubProgram* sub = nullptr;
    Tessark::Pass* bound = nullptr;
    if (shader && shader->IsSupported())
        if ((bound = shader->GetPass(pass)) != nullptr)
            sub = bound->program.GetMatchingSubProgram(wanted, &device);
    Shader* fallback = Shader::GetDefault();
    // The default shader is tried at pass 0, whatever pass was asked for. `bound` moves along with
    // `sub`, so the render state applied later belongs to the same pass as the program.
    if (!sub && fallback && fallback != shader && fallback->IsSupported())
        if ((bound = fallback->GetPass(0)) != nullptr)
            sub = bound->program.GetMatchingSubProgram(wanted, &device);
    if (!sub || !sub->gpuProgram)
        return false;

    const GpuProgramParameters& params = sub->params;
    if (!sub->namesResolved)
        sub->ResolveNames();
    SetPassScratch& scratch = GetSetPassScratch();
    std::vector<uint8_t>& values = scratch.values;
    std::vector<GfxTextureParam>& textures = scratch.textures;
    // Zero-filled for each bind, so a parameter that no sheet holds reaches the program as zeros
    // and not as the previous bind's values.
    values.assign(params.m_ValuesSize, 0);
    textures.clear();
    // The renderer's block, then the material, then the global sheet for what neither holds.
    const ShaderPropertySheet* sheets[3] = {block ? &block->GetSheet() : nullptr, &properties,
                                            &Tessark::GetGlobalProperties()};
    for (size_t i = 0; i < params.m_ValueParams.size(); ++i)
    {
        const GpuProgramValueParam& p = params.m_ValueParams[i];
        const Tessark::FastPropertyName name = sub->valueNames[i];
        if (name.IsBuiltin())
            continue; // the device supplies its own values
        const size_t bytes = size_t(p.WordCount()) * 4;
        // Written as a subtraction so that a large offset cannot wrap around. With 64 bytes of
        // values, 16 bytes at offset 56 are skipped because only 8 remain.
        if (p.bufferOffset > values.size() || bytes > values.size() - p.bufferOffset)
            continue;
        for (const ShaderPropertySheet* sheet : sheets)
        {
            if (!sheet)
                continue;
            uint32_t count = 0;
            const void* src = nullptr;
            size_t available = 0;
            // Four-row parameters are looked up only as matrices. Others are tried as a vector (or
            // vector array) first and as a float second, all within one sheet before the next
            // sheet gets its turn.
            if (p.rows == 4)
            {
                src = sheet->FindMatrix(name);
                available = sizeof(Matrix4x4f);
            }
            else if (const Vector4f* v = sheet->FindVector(name, &count))
            {
                src = v;
                available = size_t(count) * sizeof(Vector4f);
            }
            else if (const float* f = sheet->FindFloat(name))
            {
                src = f;
                available = sizeof(float);
            }
            if (src)
            {
                // Copies the smaller of the two sizes. Three vectors (48 bytes) for a two-vector
                // parameter give 32 bytes; a lone float for a four-word parameter fills 4 bytes
                // and leaves the other 12 zero.
                std::memcpy(values.data() + p.bufferOffset, src, available < bytes ? available : bytes);
                break;
            }
        }
    }
    for (size_t i = 0; i < params.m_TextureParams.size(); ++i)
    {
        const GpuProgramTextureParam& t = params.m_TextureParams[i];
        const Tessark::FastPropertyName name = sub->textureNames[i];
        const TextureID* id = nullptr;
        for (const ShaderPropertySheet* sheet : sheets)
            if (sheet && (id = sheet->FindTexture(name)) != nullptr)
                break;
        // A texture found in no sheet is left out of the list, so this call sets nothing for its
        // sampler unit.
        if (!id)
            continue;
        GfxTextureParam bound;
        bound.textureID = *id;
        bound.samplerUnit = t.samplerUnit;
        bound.dimension = t.dimension;
        textures.push_back(bound);
    }
    if (!textures.empty())
        device.SetTextures(kShaderFragment, int(textures.size()), textures.data());
    // `bound` is the pass again here, not the texture parameter of the same name inside the loop.
    // The state gets the same three sheets, in the same order, as the values did.
    Tessark::ApplyShaderState(bound->state, sheets, 3, device);
    // The values live in this thread's scratch, which the next bind overwrites.
    device.SetShaders(sub->gpuProgram, &params, values.data());
    device.AddSetPassStat();
    return true;
}
