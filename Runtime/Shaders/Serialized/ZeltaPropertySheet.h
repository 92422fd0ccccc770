/*
 * These are the values Material transfers as m_SavedProperties. They are kept apart from the
 * ShaderPropertySheet used for drawing, which is built with them laid over the shader's defaults.
 */
#pragma once
// A material's saved property values as files store them: textures with their scale and offset,
// floats and colours, each by property name.
#include <map>
#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2.h"

struct ZeltaTexEnv
{
    PPtr<Texture> m_Texture;
    // Scale 1 and offset 0 leave texture coordinates unchanged.
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);

    static const char* GetTypeString() { return "ZeltaTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

struct ZeltaPropertySheet
{
    // Three separate maps, so one name may appear in more than one of them. Within a map a name
    // has one value, and entries are walked in name order.
    std::map<std::string, ZeltaTexEnv> m_TexEnvs;
    std::map<std::string, float> m_Floats;
    std::map<std::string, ColorRGBAf> m_Colors;

    static const char* GetTypeString() { return "ZeltaPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
