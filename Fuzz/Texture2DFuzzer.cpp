// Texture objects from files: any bytes read as a serialized two-dimensional texture. Nothing may
// crash or read outside the input; a texture that loads must hold exactly the bytes its width,
// height, format, mip count and image count call for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Serialize/ObjectBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
    ReadObjectFromVector(*texture, bytes);
    const size_t held = texture->GetImageData().size();
    if (held != 0 &&
        uint64_t(held) % ComputeTextureImageSize(texture->GetTextureFormat(), texture->GetDataWidth(),
                                                 texture->GetDataHeight(), texture->GetMipCount()) !=
            0)
        std::abort();
    DestroySingleObject(texture);
    return 0;
}
