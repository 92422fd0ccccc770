/*
 * Turns a pass's serialized render state into state set on the device. ApplyShaderState puts
 * blend, depth, raster and stencil descriptions on the stack, ResolveShaderState fills them, and
 * the device then creates and sets one state object from each. The numbers go through
 * ResolveStateValue, so a property sheet can replace a constant by name, and sheets earlier in the
 * array win over later ones. Enumerations and masks are then cut to an integer and clamped to the
 * limit given for their field.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderState.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace Tessark
{
namespace
{
// Truncates toward zero before clamping: with a maximum of 10, 7.9 gives 7, -3 gives 0 and 42
// gives 10.
uint8_t Byte(float v, int maximum)
{
    return uint8_t(std::clamp(int(v), 0, maximum));
}

// An operation with a property name in it is not default even if its constants are, because a
// sheet may supply another value later.
bool IsDefaultStencilOp(const SerializedStencilOp& op)
{
    return op.pass.val == 0 && op.fail.val == 0 && op.zFail.val == 0 && op.comp.val == float(kFuncAlways) &&
           op.pass.name.empty() && op.fail.name.empty() && op.zFail.name.empty() && op.comp.name.empty();
}
} // namespace

float ResolveStateValue(const SerializedShaderFloatValue& value, const ShaderPropertySheet* const* sheets,
                        int count)
{
    if (value.name.empty())
        return value.val;
    const FastPropertyName name(value.name.c_str());
    for (int i = 0; i < count; ++i)
    {
        if (!sheets[i])
            continue;
        // Within one sheet a float beats a vector of the same name, but a vector in an earlier
        // sheet still beats a float in a later one.
        if (const float* f = sheets[i]->FindFloat(name))
            return *f;
        if (const Vector4f* v = sheets[i]->FindVector(name))
            return v->x;
    }
    return value.val;
}

// All four pointers in `out` must point to real objects. Each is reset before it is filled, so
// fields not assigned here hold their defaults whatever the caller left in them.
void ResolveShaderState(const SerializedShaderState& state, const ShaderPropertySheet* const* sheets,
                        int count, ResolvedShaderState& out)
{
    const auto value = [&](const SerializedShaderFloatValue& v)
    { return ResolveStateValue(v, sheets, count); };
    GfxBlendState& blend = *out.blend;
    blend = GfxBlendState();
    for (int i = 0; i < GfxBlendState::kMaxTargets; ++i)
    {
        // Without separate blending every target takes the first one's.
        const SerializedShaderRTBlendState& rt = state.rtBlend[state.rtSeparateBlend ? i : 0];
        GfxBlendTarget& target = blend.renderTarget[i];
        target.srcBlend = Byte(value(rt.srcBlend), 10);
        target.dstBlend = Byte(value(rt.destBlend), 10);
        target.srcBlendAlpha = Byte(value(rt.srcBlendAlpha), 10);
        target.dstBlendAlpha = Byte(value(rt.destBlendAlpha), 10);
        target.blendOp = Byte(value(rt.blendOp), 255);
        target.blendOpAlpha = Byte(value(rt.blendOpAlpha), 255);
        target.renderTargetWriteMask = Byte(value(rt.colMask), 15);
    }
    if (state.rtSeparateBlend)
        blend.flags |= GfxBlendState::kSeparateMRTBlend;
    if (value(state.alphaToMask) != 0)
        blend.flags |= GfxBlendState::kAlphaToMask;

    *out.depth = GfxDepthState();
    // Tested against zero without truncation, so 0.5 turns depth writing on, while a zTest of 0.5
    // would be cut to 0.
    out.depth->depthWrite = value(state.zWrite) != 0 ? 1 : 0;
    out.depth->depthFunc = Byte(value(state.zTest), kFuncAlways);

    *out.raster = GfxRasterState();
    out.raster->cullMode = std::clamp(int(value(state.culling)), int(kCullOff), int(kCullBack));
    out.raster->depthBias = int(value(state.offsetUnits));
    out.raster->slopeScaledDepthBias = value(state.offsetFactor);

    GfxStencilState& stencil = *out.stencil;
    stencil = GfxStencilState();
    // A side left at its defaults takes the common operation, so a description that sets only that
    // one drives both faces.
    const SerializedStencilOp& front =
        IsDefaultStencilOp(state.stencilOpFront) ? state.stencilOp : state.stencilOpFront;
    const SerializedStencilOp& back =
        IsDefaultStencilOp(state.stencilOpBack) ? state.stencilOp : state.stencilOpBack;
    // Judged on the description, not on the resolved values: a comparison bound to a property
    // keeps the stencil enabled even when the property resolves to kFuncAlways.
    stencil.stencilEnable = !IsDefaultStencilOp(front) || !IsDefaultStencilOp(back);
    stencil.readMask = Byte(value(state.stencilReadMask), 255);
    stencil.writeMask = Byte(value(state.stencilWriteMask), 255);
    stencil.stencilFuncFront = Byte(value(front.comp), kFuncAlways);
    stencil.stencilPassOpFront = Byte(value(front.pass), 7);
    stencil.stencilFailOpFront = Byte(value(front.fail), 7);
    stencil.stencilZFailOpFront = Byte(value(front.zFail), 7);
    stencil.stencilFuncBack = Byte(value(back.comp), kFuncAlways);
    stencil.stencilPassOpBack = Byte(value(back.pass), 7);
    stencil.stencilFailOpBack = Byte(value(back.fail), 7);
    stencil.stencilZFailOpBack = Byte(value(back.zFail), 7);
    out.stencilRef = std::clamp(int(value(state.stencilRef)), 0, 255);
}

void ApplyShaderState(const SerializedShaderState& state, const ShaderPropertySheet* const* sheets, int count,
                      GfxDevice& device)
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    ResolvedShaderState resolved{&blend, &depth, &raster, &stencil, 0};
    ResolveShaderState(state, sheets, count, resolved);
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetRasterState(device.CreateRasterState(raster));
    // The reference value is passed beside the state object, not inside its description, so passes
    // that differ only in it have equal stencil descriptions.
    device.SetStencilState(device.CreateStencilState(stencil), resolved.stencilRef);
}
} // namespace Tessark
