// Script names that come from the game's data: script class identifiers ("assembly:namespace:class")
// and the assembly names of the script manager, which are joined into file paths. Checks that
// nothing crashes, that a split identifier builds back to the same parts, and that a name accepted
// as an assembly file name cannot leave the assembly folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* id = text.c_str();
    ZeltaStr assembly, nameSpace, className;
    if (SplitScriptClassId(id, assembly, nameSpace, className))
    {
        Check(!assembly.empty() && !className.empty());
        Check(assembly.size() >= 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0);
        ZeltaStr assembly2, nameSpace2, className2;
        Check(SplitScriptClassId(
            BuildScriptClassId(assembly.c_str(), nameSpace.c_str(), className.c_str()).c_str(), assembly2,
            nameSpace2, className2));
        Check(assembly2 == assembly && nameSpace2 == nameSpace && className2 == className);
    }
    if (IsSafeAssemblyName(id))
    {
        Check(id[0] != '\0' && id[0] != '/');
        Check(std::strchr(id, '/') == nullptr && std::strchr(id, '\\') == nullptr);
        Check(std::strstr(id, "..") == nullptr);
    }
    return 0;
}
