// Compiling and linking GLSL programs, binding their attributes and reading their uniforms.
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Create turns one combined GLSL source into a linked program. It splits the source into stages,
// loads the program from the binary cache or compiles and links it, then walks the active uniforms
// to fill the parameter lists in `out` and the shadow cache. Attribute locations follow from
// kAttributes and the vertex text alone, so cached and freshly linked programs agree on them.
// Create needs the GL context current, and on success leaves the new program bound.
// UniformCacheGLES then tells callers whether a value has to be uploaded again.
struct AttributeName
{
    ShaderChannel channel;
    const char* names[2];
};
// In increasing channel order; each name found in the vertex source takes the next location.
const AttributeName kAttributes[] = {
    {kShaderChannelVertex, {"_glesVertex", "in_POSITION0"}},
    {kShaderChannelVertex, {"_glesInternalTessPos", "in_INTERNALTESSPOS0"}},
    {kShaderChannelNormal, {"_glesNormal", "in_NORMAL0"}},
    {kShaderChannelColor, {"_glesColor", "in_COLOR0"}},
    {kShaderChannelTexCoord0, {"_glesMultiTexCoord0", "in_TEXCOORD0"}},
    {kShaderChannelTexCoord1, {"_glesMultiTexCoord1", "in_TEXCOORD1"}},
    {kShaderChannelTexCoord2, {"_glesMultiTexCoord2", "in_TEXCOORD2"}},
    {kShaderChannelTexCoord3, {"_glesMultiTexCoord3", "in_TEXCOORD3"}},
    {kShaderChannelTangent, {"_glesTANGENT", "in_TANGENT0"}},
};

std::string Trim(const std::string& s)
{
    const char* ws = " \n\t\r";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Returns a shader the caller must delete, or 0 after logging the failure and deleting the shader
// here.
GLuint CompileStage(ApiGLES& api, GLenum type, const std::string& text)
{
    GLuint shader = api.glCreateShader(type);
    const char* src = text.c_str();
    api.glShaderSource(shader, 1, &src, nullptr);
    api.glCompileShader(shader);
    GLint ok = 0;
    api.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    GLint length = 0;
    api.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 1)
    {
        std::vector<char> log(size_t(length) + 1, 0);
        api.glGetShaderInfoLog(shader, length, nullptr, log.data());
        printf_console("-------- Shader compilation failed\n");
        printf_console("%s\n", log.data());
        printf_console("-------- failed compiling:\n");
        printf_console("%s\n", text.c_str());
    }
    else
        printf_console("GLSL compilation failed, no infolog provided");
    api.glDeleteShader(shader);
    return 0;
}

bool CheckLink(ApiGLES& api, GLuint program)
{
    GLint ok = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok)
        return true;
    GLint length = 0;
    api.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 1)
    {
        std::vector<char> log(size_t(length) + 1, 0);
        api.glGetProgramInfoLog(program, length, nullptr, log.data());
        printf_console("-------- GLSL link error: %s\n\n", log.data());
    }
    else
        printf_console("-------- GLSL link failed, no info log provided.");
    return false;
}

// All outputs are reset first, so a case sets only what differs. A vector is one row: a vec3 gives
// 1 row and 3 columns, a mat3 gives 3 and 3.
void ColumnsRows(GLenum type, int& rows, int& columns, bool& isInt, bool& isSampler, TextureDimension& dim)
{
    rows = 1;
    columns = 1;
    isInt = false;
    isSampler = false;
    dim = kTexDim2D;
    switch (type)
    {
    case GL_FLOAT:
        columns = 1;
        break;
    case GL_FLOAT_VEC2:
        columns = 2;
        break;
    case GL_FLOAT_VEC3:
        columns = 3;
        break;
    case GL_FLOAT_VEC4:
        columns = 4;
        break;
    case GL_INT:
    case GL_BOOL:
        isInt = true;
        break;
    case GL_INT_VEC4:
        isInt = true;
        columns = 4;
        break;
    case GL_FLOAT_MAT3:
        rows = 3;
        columns = 3;
        break;
    case GL_FLOAT_MAT4:
        rows = 4;
        columns = 4;
        break;
    case GL_SAMPLER_2D:
        isSampler = true;
        break;
    case GL_SAMPLER_CUBE:
        isSampler = true;
        dim = kTexDimCUBE;
        break;
    case GL_SAMPLER_3D:
        isSampler = true;
        dim = kTexDim3D;
        break;
    case GL_SAMPLER_2D_ARRAY:
        isSampler = true;
        dim = kTexDim2DArray;
        break;
    case GL_SAMPLER_CUBE_MAP_ARRAY:
        isSampler = true;
        dim = kTexDimCubeArray;
        break;
    case GL_SAMPLER_2D_SHADOW:
        isSampler = true;
        break;
    default:
        columns = 4;
        break;
    }
}
} // namespace

