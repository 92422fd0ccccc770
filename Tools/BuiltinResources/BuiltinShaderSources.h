#pragma once
// The GLSL of the built-in shaders, one text with VERTEX and FRAGMENT blocks each, as the GLES
// device compiles it (GLSL ES 1.00, taken by both OpenGL ES 2 and 3).
namespace builtin
{
struct BuiltinShaderSource
{
    const char* name; // the shader's name ("Hidden/InternalErrorShader", ...)
    const char* glsl;
    bool hasColor;     // a "_Color" property (white)
    bool hasMainTex;   // a "_MainTex" property (white)
    const char* queue; // the "Queue" tag, or null
};

const BuiltinShaderSource& GetErrorShaderSource();
const BuiltinShaderSource& GetClearShaderSource();
const BuiltinShaderSource& GetColoredShaderSource();
const BuiltinShaderSource& GetDefaultShaderSource();
const BuiltinShaderSource& GetUnlitTextureShaderSource();
const BuiltinShaderSource& GetUnlitColorShaderSource();
} // namespace builtin
