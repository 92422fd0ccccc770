#pragma once
// The attributes recorded by SDL_GLES_SetAttribute for the next video mode, and the EGL config
// request they amount to.
#include "Platform/SDL/SDLVideo.h"

// A value of kAnyValue means "not requested": any config value is accepted.
constexpr int kAnyValue = -1;

struct EGLConfigRequest
{
    int bufferSize = kAnyValue;
    int redSize = kAnyValue;
    int greenSize = kAnyValue;
    int blueSize = kAnyValue;
    int alphaSize = kAnyValue;
    int luminanceSize = kAnyValue;
    int depthSize = kAnyValue;
    int stencilSize = kAnyValue;
    int sampleBuffers = 0;
    int samples = 0;
    int clientVersion = 2;
};

bool SetGLESAttribute(int attribute, int value);
bool GetGLESAttribute(int attribute, int* value);
void ResetGLESAttributes();

// The request for a mode of bitsPerPixel (16 or 32): colour sizes default to 5/6/5 or 8/8/8 when not
// set, multisampling to off and the client version to 2; the rest must match only when set.
EGLConfigRequest MakeConfigRequest(int bitsPerPixel);
