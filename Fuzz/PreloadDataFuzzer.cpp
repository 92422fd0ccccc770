// Preload data from files: any bytes read as the list of assets a shared-assets file loads first.
// Nothing may crash or read outside the input, and no list may hold more entries than the input had
// bytes for (a forged count must not make a huge list).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/ObjectBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    PreloadData* preload = CreateObjectFromCode<PreloadData>(kAwakeDefault);
    ReadObjectFromVector(*preload, bytes);
    // A reference takes 12 bytes on disk (file index and 64-bit path identifier).
    if (preload->GetAssets().size() * 12 > size)
        std::abort();
    DestroySingleObject(preload);
    return 0;
}
