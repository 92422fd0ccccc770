#pragma once
// The OpenGL ES declarations of the back end: types, enumerations and prototypes, used only to name
// the entry points of the ApiGLES table. Nothing outside Runtime/GfxDevice/opengles includes this.
#include <GLES3/gl32.h>
// The extension header needs the core one before it.
#include <GLES2/gl2ext.h>
