#pragma once
// The fixed-function state of a shader pass (blend, depth, culling) set on the device, with values
// that name a material property read from the material.
class GfxDevice;
class Material;
struct SerializedShaderState;

void ApplyPassRenderState(GfxDevice& device, const SerializedShaderState& state, const Material& material);
// The device's defaults: opaque, depth tested and written, back faces culled.
void ApplyDefaultRenderState(GfxDevice& device);
