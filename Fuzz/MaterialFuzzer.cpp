// Material objects from files: any bytes read as a serialized material, woken and asked for its
// values, keywords and queue. Nothing may crash; references to missing objects read as none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Shaders/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    Material* material = CreateObjectFromCode<Material>(kAwakeDefault);
    if (ReadObjectFromVector(*material, bytes))
    {
        CompletedReadObjectFromVector(*material);
        for (const auto& [name, value] : material->GetSavedProperties().m_Floats)
            if (material->GetFloat(name.c_str()) != value && value == value)
                std::abort();
        material->GetShaderKeywords();
        material->GetActualRenderQueue();
        material->GetTag("RenderType", true);
    }
    DestroySingleObject(material);
    return 0;
}
