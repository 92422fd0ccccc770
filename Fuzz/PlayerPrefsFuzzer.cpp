// The preferences file is read from the persistent data folder, which other programs on the device
// can write. Checks that reading never crashes and that whatever was read saves and reads back to
// the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Runtime/Misc/XmlOptions.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameValue(const PrefValue& a, const PrefValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case PrefValue::kInt:
        return a.intValue == b.intValue;
    // Bit for bit, so that NaN compares with itself.
    case PrefValue::kFloat:
        return std::memcmp(&a.floatValue, &b.floatValue, sizeof(float)) == 0;
    default:
        return a.stringValue == b.stringValue;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlOptions first;
    if (!first.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    XmlOptions second;
    Check(second.LoadFromText(first.GetAsString()));
    Check(first.GetValues().size() == second.GetValues().size());
    for (const auto& entry : first.GetValues())
    {
        const auto found = second.GetValues().find(entry.first);
        Check(found != second.GetValues().end());
        Check(SameValue(entry.second, found->second));
    }
    return 0;
}
