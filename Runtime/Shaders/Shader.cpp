/*
 * Turns a shader's parsed form and platform blob into runtime sub-shaders and picks which of them
 * draw. Loading runs from AwakeFromLoad to CreateFromParsedForm, which builds the shader's own
 * sub-shaders, appends those of its fallbacks, selects by LOD and rendering-path group, and queues
 * the shader for a support check. HandleShadersWithErrors later drains that queue with a live
 * device. The default shader, the clear shader, the global LOD and the queue are shared by all
 * shaders, and only the queue is changed under a lock. A change to the sub-shader list or a LOD
 * limit needs ChooseActiveSubShader run again.
 */
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderDefaultTextures.h"
#include "Runtime/Shaders/ShaderQueue.h"

ZELTA_DEFINE_OBJECT(Shader, Shader)

namespace
{
Shader* s_DefaultShader = nullptr;
Shader* s_ScreenClearShader = nullptr;
int s_GlobalMaximumLOD = INT_MAX;
// Shaders built since the last support check; loading threads add, the main thread checks.
std::mutex s_PendingLock;
std::vector<Shader*> s_PendingChecks;
// Read on every bind without the lock; the list under it is the truth.
std::atomic<bool> s_HasPending{false};
// Fallbacks naming each other in a ring stop here.
constexpr int kMaxFallbackDepth = 8;

// Keyword names of a sub-program: its indices point into the pass's name table.
std::string KeywordNames(const SerializedPass& pass, const SerializedSubProgram& sub)
{
    std::string names;
    // The table maps name to index, so each index is searched for by value. With A=0 and B=1, the
    // indices 1, 0 give "B A"; an index without a name adds nothing.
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
    // The shared pointers do not own the shader, so they are cleared here or the getters would
    // hand out a destroyed object.
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    if (s_ScreenClearShader == this)
        s_ScreenClearShader = nullptr;
    {
        // A shader destroyed before its check has to leave the queue, or HandleShadersWithErrors
        // would call into freed memory.
        std::lock_guard<std::mutex> lock(s_PendingLock);
        s_PendingChecks.erase(std::remove(s_PendingChecks.begin(), s_PendingChecks.end(), this),
                              s_PendingChecks.end());
        s_HasPending = !s_PendingChecks.empty();
        // The last shader gone takes the list's memory along (the player reports what outlives it).
        if (s_PendingChecks.empty())
            std::vector<Shader*>().swap(s_PendingChecks);
    }
    // Program's destructor frees nothing, so the GPU programs have to be released here while the
    // device still exists.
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

Shader* Shader::GetScreenClearShader()
{
    // A failed search is not remembered: until the clear shader is loaded, each call walks the
    // loaded shaders again.
    if (!s_ScreenClearShader)
    {
        // The built-in clear shader, once loaded; remembered until it is destroyed.
        ObjectList shaders;
        FindObjectsOfType(Shader::GetTypeStatic(), shaders, true);
        for (Object* object : shaders)
            if (std::strcmp(object->GetName(), kScreenClearShaderName) == 0)
            {
                s_ScreenClearShader = static_cast<Shader*>(object);
                break;
            }
    }
    return s_ScreenClearShader;
}

void Shader::SetScreenClearShader(Shader* shader)
{
    s_ScreenClearShader = shader;
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    // The renderer decides which platform's programs are taken, so nothing is built without a
    // device. A form without sub-shaders is skipped as well and logs no error.
    if (IsGfxDevice() && !m_ParsedForm.m_SubShaders.empty())
        CreateFromParsedForm(GetGfxDevice().GetRenderer());
}

bool Shader::Unsupported(const std::string& why)
{
    ErrorString(
        ("WARNING: Shader Unsupported: '" + std::string(GetName()) + "' - Setting to default shader.\n" + why)
            .c_str());
    // Dropping the sub-shaders and the flag together makes the pass and group getters answer
    // "none". The constant false lets a caller fail with a single return statement.
    m_SubShaders.clear();
    m_Supported = false;
    return false;
}

bool Shader::BuildSubShaders(GfxDeviceRenderer renderer, std::vector<Tessark::SubShader>& out)
{
    std::string error;
    if (!BuildSubShadersFrom(m_ParsedForm, m_Blobs, renderer, out, error))
        return Unsupported(error);
    return true;
}

bool BuildSubShadersFrom(const SerializedShader& form, const ShaderPlatformBlobs& blobs,
                         GfxDeviceRenderer renderer, std::vector<Tessark::SubShader>& out, std::string& error)
{
    // An empty form succeeds without touching the blob, since a shader may live entirely on its
    // fallback's sub-shaders.
    if (form.m_SubShaders.empty())
        return true;
    std::vector<uint8_t> block;
    // One extraction serves every pass of the form. When a later entry fails, `out` may already
    // hold finished sub-shaders, so callers pass a local vector and drop it on false.
    if (!ExtractPlatformBlob(blobs, GetShaderCompilerPlatform(renderer), block, error))
        return false;
    for (const SerializedSubShader& ss : form.m_SubShaders)
    {
        Tessark::SubShader sub;
        sub.tags = ss.m_Tags;
        sub.lod = ss.m_LOD;
        for (const SerializedPass& sp : ss.m_Passes)
        {
            Tessark::Pass pass;
            // A kind the file should not have cannot be drawn: it counts as a use-pass, never supported.
            pass.kind = sp.m_Type >= kSerializedPassNormal && sp.m_Type <= kSerializedPassGrab
                            ? SerializedPassType(sp.m_Type)
                            : kSerializedPassUse;
            pass.name = sp.m_Name;
            pass.tags = sp.m_Tags;
            pass.state = sp.m_State;
            // Without the tag the pass stays kPassAlways with hasLightMode false; an unknown value
            // also ends as kPassAlways, but with hasLightMode true.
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
                {
                    error =
                        "Shader blob index " + std::to_string(prog.m_BlobIndex) + " lies outside the blob";
                    return false;
                }
                ShaderGpuProgramType type;
                GpuProgramDesc desc;
                if (!ReadGlesProgramData(data, size, type, desc))
                {
                    error = "Shader program data is damaged";
                    return false;
                }
                ShaderKeywordSet keywords;
                // Keyword indices count within one pass only, so they are turned back into names
                // before they become a keyword set comparable across shaders.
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
    // Starting from a fresh sheet keeps properties of an earlier parsed form from surviving a
    // rebuild.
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
            // A texture property brings a companion vector: "_MainTex" also sets "_MainTex_ST" to
            // (1, 1, 0, 0).
            m_Defaults.SetVector(Tessark::FastPropertyName((p.m_Name + "_ST").c_str()), Vector4f(1, 1, 0, 0));
            break;
        default:
            break;
        }
    }
}

void Shader::ChooseActiveSubShader()
{
    // The shader's own limit replaces the global one and is not combined with it: with 600 here
    // and 200 globally, a sub-shader of LOD 500 still qualifies.
    const int limit = m_MaximumLOD >= 0 ? m_MaximumLOD : s_GlobalMaximumLOD;
    const auto qualifies = [&](const Tessark::SubShader& sub)
    { return !sub.passes.empty() && sub.lod <= limit; };
    // Index 0 stands when nothing qualifies, so the first sub-shader is then active even above the
    // limit, while its path groups stay at -1.
    m_ActiveSubShader = 0;
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        if (qualifies(m_SubShaders[i]))
        {
            // The first match wins, so list order is priority: the shader's own sub-shaders come
            // before those appended from fallbacks.
            m_ActiveSubShader = int(i);
            break;
        }
    for (Tessark::SubShader& sub : m_SubShaders)
    {
        // This method runs again after each LOD change, so the derived values are reset before
        // they are gathered.
        sub.groupMask = 0;
        sub.shadowCasterPass = -1;
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            const int group = GetPassTypeGroup(sub.passes[p].type);
            if (group >= 0)
                sub.groupMask |= 1 << group;
            if (sub.passes[p].type == kPassShadowCaster && sub.shadowCasterPass < 0)
                sub.shadowCasterPass = int(p);
        }
        // 5 is bits 0 and 2. Passes of group -1, such as shadow casters, set no bit, so they do
        // not prevent this default.
        if (sub.groupMask == 0)
            sub.groupMask = 5; // only Always passes: drawn by the vertex-lit and forward paths
    }
    for (int g = 0; g < kRenderingPathGroupCount; ++g)
    {
        m_SubShaderForGroup[g] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
            if (qualifies(m_SubShaders[i]) && (m_SubShaders[i].groupMask & (1 << g)))
            {
                m_SubShaderForGroup[g] = int(i);
                break;
            }
    }
    // A path whose sub-shader comes after one chosen for a lower path is left to that one.
    for (int g = 0; g < kRenderingPathGroupCount; ++g)
    {
        // If group 0 chose sub-shader 1, group 2 sub-shader 0 and group 4 sub-shader 2, then group
        // 2 stays, being earlier in the list, and group 4 becomes -1 because 1 < 2. Group 1 is
        // never dropped here, yet its choice still counts as a lower path for the groups above it.
        if (g == 1 || m_SubShaderForGroup[g] < 0)
            continue;
        for (int lower = 0; lower < g; ++lower)
            if (m_SubShaderForGroup[lower] >= 0 && m_SubShaderForGroup[lower] < m_SubShaderForGroup[g])
            {
                m_SubShaderForGroup[g] = -1;
                break;
            }
    }
    // Back to the defaults first, so tags of a previously active sub-shader leave no trace when
    // the new one lacks them.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    if (m_SubShaders.empty())
        return;
    const SerializedTagMap& activeTags = m_SubShaders[size_t(m_ActiveSubShader)].tags;
    // Find ignores case, so this spelling also matches a tag written "IgnoreProjector".
    if (const std::string* ignore = activeTags.Find("IGNOREPROJECTOR"))
        m_IgnoreProjector = strcasecmp(ignore->c_str(), "true") == 0;
    if (const std::string* batching = activeTags.Find("DisableBatching"))
        m_DisableBatching = strcasecmp(batching->c_str(), "true") == 0        ? 1
                            : strcasecmp(batching->c_str(), "LodFading") == 0 ? 2
                                                                              : 0;
    if (const std::string* queue = activeTags.Find("Queue"))
    {
        int value = 0;
        // A queue that does not parse is logged and the default of 2000 stays in force.
        if (Tessark::ParseQueueAndOffset(*queue, value))
            m_RenderQueue = value;
        else
            ErrorString(
                ("Shader " + std::string(GetName()) + " uses undefined Queue: '" + *queue + "'").c_str());
    }
}

bool Shader::GetShadowCasterPassToUse(int subShader, int& pass) const
{
    if (!m_Supported || subShader < 0 || size_t(subShader) >= m_SubShaders.size())
        return false;
    // `pass` receives -1 when the sub-shader has no caster, but is left untouched when the index
    // is out of range or the shader unsupported.
    pass = m_SubShaders[size_t(subShader)].shadowCasterPass;
    return pass >= 0;
}

int Shader::GetSubShaderWithTagValue(const char* tag, const char* value) const
{
    for (size_t i = 0; m_Supported && i < m_SubShaders.size(); ++i)
        if (const std::string* found = m_SubShaders[i].tags.Find(tag))
            if (strcasecmp(found->c_str(), value) == 0)
                return int(i);
    return -1;
}

int Shader::GetSubShaderForGroup(int group) const
{
    return group >= 0 && group < kRenderingPathGroupCount && m_Supported ? m_SubShaderForGroup[group] : -1;
}

void Shader::SetMaximumShaderLOD(int lod)
{
    m_MaximumLOD = lod;
    // An unsupported shader only stores the limit; the next successful build applies it.
    if (m_Supported)
        ChooseActiveSubShader();
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

void Shader::SetGlobalMaximumShaderLOD(int lod)
{
    if (lod == s_GlobalMaximumLOD)
        return;
    // Stored before the loop because ChooseActiveSubShader reads it. Shaders with a limit of their
    // own arrive at the same choice as before.
    s_GlobalMaximumLOD = lod;
    ObjectList shaders;
    FindObjectsOfType(Shader::GetTypeStatic(), shaders);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->m_Supported)
            shader->ChooseActiveSubShader();
    }
}

