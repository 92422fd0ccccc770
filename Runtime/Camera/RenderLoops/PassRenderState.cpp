/*
 * Turns a pass's serialized state into blend, depth and raster descriptions, creates a state
 * object from each and sets it on the device. Numbers are looked up by Value, and those that stand
 * for enumerations or masks then go through Enum. Both public functions set all three states, so
 * no blend, depth or raster state of an earlier pass stays behind.
 */
#include "Runtime/Camera/RenderLoops/PassRenderState.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Serialized/SerializedShaderState.h"

namespace
{
float Value(const SerializedShaderFloatValue& v, const Material& material)
{
    // The property wins only when it is named and the material has it; an empty name or an absent
    // property falls back to the number stored in the pass.
    if (!v.name.empty() && material.HasProperty(v.name.c_str()))
        return material.GetFloat(v.name.c_str());
    return v.val;
}

// An enumeration from a float, clamped to the range the device's tables hold.
uint8_t Enum(float value, int maximum)
{
    // The conversion drops the fraction before the clamp: 2.9 gives 2, -3 gives 0, and a value
    // above the maximum gives the maximum.
    const int v = int(value);
    return uint8_t(v < 0 ? 0 : (v > maximum ? maximum : v));
}
} // namespace

void ApplyPassRenderState(GfxDevice& device, const SerializedShaderState& state, const Material& material)
{
    GfxBlendState blend;
    // Without separate blending each target copies entry 0; with it, target i reads entry i.
    const int targets = state.rtSeparateBlend ? GfxBlendState::kMaxTargets : 1;
    for (int i = 0; i < GfxBlendState::kMaxTargets; ++i)
    {
        const SerializedShaderRTBlendState& s = state.rtBlend[i < targets ? i : 0];
        GfxBlendTarget& t = blend.renderTarget[i];
        t.srcBlend = Enum(Value(s.srcBlend, material), kBlendModeCount - 1);
        t.dstBlend = Enum(Value(s.destBlend, material), kBlendModeCount - 1);
        t.srcBlendAlpha = Enum(Value(s.srcBlendAlpha, material), kBlendModeCount - 1);
        t.dstBlendAlpha = Enum(Value(s.destBlendAlpha, material), kBlendModeCount - 1);
        t.blendOp = Enum(Value(s.blendOp, material), kBlendOpBasicCount - 1);
        t.blendOpAlpha = Enum(Value(s.blendOpAlpha, material), kBlendOpBasicCount - 1);
        t.renderTargetWriteMask = Enum(Value(s.colMask, material), kColorWriteAll);
    }
    if (state.rtSeparateBlend)
        blend.flags |= GfxBlendState::kSeparateMRTBlend;
    if (Value(state.alphaToMask, material) != 0.0f)
        blend.flags |= GfxBlendState::kAlphaToMask;
    GfxDepthState depth;
    depth.depthWrite = Value(state.zWrite, material) != 0.0f ? 1 : 0;
    depth.depthFunc = Enum(Value(state.zTest, material), kFuncAlways);
    GfxRasterState raster;
    raster.cullMode = CullMode(Enum(Value(state.culling, material), kCullBack));
    raster.depthBias = int32_t(Value(state.offsetUnits, material));
    raster.slopeScaledDepthBias = Value(state.offsetFactor, material);
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetRasterState(device.CreateRasterState(raster));
}

void ApplyDefaultRenderState(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
}
