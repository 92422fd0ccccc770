// 3D textures and texture arrays from files: any bytes read as both. Nothing may crash or read
// outside the input; a texture that loads must hold exactly the bytes its sizes call for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Serialize/ObjectBytes.h"

namespace
{
template <class T>
void ReadAs(const dynamic_array<uint8_t>& bytes, bool volume)
{
    T* texture = CreateObjectFromCode<T>(kAwakeDefault);
    ReadObjectFromVector(*texture, bytes);
    const size_t held = texture->GetImageData().size();
    if (held != 0)
    {
        const int w = texture->GetDataWidth(), h = texture->GetDataHeight(), d = texture->GetDepth();
        const int format = texture->GetTextureFormat();
        uint64_t expected = 0;
        for (int m = 0; m < texture->GetMipCount(); ++m)
        {
            const int levelDepth = volume ? (d >> m > 0 ? d >> m : 1) : d;
            expected += ComputeTextureLevelSize(format, w >> m > 0 ? w >> m : 1, h >> m > 0 ? h >> m : 1) *
                        uint64_t(levelDepth);
        }
        if (expected != held)
            std::abort();
    }
    DestroySingleObject(texture);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    ReadAs<Texture3D>(bytes, true);
    ReadAs<Texture2DArray>(bytes, false);
    return 0;
}
