#pragma once
// The GL description of each engine texture format at a level, and the upload of a mip chain.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

class ApiGLES;

namespace gl
{
struct TexFormatDesc
{
    GLint internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool immutable = false;    // storage may be allocated for all levels at once
    bool swizzleAlpha = false; // one red channel that the engine reads as alpha
    bool valid = false;
};
TexFormatDesc GetTexFormatDesc(const ApiGLES& api, TextureFormat format, TextureColorSpace colorSpace);
} // namespace gl

namespace gles
{
// Uploads mipCount levels of a 2D texture, or of each of the six faces of a cube map (faces follow one
// another in `data`, each a whole chain). Returns the bytes uploaded, or 0 after logging when the
// format or dimension is unknown or the chains do not fit the data.
size_t UploadTexture(ApiGLES& api, GLuint texture, int scratchUnit, TextureDimension dim,
                     TextureFormat format, const uint8_t* data, size_t dataSize, int width, int height,
                     int mipCount, TextureColorSpace colorSpace);
} // namespace gles
