#pragma once
// Steps of a build, one file each.
class BuildContext;

// The settings managers into "globalgamemanagers", manager slot i at local file ID i + 1.
bool BuildManagers(BuildContext& context);
// The scenes of "scenes" into "level0"... with their game objects, components and hierarchy.
bool BuildScenes(BuildContext& context);
// The preload lists of "globalgamemanagers.assets" and each "sharedassets<N>.assets".
bool BuildPreloadData(BuildContext& context);
// Assets of "assets": imported models and textures and objects described field by field.
bool BuildAssets(BuildContext& context);
// With "pack": the data folder's serialized files moved into the archive "data.zelta3d".
bool BuildPackedData(BuildContext& context);
// The C# scripts compiled into the game assembly, with one MonoScript record per class.
bool BuildScripts(BuildContext& context);

#include <cstdint>

#include <rapidjson/document.h>

#include "Runtime/Core/ZeltaStr.h"

struct BuildFile;

// A script behaviour of class `script` on the game object at `gameObjectPathID` of `file`.
bool AddScriptBehaviour(BuildContext& context, BuildFile& file, int64_t pathID, const char* script,
                        const rapidjson::Value* fields, int64_t gameObjectPathID, bool enabled,
                        const ZeltaStr& object);

// {"m_FileID": 0, "m_PathID": pathID}: a reference to an object of the same file.
rapidjson::Value LocalReference(int64_t pathID, rapidjson::Document::AllocatorType& allocator);
