#pragma once
// The global property sheet: values every shader reads for properties its material (or the
// renderer's block) does not hold, set by scripts and by the render loops (main thread only).
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace Tessark
{
ShaderPropertySheet& GetGlobalProperties();
// Forgets every global value and frees the sheet (engine clean-up).
void ReleaseGlobalProperties();
} // namespace Tessark
