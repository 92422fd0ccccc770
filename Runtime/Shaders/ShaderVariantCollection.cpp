/*
 * Keeps a list of shader variants, each a pass type and a keyword text under its shader, and
 * compiles them ahead of use. Adding, removing and searching compare keywords as sets, not as
 * text. WarmupShaders walks the list and asks each matching pass for its program, while
 * WarmupAllShaders ignores the list and covers every loaded shader it finds.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/TransferPPtr.h"

ZELTA_DEFINE_OBJECT(ShaderVariantCollection, ShaderVariantCollection)

namespace
{
// Compares the parsed sets, so order, repeats and extra spaces do not matter: "SPOT FOG_EXP"
// equals "FOG_EXP SPOT SPOT". Parsing registers names that are new.
bool SameKeywords(const std::string& a, const std::string& b)
{
    ShaderKeywordSet x, y;
    keywords::StringToKeywordSet(a, x);
    keywords::StringToKeywordSet(b, y);
    return x == y;
}

bool ValidPassType(int passType)
{
    return passType >= 0 && passType < kShaderPassTypeCount;
}
} // namespace

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

ShaderVariantCollection::~ShaderVariantCollection() = default;

// Only the shader table is transferred besides the base data; m_WarmedUp is left out.
template <class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

bool ShaderVariantCollection::ContainsVariant(Shader* shader, int passType, const std::string& keywords) const
{
    if (!shader || !ValidPassType(passType))
        return false;
    auto found = m_Shaders.find(PPtr<Shader>(shader));
    if (found == m_Shaders.end())
        return false;
    for (const VariantInfo& v : found->second.variants)
        if (v.passType == passType && SameKeywords(v.keywords, keywords))
            return true;
    return false;
}

// Returns false and changes nothing for a null shader, a pass type out of range or a variant
// already listed.
bool ShaderVariantCollection::AddVariant(Shader* shader, int passType, const std::string& keywords)
{
    if (!shader || !ValidPassType(passType) || ContainsVariant(shader, passType, keywords))
        return false;
    VariantInfo info;
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(keywords, set);
    // Stores the text rebuilt from the set, with names sorted and repeats removed: "SPOT FOG_EXP
    // SPOT" is kept as "FOG_EXP SPOT".
    keywords::KeywordSetToString(set, info.keywords);
    info.passType = passType;
    m_Shaders[PPtr<Shader>(shader)].variants.push_back(info);
    // The new variant has not been compiled by a warm-up yet. Removal leaves the flag alone, since
    // it adds nothing to compile.
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, int passType, const std::string& keywords)
{
    if (!shader || !ValidPassType(passType))
        return false;
    auto found = m_Shaders.find(PPtr<Shader>(shader));
    if (found == m_Shaders.end())
        return false;
    std::vector<VariantInfo>& list = found->second.variants;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].passType == passType && SameKeywords(list[i].keywords, keywords))
        {
            list.erase(list.begin() + std::ptrdiff_t(i));
            // A shader without variants loses its entry. This destroys the vector that `list`
            // refers to, so the function must return without touching it again.
            if (list.empty())
                m_Shaders.erase(found);
            return true;
        }
    return false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    size_t count = 0;
    for (const auto& [shader, info] : m_Shaders)
        count += info.variants.size();
    return int(count);
}

// Returns the number of passes for which a program was obtained, not the number of variants: a
// variant whose type matches two passes can add 2. Programs that existed before the call count
// too.
int ShaderVariantCollection::WarmupShaders(GfxDevice& device)
{
    // Shaders waiting for their check are handled first, because the loop below relies on
    // IsSupported and on the pass list.
    if (Shader::HasShadersToCheck())
        Shader::HandleShadersWithErrors(device);
    int compiled = 0;
    for (const auto& [pointer, info] : m_Shaders)
    {
        Shader* shader = dynamic_pptr_cast<Shader>(pointer);
        // A stored pointer may no longer lead to a shader; such entries are skipped but stay in
        // the collection.
        if (!shader || !shader->IsSupported())
            continue;
        for (const VariantInfo& v : info.variants)
        {
            ShaderKeywordSet set;
            keywords::StringToKeywordSet(v.keywords, set);
            for (int p = 0; p < shader->GetPassCount(); ++p)
            {
                Tessark::Pass* pass = shader->GetPass(p);
                if (int(pass->type) != v.passType)
                    continue;
                // Passing the device along with the keywords is what lets the lookup produce the
                // GPU program; the result is used here only for counting.
                const Tessark::SubProgram* sub = pass->program.GetMatchingSubProgram(set, &device);
                if (sub && sub->gpuProgram)
                    ++compiled;
            }
        }
    }
    m_WarmedUp = true;
    return compiled;
}

int ShaderVariantCollection::WarmupAllShaders(GfxDevice& device)
{
    if (Shader::HasShadersToCheck())
        Shader::HandleShadersWithErrors(device);
    ObjectList shaders;
    FindObjectsOfType(Shader::GetTypeStatic(), shaders);
    int compiled = 0;
    for (Object* object : shaders)
    {
        // The search was made by Shader's type, which is what makes this unchecked cast valid.
        Shader* shader = static_cast<Shader*>(object);
        if (!shader->IsSupported())
            continue;
        for (int p = 0; p < shader->GetPassCount(); ++p)
            compiled += shader->GetPass(p)->program.CompileAll(device);
    }
    return compiled;
}
