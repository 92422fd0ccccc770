/*
 * Maps the short names of built-in objects to the file, path ID and type that a build reference
 * needs. One constant table holds the rows, and both the lookup and the listing for error messages
 * walk it, so a new row can be found and listed at once.
 */
#include "Tools/Build/BuiltinReferences.h"

#include <cstring>

#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Misc/BuiltinResourceIDs.h"

namespace
{
// The player maps these two paths to the files in its data folder's "Resources".
constexpr const char* kDefaultResources = "Library/zelta default resources";
constexpr const char* kExtraResources = builtin::kExtraResourcePath;

struct BuiltinObject
{
    const char* name;
    const char* file;
    int64_t pathID;
    const char* className;
};

const BuiltinObject kBuiltinObjects[] = {
    {"Cube", kDefaultResources, builtin::kCubeMesh, "Mesh"},
    {"Sphere", kDefaultResources, builtin::kNewSphereMesh, "Mesh"},
    {"Plane", kDefaultResources, builtin::kNewPlaneMesh, "Mesh"},
    {"Quad", kDefaultResources, builtin::kQuadMesh, "Mesh"},
    {"Cylinder", kDefaultResources, builtin::kNewCylinderMesh, "Mesh"},
    {"Capsule", kDefaultResources, builtin::kNewCapsuleMesh, "Mesh"},
    {"Default-Material", kExtraResources, builtin::kDefaultMaterial, "Material"},
    {"Zelta/Default", kExtraResources, builtin::kDefaultShader, "Shader"},
    {"Unlit/Texture", kExtraResources, builtin::kUnlitTextureShader, "Shader"},
    {"Unlit/Color", kExtraResources, builtin::kUnlitColorShader, "Shader"},
    {"white", kExtraResources, builtin::kWhiteTexture, "Texture2D"},
    {"black", kExtraResources, builtin::kBlackTexture, "Texture2D"},
    {"grey", kExtraResources, builtin::kGreyTexture, "Texture2D"},
    {"bump", kExtraResources, builtin::kBumpTexture, "Texture2D"},
};
} // namespace

// Names match by exact case and the first match wins: "Cube" is found, "cube" is not. `name` must
// not be null, and must come without the "builtin:" prefix.
bool FindBuiltinReference(const char* name, BuildTarget& target)
{
    for (const BuiltinObject& object : kBuiltinObjects)
    {
        if (std::strcmp(object.name, name) == 0)
        {
            target.file = object.file;
            target.pathID = object.pathID;
            target.type = RTTI::FindTypeByName(object.className);
            // A matching row whose class is not registered also gives false. The file and path ID
            // are already written by then, so callers should use `target` only after true.
            return target.type != nullptr;
        }
    }
    return false;
}

ZeltaStr ListBuiltinReferences()
{
    ZeltaStr list;
    // The separator is empty only while the list is, which gives "Cube, Sphere" with no comma at
    // either end.
    for (const BuiltinObject& object : kBuiltinObjects)
        list += ZeltaStr(list.empty() ? "" : ", ") + object.name;
    return list;
}
