// Reading the context's capabilities, and whether the player can run on it.
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Fills a GraphicsCapsGLES from the current context and judges whether the player can run on it.
// InitCaps reads the driver strings first, because the parsed version limits the level, the level
// and the extensions decide the feature flags, and some flags decide which limits are queried. It
// changes the caller's `level` as well as the caps. CheckGPUSupported works on caps filled earlier
// and makes no GL call. Version numbers are compared as major * 10 + minor, so 3.1 becomes 31.
void ParseVersion(const std::string& version, int& major, int& minor)
{
    major = minor = 0;
    const char* s = version.c_str();
    const char* es = std::strstr(s, "OpenGL ES ");
    // Skips the prefix by its length, 10 characters for "OpenGL ES " and 7 for "OpenGL ", so
    // "OpenGL ES 3.2 x" is read from its last space on.
    const char* p = es ? es + 10 : (std::strncmp(s, "OpenGL ", 7) == 0 ? s + 7 : s);
    // Both numbers must be read; "OpenGL ES-CM 1.1" stops at "ES-CM" and counts as version 0.0.
    if (std::sscanf(p, "%d.%d", &major, &minor) != 2)
        major = minor = 0;
}

// Works from the physical memory, rounded up to a power of two: pages worth 3.6 GiB round to 4 GiB
// and give 1 GiB. If sysconf reports no usable value the result is 0.
uint64_t EstimateVideoMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    uint64_t bytes = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    uint64_t rounded = 1;
    while (rounded < bytes)
        rounded <<= 1;
    // A shared-memory GPU may use about a quarter of it.
    return bytes ? rounded / 4 : 0;
}
} // namespace