Shader* Shader::FindShader(const std::string& name)
{
    // Dependencies go first so that, when several loaded shaders share a name, the one this shader
    // refers to is taken.
    for (const PPtr<Shader>& dependency : m_Dependencies)
        if (Shader* shader = dynamic_pptr_cast<Shader>(dependency))
            if (name == shader->GetName())
                return shader;
    ObjectList shaders;
    FindObjectsOfType(Shader::GetTypeStatic(), shaders, true);
    for (Object* object : shaders)
        if (name == object->GetName())
            return static_cast<Shader*>(object);
    return nullptr;
}

void Shader::AppendFallback(GfxDeviceRenderer renderer)
{
    std::string name = m_ParsedForm.m_FallbackName;
    const Shader* from = this;
    for (int depth = 0; !name.empty() && depth < kMaxFallbackDepth; ++depth)
    {
        // Each name is looked up from the shader that gave it: if this falls back to B and B to C,
        // then C is sought among B's dependencies first, and its sub-shaders land after B's.
        Shader* fallback = const_cast<Shader*>(from)->FindShader(name);
        // A chain leading back to this shader ends here. A ring further along, B to C to B, is
        // ended by the depth limit instead. Sub-shaders appended before the stop are kept.
        if (!fallback || fallback == this)
        {
            printf_console("Shader '%s': fallback shader '%s' not found\n", GetName(), name.c_str());
            return;
        }
        // The fallback's sub-shaders are built anew from its data, so each shader owns its programs.
        std::vector<Tessark::SubShader> copies;
        std::string error;
        // Building from the parsed form rather than from the fallback's m_SubShaders also leaves
        // out whatever that shader appended from its own fallbacks; the loop adds those itself,
        // once.
        if (!BuildSubShadersFrom(fallback->m_ParsedForm, fallback->m_Blobs, renderer, copies, error))
        {
            printf_console("Shader '%s': failed to set fallback shader '%s'\n", GetName(), name.c_str());
            return;
        }
        for (Tessark::SubShader& sub : copies)
            m_SubShaders.push_back(std::move(sub));
        from = fallback;
        name = fallback->m_ParsedForm.m_FallbackName;
    }
}

