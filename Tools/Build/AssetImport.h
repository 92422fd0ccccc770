#pragma once
// Importers: files people already have turned into engine objects. Each returns a live object
// (owned by the caller) or null with `error` naming the file and what is wrong with it.
#include <cstddef>

#include <rapidjson/document.h>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"

class Mesh;
class Shader;
class Texture2D;

// glTF 2.0 (.gltf, .glb), OBJ and FBX through Assimp: triangulated, with normals made where the file
// has none, vertices welded and reordered for the vertex cache, the node hierarchy flattened with
// its transforms into one mesh (one sub-mesh per material, all sharing one vertex buffer).
Mesh* ImportMesh(const ZeltaStr& path, const rapidjson::Value& options, ZeltaStr& error);

// PNG and JPEG into RGBA32. Options: "mipmaps" (bool, default true) and "compression" ("none",
// "dxt1", "dxt5"; checked here, applied by CompressTextureChain).
Texture2D* ImportTexture(const ZeltaStr& path, const rapidjson::Value& options, ZeltaStr& error);

// The texture format "compression" asks for: kTexFormatRGBA32, kTexFormatDXT1, kTexFormatDXT5 or an
// ASTC format; -1
// with `error` set for anything else.
int GetTextureCompression(const rapidjson::Value& options, ZeltaStr& error);
// The RGBA ASTC formats, one per block size, from 4x4 up.
inline constexpr int kTexFormatASTCFirst = kTexFormatASTC_RGBA_4x4;
struct AstcBlockSize
{
    const char* name;
    int width, height;
};
inline constexpr AstcBlockSize kAstcBlockSizes[] = {{"astc4x4", 4, 4},     {"astc5x5", 5, 5},
                                                    {"astc6x6", 6, 6},     {"astc8x8", 8, 8},
                                                    {"astc10x10", 10, 10}, {"astc12x12", 12, 12}};
inline constexpr int kAstcBlockSizeCount = 6;
// The texture's RGBA32 mip chain block-compressed into `format`, level by level: DXT by libsquish,
// ASTC by the astcenc program.
bool CompressTextureChain(const Texture2D& texture, int format, dynamic_array<uint8_t>& out, ZeltaStr& error);

// GLSL with the builder's property-and-pass header (see README.md). The shader's name is "#shader"'s
// or, without one, the asset's.
Shader* ImportShader(const ZeltaStr& path, const rapidjson::Value& options, ZeltaStr& error);
// The same from the file's text; `path` names it in errors.
Shader* ImportShaderText(const ZeltaStr& path, const char* text, size_t size, ZeltaStr& error);

// Decodes PNG or JPEG to 8-bit RGBA rows, top row first.
bool DecodeImage(const ZeltaStr& path, int& width, int& height, dynamic_array<uint8_t>& rgba,
                 ZeltaStr& error);
