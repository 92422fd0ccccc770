/*
 * Each setter turns the property name into a FastPropertyName key and writes to one
 * ShaderPropertySheet, which Material::SetPassFast searches before the material's own sheet and
 * the global one.
 */
#pragma once
// Values a renderer lays over its material for one draw, without touching the material.
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class MaterialPropertyBlock
{
public:
    void SetFloat(const char* name, float value) { m_Sheet.SetFloat(Tessark::FastPropertyName(name), value); }
    void SetColor(const char* name, const ColorRGBAf& c)
    {
        // Colours go into the vector storage, so SetColor and SetVector with the same name
        // overwrite each other.
        m_Sheet.SetVector(Tessark::FastPropertyName(name), Vector4f(c.r, c.g, c.b, c.a));
    }
    void SetVector(const char* name, const Vector4f& v)
    {
        m_Sheet.SetVector(Tessark::FastPropertyName(name), v);
    }
    void SetTexture(const char* name, TextureID t) { m_Sheet.SetTexture(Tessark::FastPropertyName(name), t); }
    void Clear() { m_Sheet = ShaderPropertySheet(); }
    const ShaderPropertySheet& GetSheet() const { return m_Sheet; }

private:
    ShaderPropertySheet m_Sheet;
};