bool Shader::CreateFromParsedForm(GfxDeviceRenderer renderer)
{
    // The programs must be released before the lists are cleared, because clearing loses the
    // handles without freeing them.
    if (IsGfxDevice())
        ReleaseGpuPrograms(GetGfxDevice());
    m_SubShaders.clear();
    m_UnsupportedSubShaders.clear();
    m_Supported = false;
    // Done ahead of the programs, so the default values are there even when the build fails.
    BuildDefaultProperties();
    std::vector<Tessark::SubShader> built;
    // A failure in the shader's own data ends the build; fallbacks are not tried for it.
    if (!BuildSubShaders(renderer, built))
        return false;
    m_SubShaders = std::move(built);
    AppendFallback(renderer);
    if (m_SubShaders.empty())
    {
        printf_console("ERROR: Shader ");
        printf_console("%s - Has No SubShaders - Setting to default shader.\n", GetName());
        ErrorString(("No valid subshaders in '" + std::string(GetName()) + "'.shader").c_str());
        return false;
    }
    ChooseActiveSubShader();
    m_Supported = true;
    std::lock_guard<std::mutex> lock(s_PendingLock);
    // A shader rebuilt before its check is already queued and must not be checked twice.
    if (std::find(s_PendingChecks.begin(), s_PendingChecks.end(), this) == s_PendingChecks.end())
        s_PendingChecks.push_back(this);
    s_HasPending = true;
    return true;
}

