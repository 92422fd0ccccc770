/*
 * Pairs the engine's blend, depth, stencil and raster descriptions with the GL enums they
 * translate to. The Create functions of GfxDeviceGLES fill one object per distinct description and
 * cache it. The Set functions cast the base pointer back to these types with static_cast and bind
 * the result, so a state object made by another kind of device must not reach them.
 */
#pragma once
// The GLES device's state objects: the engine's descriptions with their GL values translated once.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

struct DeviceBlendStateGLES : DeviceBlendState
{
    // One slot per render target. Without kSeparateMRTBlend each slot holds the values of target
    // 0, so a reader can index by target without looking at the flag.
    GLenum srcRGB[GfxBlendState::kMaxTargets] = {};
    GLenum dstRGB[GfxBlendState::kMaxTargets] = {};
    GLenum srcAlpha[GfxBlendState::kMaxTargets] = {};
    GLenum dstAlpha[GfxBlendState::kMaxTargets] = {};
    GLenum opRGB[GfxBlendState::kMaxTargets] = {};
    GLenum opAlpha[GfxBlendState::kMaxTargets] = {};
    // One flag for all targets: true as soon as one of them differs from source one, destination
    // zero, add.
    bool blendingEnabled = false;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    GLenum depthFunc = GL_ALWAYS;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    // Front and back faces are kept apart because GL takes them separately, through
    // glStencilFuncSeparate and glStencilOpSeparate. The defaults pass every test and leave the
    // stencil values as they are.
    GLenum funcFront = GL_ALWAYS, passFront = GL_KEEP, failFront = GL_KEEP, zfailFront = GL_KEEP;
    GLenum funcBack = GL_ALWAYS, passBack = GL_KEEP, failBack = GL_KEEP, zfailBack = GL_KEEP;
};

// Adds nothing, since nothing is translated at creation: SetRasterState reads the cull mode and
// the bias from sourceState when it binds.
struct DeviceRasterStateGLES : DeviceRasterState
{
};
