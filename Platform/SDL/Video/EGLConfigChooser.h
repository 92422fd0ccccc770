#pragma once
// Picks the EGL config that matches a request exactly. EGL's own chooser treats sizes as minimums and
// lists deeper configs first, so its first answer is not the mode that was asked for.
#include "Platform/SDL/Video/GLESAttributes.h"

#include <EGL/egl.h>

// surfaceBit is EGL_PBUFFER_BIT or EGL_WINDOW_BIT. Among several exact matches (attributes that were
// not requested) the one with the fewest bits wins. Returns false when none matches.
bool ChooseExactConfig(EGLDisplay display, const EGLConfigRequest& request, EGLint surfaceBit,
                       EGLConfig* out);

// The renderable-type bit of an ES client version (1, 2 or 3), or 0 for any other version.
EGLint RenderableBitForClientVersion(int version);
