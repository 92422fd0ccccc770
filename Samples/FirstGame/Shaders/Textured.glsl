// The sample's one shader: its texture, tinted, lit by a fixed direction.
#shader "Samples/Textured"
#property _MainTex texture white "Base (RGB)"
#property _Color color 1 1 1 1 "Tint"
#tag Queue Geometry
#tag RenderType Opaque
#pass MAIN
#passtag LightMode Always
#sampler _MainTex 0
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 zelta_ObjectToWorld;
varying vec2 vUV;
varying float vLight;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec3 normal = normalize((zelta_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);
    vLight = 0.35 + 0.65 * max(dot(normal, normalize(vec3(0.4, 0.8, -0.45))), 0.0);
    vUV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 vUV;
varying float vLight;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Color * vLight; }
#endif
