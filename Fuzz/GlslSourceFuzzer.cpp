// Program sources come from shader data: the first line names the define, the rest is the source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nl = input.find('\n');
    const std::string define = nl == std::string::npos ? input : input.substr(0, nl);
    const std::string source = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    std::string remainder;
    const std::string block = glsl::ExtractDefineBlock(define, source, &remainder);
    // A body always holds at least the line break after the define, so an empty result means no block.
    if (block.empty() && remainder != source)
        std::abort();
    // The block and the remainder come from the source and never exceed it together.
    if (block.size() + remainder.size() > source.size())
        std::abort();
    if (!block.empty() && source.find(block) == std::string::npos)
        std::abort();
    glsl::ContainsIdentifier(source, define.c_str());
    return 0;
}
