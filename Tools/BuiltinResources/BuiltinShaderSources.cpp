/*
 * Keeps the GLSL texts and pairs each with a shader name, property flags and a queue tag. The
 * getters return these records by reference, and BuildBuiltinShader in the generator turns them
 * into shaders. Each text holds both stages, separated by #ifdef, so the stage being compiled has
 * to be defined as VERTEX or FRAGMENT. The flags are kept by hand beside the text and have to
 * follow its uniforms.
 */
#include "Tools/BuiltinResources/BuiltinShaderSources.h"

namespace builtin
{
namespace
{
// Constant magenta that reads no property or texture, so it needs nothing from the material.
const char* const kError = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

// Used by both the clear shader and Unlit/Color, so a change here affects both.
const char* const kColor = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";

// The vertex colour is multiplied by `_Color`, so with the default white property the vertex
// colours show unchanged.
const char* const kVertexColored = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
varying vec4 vColor;
void main() { vColor = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
varying vec4 vColor;
void main() { gl_FragColor = vColor * _Color; }
#endif
)";

// `_MainTex_ST` carries the scale in xy and the offset in zw: a coordinate of 0.5 with scale 2 and
// offset 0.25 samples at 1.25.
const char* const kUnlitTexture = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
varying vec2 vUV;
void main() { vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Color; }
#endif
)";

// Texture and colour under a fixed light from above and in front, in object space: a shaded look
// for new objects without depending on the scene's lights.
const char* const kDefault = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
varying vec2 vUV;
varying float vLight;
void main()
{
    vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vLight = 0.35 + 0.65 * max(dot(normalize(_glesNormal), normalize(vec3(0.3, 0.8, -0.5))), 0.0);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 vUV;
varying float vLight;
void main() { vec4 c = texture2D(_MainTex, vUV) * _Color; gl_FragColor = vec4(c.rgb * vLight, c.a); }
#endif
)";
} // namespace

// Like the other getters, returns a function-local static, built on first use and alive until the
// program ends. That is why the generator's tables can hold references to it.
const BuiltinShaderSource& GetErrorShaderSource()
{
    static const BuiltinShaderSource s{"Hidden/InternalErrorShader", kError, false, false, nullptr};
    return s;
}
// The null queue leaves the tag out, as for the other Hidden shaders.
const BuiltinShaderSource& GetClearShaderSource()
{
    static const BuiltinShaderSource s{"Hidden/InternalClear", kColor, true, false, nullptr};
    return s;
}
const BuiltinShaderSource& GetColoredShaderSource()
{
    static const BuiltinShaderSource s{"Hidden/Internal-Colored", kVertexColored, true, false, nullptr};
    return s;
}
// Both flags are set because kDefault reads `_Color` and `_MainTex`.
const BuiltinShaderSource& GetDefaultShaderSource()
{
    static const BuiltinShaderSource s{"Zelta/Default", kDefault, true, true, "Geometry"};
    return s;
}
const BuiltinShaderSource& GetUnlitTextureShaderSource()
{
    static const BuiltinShaderSource s{"Unlit/Texture", kUnlitTexture, true, true, "Geometry"};
    return s;
}
// `hasMainTex` is false because the shared kColor text declares no sampler.
const BuiltinShaderSource& GetUnlitColorShaderSource()
{
    static const BuiltinShaderSource s{"Unlit/Color", kColor, true, false, "Geometry"};
    return s;
}
} // namespace builtin
