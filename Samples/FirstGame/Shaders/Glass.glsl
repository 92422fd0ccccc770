// A see-through tint over the texture: drawn after the opaque objects, blended over them, and
// leaving the depth buffer alone so that what lies behind still shows.
#shader "Samples/Glass"
#property _MainTex texture white "Base (RGB)"
#property _Color color 1 1 1 0.5 "Tint (alpha: opacity)"
#tag Queue Transparent
#tag RenderType Transparent
#pass MAIN
#passtag LightMode Always
#sampler _MainTex 0
#blend SrcAlpha OneMinusSrcAlpha
#zwrite Off
#cull Off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 vUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vUV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Color; }
#endif
