/*
 * Holds one sheet, created on first use and emptied by swapping with a local that dies on return.
 */
#include "Runtime/Shaders/ShaderGlobals.h"

#include <utility>

namespace Tessark
{
namespace
{
ShaderPropertySheet& Sheet()
{
    static ShaderPropertySheet s_Sheet;
    return s_Sheet;
}
} // namespace

ShaderPropertySheet& GetGlobalProperties()
{
    return Sheet();
}

void ReleaseGlobalProperties()
{
    ShaderPropertySheet empty;
    std::swap(Sheet(), empty);
}
} // namespace Tessark
