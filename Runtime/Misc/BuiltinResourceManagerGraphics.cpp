// The built-in resources the rendering code needs from the start: the shader drawn for broken
// shaders and the textures shader properties default to.
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderDefaultTextures.h"

bool LoadBuiltinGraphicsResources(BuiltinResourceManager& manager)
{
    bool ok = true;
    if (Shader* error =
            static_cast<Shader*>(manager.GetResource(&ZeltaTypes::Shader, "Internal-ErrorShader.shader")))
        Shader::SetDefault(error);
    else
        ok = false;
    for (const char* name : {"white", "black", "grey", "bump"})
    {
        if (Texture2D* texture = static_cast<Texture2D*>(manager.GetResource(&ZeltaTypes::Texture2D, name)))
            SetBuiltinDefaultTexture(name, texture->GetTextureID());
        else
            ok = false;
    }
    return ok;
}

void ForgetBuiltinGraphicsResources()
{
    Shader::SetDefault(nullptr);
    ClearBuiltinDefaultTextures();
}