namespace gles
{
// Needs the context current and the function pointers of `api` loaded, since many flags test them.
// `level` goes in as the requested level and comes out as the one in use.
void InitCaps(ApiGLES& api, GraphicsCapsGLES& caps, GfxDeviceLevelGL& level, bool clamped)
{
    caps.clamped = clamped;
    caps.renderer = api.GetDriverString(GL_RENDERER);
    caps.vendor = api.GetDriverString(GL_VENDOR);
    caps.version = api.GetDriverString(GL_VERSION);
    // The stored string then starts with "OpenGL" whatever the driver gave: "3.2.0" becomes
    // "OpenGL 3.2.0".
    if (caps.version.rfind("OpenGL", 0) != 0)
        caps.version = "OpenGL " + caps.version;
    ParseVersion(caps.version, caps.majorVersion, caps.minorVersion);

    // The level cannot be above what the context gives.
    const int v = caps.majorVersion * 10 + caps.minorVersion;
    GfxDeviceLevelGL offered = v >= 31 ? kGfxLevelES31 : v >= 30 ? kGfxLevelES3 : kGfxLevelES2;
    // Relies on the enum listing the levels in rising order. A request for ES 3.1 on a 3.0 context
    // drops to ES 3.0, while a lower request is kept, so an ES 2.0 device can run on a 3.x
    // context.
    if (level > offered)
    {
        printf_console("OPENGL LOG: requested level not offered by the context, using %s\n",
                       GetGfxDeviceLevelName(offered, false));
        level = offered;
    }
    caps.level = level;

    const std::string& r = caps.renderer;
    caps.isPowerVR = r.find("PowerVR") != std::string::npos;
    caps.isMali = r.find("Mali") != std::string::npos;
    caps.isAdreno = r.find("Adreno") != std::string::npos;
    caps.isTegra = r.find("Tegra") != std::string::npos;
    caps.isIntel = r.find("Intel") != std::string::npos;
    caps.isNvidia = r.find("NVIDIA") != std::string::npos;
    caps.isAMD = r.find("AMD") != std::string::npos || r.find("ATI") != std::string::npos;
    caps.isVivante = r.find("Vivante") != std::string::npos;
    caps.videoMemoryBytes = EstimateVideoMemory();

    const bool es3 = IsGfxLevelES3(level);
    // With `clamped` set no extension counts as present, so only what the version or level gives
    // remains.
    auto ext = [&](const char* name) { return !clamped && api.QueryExtension(name); };

    caps.hasVertexArrayObject = es3 || (ext("GL_OES_vertex_array_object") && api.glBindVertexArray);
    // Where a flag also tests a function pointer, a true flag means that entry point was found, so
    // code that checks the flag can call it without a null test.
    caps.hasMapBufferRange = (es3 || ext("GL_EXT_map_buffer_range")) && api.glMapBufferRange;
    caps.hasMapBuffer = ext("GL_OES_mapbuffer") && api.glMapBufferOES;
    caps.hasInvalidateFramebuffer = es3 && api.glInvalidateFramebuffer;
    caps.hasDiscardFramebuffer = ext("GL_EXT_discard_framebuffer") && api.glDiscardFramebufferEXT;
    caps.hasTextureStorage = (es3 || ext("GL_EXT_texture_storage")) && api.glTexStorage2D;
    caps.hasSRGB = es3 || ext("GL_EXT_sRGB");
    caps.hasFenceSync = es3 && api.glFenceSync;
    caps.hasSamplerObjects = es3 && api.glBindSampler;
    caps.hasDrawBuffers = (es3 || ext("GL_EXT_draw_buffers")) && api.glDrawBuffers;
    caps.hasBlitFramebuffer = es3 && api.glBlitFramebuffer;
    caps.hasTextureSwizzle = es3;
    caps.hasSeamlessCubemap = es3;
    caps.hasUnpackRowLength = es3;
    caps.hasNPOT = es3 || ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two");
    caps.hasDepthTexture = es3 || ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture");
    caps.hasPackedDepthStencil = es3 || ext("GL_OES_packed_depth_stencil");
    caps.hasDepth24 = es3 || ext("GL_OES_depth24");
    caps.hasAnisoFilter = ext("GL_EXT_texture_filter_anisotropic");
    caps.hasBlendMinMax = es3 || ext("GL_EXT_blend_minmax");
    caps.hasAdvancedBlend = ext("GL_KHR_blend_equation_advanced") && api.glBlendBarrierKHR;
    caps.hasAdvancedBlendCoherent = caps.hasAdvancedBlend && ext("GL_KHR_blend_equation_advanced_coherent");
    caps.hasPolygonMode = false; // no polygon modes in OpenGL ES
    caps.hasHalfFloatTexture = es3 || ext("GL_OES_texture_half_float");
    caps.hasTimerQuery = ext("GL_EXT_disjoint_timer_query") && api.glQueryCounterEXT && api.glGenQueriesEXT &&
                         api.glGetQueryObjectui64vEXT;
    caps.hasDebugKHR = ext("GL_KHR_debug");
    // The level, not the context version, decides here: an ES 3.0 device on a 3.1 context has no
    // compute shaders.
    caps.hasComputeShader = level >= kGfxLevelES31 && api.glDispatchCompute && api.glMemoryBarrier;
    caps.hasTexture3D = (es3 || ext("GL_OES_texture_3D")) && api.glTexImage3D && api.glTexSubImage3D;
    caps.hasTexture2DArray = es3 && api.glTexImage3D;
    // `v` is the context's version, so on 3.2, where cube arrays are core, no extension is needed;
    // the level must still be ES 3.
    caps.hasCubeArray =
        es3 && api.glTexStorage3D &&
        (v >= 32 || ext("GL_OES_texture_cube_map_array") || ext("GL_EXT_texture_cube_map_array"));
    caps.hasCopyImage =
        (v >= 32 || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image")) && api.glCopyImageSubData;
    caps.hasS3TC = ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc");
    caps.hasDXT1 = caps.hasS3TC || ext("GL_EXT_texture_compression_dxt1");
    caps.hasS3TCSRGB = caps.hasS3TC && ext("GL_EXT_texture_compression_s3tc_srgb");
    caps.hasETC2 = es3;
    // ETC2 decoders read ETC1 data too, so ES 3 needs no extension for it.
    caps.hasETC1 = es3 || ext("GL_OES_compressed_ETC1_RGB8_texture");
    caps.hasASTC = ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr");
    // ASTC's 2D blocks as slices of a volume: the only compressed 3D textures OpenGL ES knows.
    caps.hasASTCVolume =
        caps.hasASTC && es3 && api.glCompressedTexSubImage3D &&
        (ext("GL_KHR_texture_compression_astc_sliced_3d") || ext("GL_KHR_texture_compression_astc_hdr"));
    caps.hasVertexHalfFloat = es3 || ext("GL_OES_vertex_half_float");
    caps.hasDebugLabel = caps.hasDebugKHR && api.glObjectLabelKHR && api.glPushDebugGroupKHR;
    caps.hasIndexedBlend =
        es3 && (v >= 32 || ext("GL_OES_draw_buffers_indexed") || ext("GL_EXT_draw_buffers_indexed")) &&
        api.glBlendFuncSeparatei && api.glBlendEquationSeparatei && api.glColorMaski;
    caps.hasSRGBWriteControl = es3 && ext("GL_EXT_sRGB_write_control");
    caps.hasGeometryShader = level >= kGfxLevelES31AEP || ext("GL_EXT_geometry_shader");
    caps.hasTessellationShader = level >= kGfxLevelES31AEP || ext("GL_EXT_tessellation_shader");

    caps.hasProgramBinary =
        (es3 || ext("GL_OES_get_program_binary")) && api.glGetProgramBinary && api.glProgramBinary;
    caps.programBinaryFormats.clear();
    // A driver may offer the calls and yet list no format. The count then clears the flag, and
    // GlslGpuProgramGLES::Create neither loads nor stores binaries.
    if (caps.hasProgramBinary)
    {
        GLint count = 0;
        api.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
        if (count > 0)
        {
            caps.programBinaryFormats.resize(size_t(count));
            api.glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, caps.programBinaryFormats.data());
        }
        caps.hasProgramBinary = count > 0;
    }

    // A query the context does not know leaves its output unchanged, so `value` is reset before
    // each one and an unknown limit does not repeat the previous limit.
    GLint value = 0;
    api.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    caps.maxDriverTextureUnits = value;
    // Limited to what the per-unit tables of ApiGLES can hold; the driver's own count is kept
    // beside it.
    caps.maxTextureUnits = std::min<int>(value, ApiGLES::kMaxTextureUnits);
    value = 0;
    api.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &value);
    caps.maxVertexAttribs = std::min<int>(value, ApiGLES::kMaxVertexAttribs);
    value = 0;
    api.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    caps.maxTextureSize = value;
    value = 0;
    api.glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &value);
    caps.maxCubeMapSize = value;
    if (caps.hasTexture3D)
    {
        value = 0;
        api.glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &value);
        caps.max3DTextureSize = value;
        // A limit of 0 takes the feature back, even though the level or an extension promised it;
        // array textures and compute shaders below follow the same rule.
        caps.hasTexture3D = value > 0;
    }
    if (caps.hasTexture2DArray)
    {
        value = 0;
        api.glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &value);
        caps.maxArrayTextureLayers = value;
        caps.hasTexture2DArray = value > 0;
    }
    if (caps.hasComputeShader)
    {
        value = 0;
        api.glGetIntegerv(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS, &value);
        caps.maxComputeStorageBlocks = std::min(value, 24);
        caps.hasComputeShader = value > 0;
        // Random-write limits: ES 3.1 may offer none of these to fragment programs.
        const auto limit = [&api](GLenum name, int cap)
        {
            GLint v = 0;
            api.glGetIntegerv(name, &v);
            // With a cap of 24, a driver's 96 becomes 24, and an unanswered query stays 0.
            return std::clamp(int(v), 0, cap);
        };
        caps.maxComputeAtomicCounterBuffers = limit(GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS, 24);
        // Without glBindImageTexture no image could be bound, so the count is 0 whatever the
        // driver reports.
        caps.maxImageUnits = api.glBindImageTexture ? limit(GL_MAX_IMAGE_UNITS, 8) : 0;
        caps.maxFragmentImageUniforms = limit(GL_MAX_FRAGMENT_IMAGE_UNIFORMS, 8);
        caps.maxFragmentStorageBlocks = limit(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS, 24);
        caps.maxFragmentAtomicCounterBuffers = limit(GL_MAX_FRAGMENT_ATOMIC_COUNTER_BUFFERS, 24);
    }
    value = 0;
    api.glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &value);
    // ES 2.0 allows 0 vertex texture units; at that level GlslGpuProgramGLES::Create then refuses
    // vertex stages that sample 2D textures.
    caps.hasVertexTextureFetch = value > 0;
    if (caps.hasAnisoFilter)
        api.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &caps.maxAnisoLevel);
    caps.maxSamples = 0;
    if (es3)
    {
        value = 0;
        api.glGetIntegerv(GL_MAX_SAMPLES, &value);
        caps.maxSamples = value;
        // Starts at 1, so that a failed query still leaves one render target.
        value = 1;
        api.glGetIntegerv(GL_MAX_DRAW_BUFFERS, &value);
        caps.maxRenderTargets = std::min(value, 8);
    }
    // Multisampled surfaces are resolved with a framebuffer blit in ES 3, so a sample count alone
    // is not enough.
    caps.hasMultisample = caps.maxSamples > 0 && caps.hasBlitFramebuffer;
    // Drain the errors of queries that this level does not know.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }

    printf_console("Renderer: %s\n", caps.renderer.c_str());
    printf_console("Vendor:   %s\n", caps.vendor.c_str());
    printf_console("Version:  %s\n", caps.version.c_str());
    printf_console("GLES:     %d\n", int(level));
    const std::string extensions = api.GetExtensionString();
    if (extensions.empty())
        printf_console("glGetString(GL_EXTENSIONS) - failure\n");
    else
    {
        size_t start = 0;
        while (start < extensions.size())
        {
            size_t end = extensions.find(' ', start);
            if (end == std::string::npos)
                end = extensions.size();
            if (end > start)
                printf_console(" %s\n", extensions.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
}
} // namespace gles

// Returns an empty string when no check fails, otherwise the message for the first one that did.
// Returning `buffer` copies it into the std::string, and snprintf cuts a very long renderer name
// instead of overrunning the 512 bytes.
std::string CheckGPUSupported(const GraphicsCapsGLES& caps, bool linearColorSpace, bool nullDevice)
{
    char buffer[512];
    const char* gpu = caps.renderer.c_str();
    // The null device is excused from this check only; the version checks below still apply to it.
    if (linearColorSpace && !caps.hasSRGB && !nullDevice)
    {
        std::snprintf(buffer, sizeof(buffer), "Your GPU (%s) or driver doesn't support linear rendering",
                      gpu);
        return buffer;
    }
    const int v = caps.majorVersion * 10 + caps.minorVersion;
    if (IsGfxLevelCore(caps.level) && v <= 30)
    {
        std::snprintf(buffer, sizeof(buffer),
                      "OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i",
                      gpu, caps.majorVersion, caps.minorVersion);
        return buffer;
    }
    // An unreadable version ends up here: ParseVersion gives 0.0, InitCaps lowers a higher request
    // to ES 2.0, and 0 is below 20.
    if (caps.level == kGfxLevelES2 && v < 20)
    {
        std::snprintf(
            buffer, sizeof(buffer),
            "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
            caps.majorVersion, caps.minorVersion);
        return buffer;
    }
    if (caps.level == kGfxLevelES3)
    {
        // Version 0.0 means the string could not be parsed, so the message names no version.
        if (v == 0)
        {
            std::snprintf(buffer, sizeof(buffer), "Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
            return buffer;
        }
        if (v < 30)
        {
            std::snprintf(
                buffer, sizeof(buffer),
                "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                gpu, caps.majorVersion, caps.minorVersion);
            return buffer;
        }
    }
    if ((caps.level == kGfxLevelES31 || caps.level == kGfxLevelES31AEP) && v <= 30)
    {
        std::snprintf(
            buffer, sizeof(buffer),
            "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
            caps.majorVersion, caps.minorVersion);
        return buffer;
    }
    return std::string();
}

// Both tables are indexed by the enum value, so they must keep its order and get a new entry
// together when a level is added. The names start with a space.
const char* GetGfxDeviceLevelName(GfxDeviceLevelGL level, bool clamped)
{
    static const char* const kNames[] = {
        " <OpenGL>",     " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
        " <OpenGL 3.2>", " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
        " <OpenGL 4.3>", " <OpenGL 4.4>",    " <OpenGL 4.5>"};
    static const char* const kClamped[] = {" <OpenGL>",
                                           " <OpenGL ES 2.0 (no extensions)>",
                                           " <OpenGL ES 3.0 (no extensions)>",
                                           " <OpenGL ES 3.1 (no extensions)>",
                                           " <OpenGL ES 3.1 AEP (no extensions)>",
                                           " <OpenGL 3.2 (no extensions)>",
                                           " <OpenGL 3.3 (no extensions)>",
                                           " <OpenGL 4.0 (no extensions)>",
                                           " <OpenGL 4.1 (no extensions)>",
                                           " <OpenGL 4.2 (no extensions)>",
                                           " <OpenGL 4.3 (no extensions)>",
                                           " <OpenGL 4.4 (no extensions)>",
                                           " <OpenGL 4.5 (no extensions)>"};
    // Out-of-range values are mapped before indexing. The uninitialized level takes its name from
    // kNames even when `clamped` is set.
    if (level < 0 || level > kGfxLevelCore45)
        level = kGfxLevelUninitialized;
    return clamped && level != kGfxLevelUninitialized ? kClamped[level] : kNames[level];
}
