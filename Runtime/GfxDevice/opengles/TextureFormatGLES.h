#pragma once
// The GL description of each engine texture format at a level, and the upload of a mip chain.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

class ApiGLES;
struct GraphicsCapsGLES;

namespace gl
{
struct TexFormatDesc
{
    GLint internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool immutable = false;    // storage may be allocated for all levels at once
    bool swizzleAlpha = false; // one red channel that the engine reads as alpha
    bool compressed = false;   // uploaded as blocks: internalFormat is the compressed format
    bool valid = false;
};
TexFormatDesc GetTexFormatDesc(const ApiGLES& api, TextureFormat format, TextureColorSpace colorSpace);
// Whether the context samples the format (compressed ones need their extension or ES 3).
bool IsTextureFormatSupported(const GraphicsCapsGLES& caps, TextureFormat format);
} // namespace gl

namespace gles
{
// Uploads mipCount levels. 2D: one chain. Cube: six chains one after another (+X, -X, +Y, -Y, +Z, -Z).
// 3D: each level holds its depth (halved per level, at least 1) slices one after another. 2D array:
// `depth` elements, each a whole chain. Returns the bytes uploaded, or 0 after logging when the format
// or dimension is not supported or the chains do not fit the data.
size_t UploadTexture(ApiGLES& api, GLuint texture, int scratchUnit, TextureDimension dim,
                     TextureFormat format, const uint8_t* data, size_t dataSize, int width, int height,
                     int depth, int mipCount, TextureColorSpace colorSpace);
inline size_t UploadTexture(ApiGLES& api, GLuint texture, int scratchUnit, TextureDimension dim,
                            TextureFormat format, const uint8_t* data, size_t dataSize, int width, int height,
                            int mipCount, TextureColorSpace colorSpace)
{
    return UploadTexture(api, texture, scratchUnit, dim, format, data, dataSize, width, height, 1, mipCount,
                         colorSpace);
}
} // namespace gles
