/*
 * Holds the attribute values for the next video mode in one mutex-guarded table and turns them
 * into an EGLConfigRequest, filling in a default where nothing was set.
 */
#include "Platform/SDL/Video/GLESAttributes.h"

#include <mutex>

namespace
{
std::mutex s_Mutex;
// Needs one -1 per slot: a slot left out of the list would start as 0, which counts as a request
// for size 0.
int s_Values[SDL_GLES_ATTRIBUTE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Reads the table without locking, so the caller must hold s_Mutex. Any negative value counts as
// not set.
int ValueOr(int attribute, int fallback)
{
    return s_Values[attribute] < 0 ? fallback : s_Values[attribute];
}
} // namespace

bool SetGLESAttribute(int attribute, int value)
{
    if (attribute < 0 || attribute >= SDL_GLES_ATTRIBUTE_COUNT)
        return false;
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Values[attribute] = value;
    return true;
}

// Gives the raw table value, so an unset attribute reads as -1 and not as the default that
// MakeConfigRequest would use.
bool GetGLESAttribute(int attribute, int* value)
{
    if (attribute < 0 || attribute >= SDL_GLES_ATTRIBUTE_COUNT || value == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(s_Mutex);
    *value = s_Values[attribute];
    return true;
}

void ResetGLESAttributes()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    for (int& value : s_Values)
        value = -1;
}

EGLConfigRequest MakeConfigRequest(int bitsPerPixel)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    const bool deep = bitsPerPixel > 16;
    EGLConfigRequest request;
    // Stays open even for a 32-bit mode, so a config with 8/8/8 colour and no alpha, 24 bits in
    // all, can satisfy it.
    request.bufferSize = ValueOr(SDL_GLES_BUFFER_SIZE, kAnyValue);
    request.redSize = ValueOr(SDL_GLES_RED_SIZE, deep ? 8 : 5);
    request.greenSize = ValueOr(SDL_GLES_GREEN_SIZE, deep ? 8 : 6);
    request.blueSize = ValueOr(SDL_GLES_BLUE_SIZE, deep ? 8 : 5);
    request.alphaSize = ValueOr(SDL_GLES_ALPHA_SIZE, kAnyValue);
    request.luminanceSize = ValueOr(SDL_GLES_LUMINANCE_SIZE, kAnyValue);
    request.depthSize = ValueOr(SDL_GLES_DEPTH_SIZE, kAnyValue);
    request.stencilSize = ValueOr(SDL_GLES_STENCIL_SIZE, kAnyValue);
    request.sampleBuffers = ValueOr(SDL_GLES_MULTISAMPLEBUFFERS, 0);
    request.samples = ValueOr(SDL_GLES_MULTISAMPLESAMPLES, 0);
    request.clientVersion = ValueOr(SDL_GLES_CLIENT_VERSION, 2);
    return request;
}
