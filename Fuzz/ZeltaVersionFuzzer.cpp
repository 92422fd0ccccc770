// Engine versions are read from the build settings of a game's data. Checks that parsing never
// crashes and that the order is a strict weak order over the parsed values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Runtime/Misc/ZeltaVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t half = size / 2;
    const ZeltaVersion a(text.substr(0, half));
    const ZeltaVersion b(text.substr(half));
    if (a < b && b < a)
        std::abort();
    if ((a == b) != (!(a < b) && !(b < a)))
        std::abort();
    // A version's own text form reads back as the same version, except experimental builds, whose
    // build number is not part of their text.
    if (a.GetReleaseType() != ZeltaVersion::kExperimental && ZeltaVersion(a.ToString().c_str()) != a)
        std::abort();
    return 0;
}
