#pragma once
// Local identifiers of the objects in the two built-in resource files: "zelta default resources"
// (the fixed table the player and content refer to) and "zelta_builtin_extra" (default material,
// shaders and textures). The generator and the resource manager share these.
#include <cstdint>

namespace builtin
{
// "zelta default resources"
constexpr int64_t kErrorShader = 17;
constexpr int64_t kClearShader = 68;
constexpr int64_t kColoredShader = 69;
constexpr int64_t kSoftTexture = 10001;
constexpr int64_t kCubeMesh = 10202;
constexpr int64_t kNewCylinderMesh = 10206;
constexpr int64_t kNewSphereMesh = 10207;
constexpr int64_t kNewCapsuleMesh = 10208;
constexpr int64_t kNewPlaneMesh = 10209;
constexpr int64_t kQuadMesh = 10210;
constexpr int64_t kSphereMesh = 10200;
constexpr int64_t kCylinderMesh = 10203;
constexpr int64_t kPlaneMesh = 10204;
constexpr int64_t kCapsuleMesh = 10205;

// "zelta_builtin_extra"
constexpr const char* kExtraResourcePath = "Resources/zelta_builtin_extra";
constexpr int64_t kDefaultMaterial = 10;
constexpr int64_t kDefaultShader = 45;
constexpr int64_t kUnlitTextureShader = 46;
constexpr int64_t kUnlitColorShader = 47;
constexpr int64_t kWhiteTexture = 20000;
constexpr int64_t kBlackTexture = 20001;
constexpr int64_t kGreyTexture = 20002;
constexpr int64_t kBumpTexture = 20003;
} // namespace builtin
