/*
 * Scans the display's EGL configs and keeps the smallest one that equals the request. Each config
 * first has to pass the surface, client version and colour type tests, then every requested size
 * must be equal, and the sum of its bits decides among those left. EGL is queried afresh on each
 * call, and no state is kept between calls.
 */
#include "Platform/SDL/Video/EGLConfigChooser.h"

#include <EGL/eglext.h>

#include <string.h>

namespace
{
constexpr int kMaxConfigs = 512;

// An attribute that cannot be read comes back as -1, which equals no size of zero or more in
// Matches.
EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    if (!eglGetConfigAttrib(display, config, name, &value))
        return -1;
    return value;
}

bool Matches(int requested, EGLint actual)
{
    return requested == kAnyValue || requested == actual;
}

// Accepts the name only as a whole word of the space-separated list. A bare strstr would also
// accept a longer extension name that merely contains it, so such a hit is skipped and the search
// goes on behind it.
bool HasExtension(EGLDisplay display, const char* name)
{
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* at = strstr(extensions, name); at != nullptr; at = strstr(at + length, name))
    {
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}
} // namespace

EGLint RenderableBitForClientVersion(int version)
{
    switch (version)
    {
    case 1:
        return EGL_OPENGL_ES_BIT;
    case 2:
        return EGL_OPENGL_ES2_BIT;
    case 3:
        return EGL_OPENGL_ES3_BIT;
    default:
        return 0;
    }
}

bool ChooseExactConfig(EGLDisplay display, const EGLConfigRequest& request, EGLint surfaceBit, EGLConfig* out)
{
    const EGLint renderableBit = RenderableBitForClientVersion(request.clientVersion);
    if (renderableBit == 0)
        return false;
    // eglGetConfigs writes at most kMaxConfigs entries and sets count to the number written, so
    // the loop stays inside the array.
    EGLConfig configs[kMaxConfigs];
    EGLint count = 0;
    if (!eglGetConfigs(display, configs, kMaxConfigs, &count))
        return false;
    // The component type may be queried only where the extension exists; elsewhere the query would
    // fail, yield -1 and rule out every config.
    const bool hasComponentType = HasExtension(display, "EGL_EXT_pixel_format_float");

    bool found = false;
    EGLint bestBits = 0;
    for (EGLint i = 0; i < count; ++i)
    {
        const EGLConfig config = configs[i];
        if ((Attribute(display, config, EGL_SURFACE_TYPE) & surfaceBit) == 0 ||
            (Attribute(display, config, EGL_RENDERABLE_TYPE) & renderableBit) == 0 ||
            Attribute(display, config, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER)
            continue;
        // Leaves out floating-point configs, whose colour sizes alone do not tell them apart from
        // fixed-point ones.
        if (hasComponentType &&
            Attribute(display, config, EGL_COLOR_COMPONENT_TYPE_EXT) != EGL_COLOR_COMPONENT_TYPE_FIXED_EXT)
            continue;
        const EGLint bufferSize = Attribute(display, config, EGL_BUFFER_SIZE);
        const EGLint depthSize = Attribute(display, config, EGL_DEPTH_SIZE);
        const EGLint stencilSize = Attribute(display, config, EGL_STENCIL_SIZE);
        const EGLint samples = Attribute(display, config, EGL_SAMPLES);
        if (!Matches(request.bufferSize, bufferSize) ||
            !Matches(request.redSize, Attribute(display, config, EGL_RED_SIZE)) ||
            !Matches(request.greenSize, Attribute(display, config, EGL_GREEN_SIZE)) ||
            !Matches(request.blueSize, Attribute(display, config, EGL_BLUE_SIZE)) ||
            !Matches(request.alphaSize, Attribute(display, config, EGL_ALPHA_SIZE)) ||
            !Matches(request.luminanceSize, Attribute(display, config, EGL_LUMINANCE_SIZE)) ||
            !Matches(request.depthSize, depthSize) || !Matches(request.stencilSize, stencilSize) ||
            !Matches(request.sampleBuffers, Attribute(display, config, EGL_SAMPLE_BUFFERS)) ||
            !Matches(request.samples, samples))
            continue;
        // Sizes left open are settled here: 32 colour bits with depth 24 and stencil 8 make 64, so
        // a config with 24 colour bits and neither buffer wins with 24. On a tie the earlier
        // config stays.
        const EGLint bits = bufferSize + depthSize + stencilSize + samples;
        if (!found || bits < bestBits)
        {
            *out = config;
            bestBits = bits;
            found = true;
        }
    }
    return found;
}
