#pragma once
// The built-in textures a shader property names as its default ("white", "black", "grey", "bump"),
// registered by the built-in resources once they are loaded. Unknown names give the white one.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

TextureID GetBuiltinDefaultTexture(const char* name);
void SetBuiltinDefaultTexture(const char* name, TextureID texture);
void ClearBuiltinDefaultTextures();
