#pragma once
// A pass's render state on the device: blend, depth, raster and stencil built from its description,
// each value a constant or the named property of the material (or the renderer's block over it).
#include "Runtime/Shaders/Serialized/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
struct GfxBlendState;
struct GfxDepthState;
struct GfxRasterState;
struct GfxStencilState;

namespace Tessark
{
// The value: the first of the sheets (may be null) holding the named float, else the constant.
float ResolveStateValue(const SerializedShaderFloatValue& value, const ShaderPropertySheet* const* sheets,
                        int count);

struct ResolvedShaderState
{
    GfxBlendState* blend;
    GfxDepthState* depth;
    GfxRasterState* raster;
    GfxStencilState* stencil;
    int stencilRef;
};
void ResolveShaderState(const SerializedShaderState& state, const ShaderPropertySheet* const* sheets,
                        int count, ResolvedShaderState& out);
// Builds the four state objects (the device keeps one per description) and sets them.
void ApplyShaderState(const SerializedShaderState& state, const ShaderPropertySheet* const* sheets, int count,
                      GfxDevice& device);
} // namespace Tessark
