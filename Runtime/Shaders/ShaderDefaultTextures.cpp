/*
 * Keeps one texture per built-in name in a fixed table, looked up without regard to case.
 */
#include "Runtime/Shaders/ShaderDefaultTextures.h"

#include <cstring>
#include <strings.h>

namespace
{
const char* const kNames[] = {"white", "black", "grey", "bump", "gray"};
constexpr int kCount = 4;
TextureID s_Textures[kCount];

int IndexOf(const char* name)
{
    // "gray" at index 4 shares slot 2 with "grey". Null matches nothing, so reading gives slot 0
    // and setting does nothing.
    for (int i = 0; i < 5; ++i)
        if (name && strcasecmp(name, kNames[i]) == 0)
            return i == 4 ? 2 : i;
    return -1;
}
} // namespace

TextureID GetBuiltinDefaultTexture(const char* name)
{
    const int index = IndexOf(name);
    return s_Textures[index < 0 ? 0 : index];
}

void SetBuiltinDefaultTexture(const char* name, TextureID texture)
{
    const int index = IndexOf(name);
    if (index >= 0)
        s_Textures[index] = texture;
}

void ClearBuiltinDefaultTextures()
{
    for (TextureID& t : s_Textures)
        t = TextureID();
}
