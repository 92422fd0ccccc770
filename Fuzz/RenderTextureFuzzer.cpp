// Render texture descriptions from files: any bytes read as a serialized render texture and woken.
// The woken description must be one Create can be asked about: sizes and samples in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/ObjectBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>(kAwakeDefault);
    if (ReadObjectFromVector(*texture, bytes))
    {
        CompletedReadObjectFromVector(*texture);
        if (texture->GetWidth() < 1 || texture->GetHeight() < 1 || texture->GetAntiAliasing() < 1 ||
            texture->GetAntiAliasing() > 8)
            std::abort();
    }
    DestroySingleObject(texture);
    return 0;
}
