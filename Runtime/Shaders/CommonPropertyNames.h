#pragma once
// Property names the engine itself looks up often, made once on first use so that no caller
// interns them again per draw.
#include "Runtime/Shaders/FastPropertyName.h"

namespace Tessark
{
struct CommonPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName mainTexST{"_MainTex_ST"};
    FastPropertyName mainTexTexelSize{"_MainTex_TexelSize"};
    FastPropertyName color{"_Color"};
    FastPropertyName tint{"_Tint"};
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName bumpMap{"_BumpMap"};
    FastPropertyName cube{"_Cube"};
    FastPropertyName specColor{"_SpecColor"};
    FastPropertyName shininess{"_Shininess"};
    FastPropertyName emission{"_Emission"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName lightTextureB0{"_LightTextureB0"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
    FastPropertyName cameraDepthTexture{"_CameraDepthTexture"};
    FastPropertyName lastCameraDepthTexture{"_LastCameraDepthTexture"};
    FastPropertyName cameraDepthNormalsTexture{"_CameraDepthNormalsTexture"};
    FastPropertyName lastCameraDepthNormalsTexture{"_LastCameraDepthNormalsTexture"};
    FastPropertyName srcBlend{"_SrcBlend"};
    FastPropertyName dstBlend{"_DstBlend"};
    FastPropertyName zWrite{"_ZWrite"};
    FastPropertyName zTest{"_ZTest"};
};

// Thread-safe; the names live for the process.
const CommonPropertyNames& GetCommonPropertyNames();
} // namespace Tessark
