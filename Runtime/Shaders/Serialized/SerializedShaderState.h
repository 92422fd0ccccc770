/*
 * Builds a pass's render state out of small value types. SerializedShaderFloatValue pairs a number
 * with a property name, the vector, blend and stencil structs group several of these, and
 * SerializedShaderState gathers them all with tags and a few plain numbers. The member
 * initialisers give the state that holds until a transfer replaces it. As the order of Transfer
 * calls is the stored layout, fields cannot be moved freely.
 */
#pragma once
// The render state of a pass as files store it: every scalar either a constant or the name of a
// material property that supplies it.
#include <cstdint>
#include <map>
#include <string>

// Both the number and the name are transferred each time, so the stored form has the same fields
// whichever of them supplies the value.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    std::string name;

    SerializedShaderFloatValue() = default;
    // Explicit, so a bare number does not turn into a value by accident. The brace form used
    // below, such as `srcBlend{1}`, still works, while `srcBlend = 1` as an initialiser would not
    // compile.
    explicit SerializedShaderFloatValue(float value) : val(value) {}

    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(val, "val");
        transfer.Transfer(name, "name");
    }
};

struct SerializedShaderVectorValue
{
    // Each component has a property name of its own, besides the one for the whole vector, so a
    // vector value carries five names.
    SerializedShaderFloatValue x, y, z, w;
    std::string name;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        transfer.Transfer(name, "name");
    }
};

struct SerializedShaderRTBlendState
{
    // One, zero, add, all channels: opaque drawing.
    SerializedShaderFloatValue srcBlend{1}, destBlend{0}, srcBlendAlpha{1}, destBlendAlpha{0};
    // The mask 15 is 1 + 2 + 4 + 8, one bit for each of the four colour channels.
    SerializedShaderFloatValue blendOp{0}, blendOpAlpha{0}, colMask{15};

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
};

// One set of stencil settings. SerializedShaderState holds three of them, and since each member is
// a SerializedShaderFloatValue, a material property can supply it.
struct SerializedStencilOp
{
    SerializedShaderFloatValue pass{0}, fail{0}, zFail{0}, comp{8};

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
};

struct SerializedTagMap
{
    // The map orders its keys with case, so "Queue" and "queue" can both be present even though
    // Find compares without case.
    std::map<std::string, std::string> tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tags, "tags");
    }
    // The value of `key` compared without case, or null.
    const std::string* Find(const char* key) const;
};

// Part of the stored layout, and tied to kBlendNames below: a larger value would leave null names
// at the end of that table, and a smaller one would not compile.
constexpr int kShaderMaxRenderTargets = 8;

struct SerializedShaderState
{
    std::string m_Name;
    // All eight entries are transferred, whatever rtSeparateBlend holds.
    SerializedShaderRTBlendState rtBlend[kShaderMaxRenderTargets];
    bool rtSeparateBlend = false;
    // Less-or-equal depth test, depth writes, back faces culled.
    SerializedShaderFloatValue zTest{4}, zWrite{1}, culling{2}, offsetFactor{0}, offsetUnits{0},
        alphaToMask{0};
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    // 255 has all eight low bits set, so by default the masks leave out no bit of an 8-bit stencil
    // value.
    SerializedShaderFloatValue stencilReadMask{255}, stencilWriteMask{255}, stencilRef{0};
    SerializedShaderFloatValue fogStart{0}, fogEnd{0}, fogDensity{0};
    SerializedShaderVectorValue fogColor;
    // fogMode, gpuProgramID and m_LOD are plain integers without a name, so no material property
    // can supply them.
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kBlendNames[kShaderMaxRenderTargets] = {
            "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
        transfer.Transfer(m_Name, "m_Name");
        // Each target goes out as a field of its own, "rtBlend0" to "rtBlend7", not as one array.
        for (int i = 0; i < kShaderMaxRenderTargets; ++i)
            transfer.Transfer(rtBlend[i], kBlendNames[i]);
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // Pads after the single-byte flag, as the last call does after `lighting`.
        transfer.Align();
        transfer.Transfer(zTest, "zTest");
        transfer.Transfer(zWrite, "zWrite");
        transfer.Transfer(culling, "culling");
        transfer.Transfer(offsetFactor, "offsetFactor");
        transfer.Transfer(offsetUnits, "offsetUnits");
        transfer.Transfer(alphaToMask, "alphaToMask");
        transfer.Transfer(stencilOp, "stencilOp");
        transfer.Transfer(stencilOpFront, "stencilOpFront");
        transfer.Transfer(stencilOpBack, "stencilOpBack");
        transfer.Transfer(stencilReadMask, "stencilReadMask");
        transfer.Transfer(stencilWriteMask, "stencilWriteMask");
        transfer.Transfer(stencilRef, "stencilRef");
        transfer.Transfer(fogStart, "fogStart");
        transfer.Transfer(fogEnd, "fogEnd");
        transfer.Transfer(fogDensity, "fogDensity");
        transfer.Transfer(fogColor, "fogColor");
        transfer.Transfer(fogMode, "fogMode");
        transfer.Transfer(gpuProgramID, "gpuProgramID");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
        transfer.Transfer(lighting, "lighting");
        transfer.Align();
    }
};