// m_Program is still 0 when Create gives up before linking; otherwise the ApiGLES must outlive the
// program. Unbinding first keeps m_Api from reporting a deleted program as bound.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    if (m_Program && m_Api)
    {
        if (m_Api->GetBoundProgram() == m_Program)
            m_Api->BindProgram(0);
        m_Api->glDeleteProgram(m_Program);
    }
}

// The caller owns the returned program. `out` is reset at the start, but a failure during the
// uniform walk leaves it partly filled, so it counts only when the result is not null.
GlslGpuProgramGLES* GlslGpuProgramGLES::Create(ApiGLES& api, const GpuProgramDesc& desc,
                                               GpuProgramParameters& out)
{
    out = GpuProgramParameters();
    const GraphicsCapsGLES& caps = api.GetCaps();
    // Units come from shader data; the per-unit texture cache cannot hold more than kMaxTextureUnits.
    for (const GpuProgramSamplerBinding& s : desc.samplers)
    {
        if (s.samplerUnit < 0 || s.samplerUnit >= caps.maxTextureUnits)
        {
            printf_console("GLSL program uses texture unit %d for '%s', beyond the %d units of this device\n",
                           s.samplerUnit, s.name.c_str(), caps.maxTextureUnits);
            return nullptr;
        }
    }

    static const char* const kDefines[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
    std::string blocks[5];
    std::string rest = desc.source;
    for (int i = 0; i < 5; ++i)
    {
        std::string remainder;
        // Each block is cut from what the previous cut left, so after the loop `rest` holds only
        // the text shared by the stages. A separate string takes the remainder because
        // ExtractDefineBlock clears it before reading the source.
        blocks[i] = glsl::ExtractDefineBlock(kDefines[i], rest, &remainder);
        rest = remainder;
    }
    std::string stages[5];
    for (int i = 0; i < 5; ++i)
    {
        // An empty block still holds the line break after its define: "#ifdef HULL" directly
        // followed by "#endif" gives 1 character, or 2 with CR LF. Such a stage counts as absent.
        if (i >= 2 && blocks[i].size() <= 2)
            continue;
        // The shared text goes first and leading blanks are trimmed, since GLSL ES wants "#version
        // 300 es" on the very first line.
        if (i < 2 || !blocks[i].empty())
            stages[i] = Trim(rest + blocks[i]);
    }
    if (!stages[2].empty() || !stages[3].empty() || !stages[4].empty())
    {
        printf_console(
            "GLSL program has geometry or tessellation stages, which this device does not support\n");
        return nullptr;
    }
    if (caps.level == kGfxLevelES2 && !caps.hasVertexTextureFetch &&
        (stages[0].find("texture2D") != std::string::npos || stages[0].find("tex2D") != std::string::npos))
    {
        printf_console("GLES20: vprog textures are used, but not supported.\n");
        return nullptr;
    }

    GlslGpuProgramGLES* program = new GlslGpuProgramGLES();
    program->m_Api = &api;
    std::string cacheName;
    GLuint linked = 0;
    if (caps.hasProgramBinary && !GetShaderCacheFolderGLES().empty())
    {
        cacheName = GetCachedBinaryName(stages);
        linked = LoadCachedProgramBinary(api, cacheName);
    }

    // Attributes: which names the vertex stage uses decides the locations, also for cached binaries.
    struct Bound
    {
        const char* name;
        ShaderChannel channel;
    };
    std::vector<Bound> bound;
    // A vertex source using in_POSITION0 and in_TEXCOORD0 binds them to locations 0 and 1. The
    // cache name is made from the same stage texts, so a cached binary was linked with the list
    // found here.
    for (const AttributeName& a : kAttributes)
        for (const char* name : a.names)
            if (glsl::ContainsIdentifier(stages[0], name))
                bound.push_back({name, a.channel});
    if (int(bound.size()) > caps.maxVertexAttribs)
    {
        printf_console("Shader uses too many vertex attributes for this platform (max is %i)",
                       caps.maxVertexAttribs);
        // m_Program is not set yet, so the destructor would not delete the loaded program.
        if (linked)
            api.glDeleteProgram(linked);
        delete program;
        return nullptr;
    }

    if (!linked)
    {
        GLuint vs = CompileStage(api, GL_VERTEX_SHADER, stages[0]);
        GLuint fs = vs ? CompileStage(api, GL_FRAGMENT_SHADER, stages[1]) : 0;
        if (!vs || !fs)
        {
            if (vs)
                api.glDeleteShader(vs);
            delete program;
            return nullptr;
        }
        linked = api.glCreateProgram();
        api.glAttachShader(linked, vs);
        api.glAttachShader(linked, fs);
        // The hint and the attribute locations take effect only at the next link, so both must
        // come before glLinkProgram.
        if (caps.hasProgramBinary && api.glProgramParameteri)
            api.glProgramParameteri(linked, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        for (size_t i = 0; i < bound.size(); ++i)
            api.glBindAttribLocation(linked, GLuint(i), bound[i].name);
        api.glLinkProgram(linked);
        // GL keeps attached shaders alive until the program is deleted, so only our reference is
        // dropped here.
        api.glDeleteShader(vs);
        api.glDeleteShader(fs);
        if (!CheckLink(api, linked))
        {
            api.glDeleteProgram(linked);
            delete program;
            return nullptr;
        }
        if (!cacheName.empty())
            StoreCachedProgramBinary(api, cacheName, linked);
    }
    // From here the destructor owns the GL program, so the later failure path only deletes
    // `program`.
    program->m_Program = linked;
    for (size_t i = 0; i < bound.size(); ++i)
    {
        program->m_ChannelLocation[bound[i].channel] = int(i);
        program->m_ChannelMask |= 1u << bound[i].channel;
    }

    // Uniforms: built-in instance matrices are the device's; the rest become parameters.
    GLint count = 0;
    api.glGetProgramiv(linked, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1iv below writes to the current program, so it has to be bound before the sampler
    // units are set.
    api.BindProgram(linked);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i)
    {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        api.glGetActiveUniform(linked, GLuint(i), sizeof(name) - 1, nullptr, &size, &type, name);
        // GL reports an array as "name[0]"; the parameter lists use the bare name, which also
        // gives the location of its first element.
        if (char* bracket = std::strchr(name, '['))
            *bracket = '\0';
        const GLint location = api.glGetUniformLocation(linked, name);
        int rows, columns;
        bool isInt, isSampler;
        TextureDimension dim;
        ColumnsRows(type, rows, columns, isInt, isSampler, dim);
        int instance = -1;
        if (IsShaderInstanceMatrixParam(name, &instance))
        {
            program->m_InstanceMatrixLocation[instance] = location;
            continue;
        }
        if (isSampler)
        {
            GpuProgramTextureParam t;
            t.name = name;
            t.location = location;
            t.dimension = dim;
            t.samplerUnit = -1;
            for (const GpuProgramSamplerBinding& s : desc.samplers)
                if (s.name == t.name)
                    t.samplerUnit = s.samplerUnit;
            // A sampler without a listed unit takes the one after the highest given so far: after
            // one listed at unit 2, the next unlisted sampler gets 3.
            if (t.samplerUnit < 0)
                t.samplerUnit = nextUnit;
            nextUnit = std::max(nextUnit, t.samplerUnit + 1);
            if (t.samplerUnit >= caps.maxTextureUnits)
            {
                printf_console("GLSL program uses more texture units than this device has\n");
                api.BindProgram(0);
                delete program;
                return nullptr;
            }
            api.glUniform1iv(location, 1, &t.samplerUnit);
            out.m_TextureParams.push_back(t);
            continue;
        }
        GpuProgramValueParam v;
        v.name = name;
        v.location = location;
        v.rows = rows;
        v.columns = columns;
        v.arraySize = size > 1 ? size : 0;
        v.isInt = isInt;
        v.bufferOffset = out.m_ValuesSize;
        // Offsets are in bytes and packed in the order of m_ValueParams: after a first value of 16
        // words the next starts at byte 64.
        out.m_ValuesSize += uint32_t(v.WordCount() * 4);
        out.m_ValueParams.push_back(v);
    }
    // The cache is indexed like out.m_ValueParams, so it is built once that list is complete and
    // relies on the list keeping its order.
    program->m_UniformCache.Create(out);
    program->m_Supported = true;
    return program;
}

// Lays the values out back to back, with offsets in words: sizes 16, 4 and 1 give offsets 0, 16
// and 20.
void UniformCacheGLES::Create(const GpuProgramParameters& params)
{
    m_Offsets.clear();
    m_Words.clear();
    uint32_t total = 0;
    for (const GpuProgramValueParam& p : params.m_ValueParams)
    {
        m_Offsets.push_back(total);
        m_Words.push_back(uint32_t(p.WordCount()));
        total += uint32_t(p.WordCount());
    }
    m_Values.assign(total, 0);
    // Nothing is valid yet, so the first UpdateValue uploads even a value of all zeros.
    m_Valid.assign(params.m_ValueParams.size(), 0);
}

bool UniformCacheGLES::UpdateValue(size_t index, const void* data, size_t words)
{
    // An unknown index or an unexpected size answers true and leaves the shadow alone, so the
    // caller uploads and no memory outside the entry is touched.
    if (index >= m_Offsets.size() || words != m_Words[index])
        return true;
    if (words > 64)
        return true;
    uint32_t* shadow = &m_Values[m_Offsets[index]];
    if (m_Valid[index] && std::memcmp(shadow, data, words * 4) == 0)
        return false;
    std::memcpy(shadow, data, words * 4);
    m_Valid[index] = 1;
    return true;
}