bool Shader::CreateFromBlob(const ShaderPlatformBlobs& blobs, const std::vector<VariantDesc>& variants,
                            GfxDeviceRenderer renderer)
{
    m_Blobs = blobs;
    // The old form is replaced whole, so properties, tags and the fallback of an earlier load do
    // not mix with the new variants.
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
            // Going through the set and back merges repeated keywords and gives the names one
            // consistent spelling and separator for the split below.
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
                // A new keyword gets the current table size as its index. Variants "A B" and "B C"
                // give A=0, B=1, then reuse 1 for B and add C=2.
                if (found == pass.m_NameIndices.end())
                    found = pass.m_NameIndices.emplace(keyword, int32_t(pass.m_NameIndices.size())).first;
                prog.m_KeywordIndices.push_back(uint16_t(found->second));
                start = end + 1;
            }
            // Both stages list the entry so that the pass counts as having a vertex and a fragment
            // part; the program itself is read from the vertex list.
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
    // The pointer leads into m_SubShaders, so rebuilding the shader invalidates it.
    return pass >= 0 && size_t(pass) < sub.passes.size() ? &sub.passes[size_t(pass)] : nullptr;
}

int Shader::GetPassCount() const
{
    return m_Supported && !m_SubShaders.empty() ? int(m_SubShaders[size_t(m_ActiveSubShader)].passes.size())
                                                : 0;
}

Tessark::Program& Shader::GetProgram()
{
    // One empty program is shared by all shaders without a usable pass. It must stay empty: with
    // no variants, each lookup in it gives -1.
    static Tessark::Program s_Empty;
    Tessark::Pass* pass = GetPass(0);
    return pass ? pass->program : s_Empty;
}

void Shader::ReleaseGpuPrograms(GfxDevice& device)
{
    // Sub-shaders set aside as unsupported still own their programs, so both lists are walked.
    for (auto* list : {&m_SubShaders, &m_UnsupportedSubShaders})
        for (Tessark::SubShader& sub : *list)
            for (Tessark::Pass& pass : sub.passes)
                pass.program.ReleaseGpuPrograms(device);
}

bool Shader::HasShadersToCheck()
{
    // Relaxed order is enough for a hint: a shader missed now is seen on a later call, and the
    // list itself is read under the lock.
    return s_HasPending.load(std::memory_order_relaxed);
}

void Shader::HandleShadersWithErrors(GfxDevice& device)
{
    std::vector<Shader*> shaders;
    {
        std::lock_guard<std::mutex> lock(s_PendingLock);
        // Taking the whole list at once keeps the lock short, so loading threads can queue new
        // shaders while the checks run.
        shaders.swap(s_PendingChecks);
        s_HasPending = false;
    }
    for (Shader* shader : shaders)
        shader->CheckSupport(device);
}
