#pragma once
// The state of one build: the project's JSON, the serialized files being assembled in memory, the
// names references resolve by, and the messages the user sees. Every failure names the project
// file, the object and the field it comes from.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/Build/BuildOutput.h"
#include "Tools/Build/JsonObjectBytes.h"

struct RTTI;
class Object;

template <class T>
using BuildVector = std::vector<T, stl_allocator<T, kMemToolsId>>;
template <class K, class V>
using BuildMap = std::map<K, V, std::less<K>, stl_allocator<std::pair<const K, V>, kMemToolsId>>;

inline constexpr const char* kGlobalManagersFile = "globalgamemanagers";
inline constexpr const char* kGlobalAssetsFile = "globalgamemanagers.assets";
inline constexpr const char* kGameAssemblyName = "Assembly-CSharp.dll";
// Where the data folder sits in an application folder, as the host program expects it.
inline constexpr const char* kDataFolderInApp = "resources/Data/";
// Appended to a serialized file's name for its streamed resource image.
inline constexpr const char* kStreamedImageExtension = ".resS";
inline constexpr int kScriptBehaviourClassID = 114;

// One object of a serialized file being assembled: bytes laid out by `tree`, or a live engine object
// written by the engine's writer (imported assets with bulk data).
struct BuildObject
{
    int64_t pathID = 0;
    int32_t classID = 0;
    std::shared_ptr<TypeTree> tree;
    dynamic_array<uint8_t> bytes{kMemTools};
    int scriptTypeIndex = -1; // into BuildFile::scriptTypes
    Object* live = nullptr;   // owned by the build until it is written
};

struct BuildFile
{
    ZeltaStr name; // below the data folder
    BuildVector<ZeltaStr> externals;
    BuildVector<BuildObject> objects;
    // (file ID, path ID) of each script a behaviour of this file uses.
    BuildVector<std::pair<int32_t, int64_t>> scriptTypes;
    bool resourceImages = false;
    // The file's streamed resource image (written as "<name>.resS"): texture images the objects
    // point at through their StreamingInfo.
    dynamic_array<uint8_t> streamedImage{kMemTools};

    // The file ID `target` has in this file (0 for this file, else its external's index + 1).
    int32_t FileIDOf(const ZeltaStr& target);
};

// Something a reference may name: where it is stored and its class.
struct BuildTarget
{
    ZeltaStr file;
    int64_t pathID = 0;
    const RTTI* type = nullptr;
    ZeltaStr script; // the script class of a script behaviour
};

// A scene's game object with its components, for references by name.
struct BuildGameObject
{
    BuildTarget gameObject;
    BuildVector<BuildTarget> components;
};

// One compiled script class: its serialized fields as the engine lays them out.
struct BuildScriptClass
{
    ZeltaStr className;
    ZeltaStr nameSpace;
    int64_t pathID = 0; // of its MonoScript in the global assets file
    bool isBehaviour = false;
    std::shared_ptr<TypeTree> fieldTree; // children are the managed fields, in order
};

class BuildContext : public JsonReferenceResolver
{
public:
    BuildContext(const ZeltaStr& projectFolder, const ZeltaStr& projectFile, bool verbose);
    ~BuildContext() override;

    // Messages. Fail returns false so callers can `return context.Fail(...)`.
    void Progress(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Fail(const ZeltaStr& object, const ZeltaStr& message);
    const ZeltaStr& GetFirstError() const { return m_FirstError; }

    // "Models/cube.gltf" of the project as a path on disk; false (with the error) for a path that
    // leaves the project folder.
    bool ProjectPath(const char* relative, const ZeltaStr& object, ZeltaStr& path);

    BuildFile& GetFile(const ZeltaStr& name);
    BuildVector<std::unique_ptr<BuildFile>>& GetFiles() { return m_Files; }

    // Adds the object made from `className` with `fields` (JSON or null) under `pathID` to `file`.
    // `automatic` are fields the builder sets itself (they win over the JSON). `object` names the
    // object in errors.
    bool AddObjectFromJson(BuildFile& file, int64_t pathID, const char* className,
                           const rapidjson::Value* fields, const rapidjson::Value* automatic,
                           const ZeltaStr& object);

    // References: resolved against the file being written and the current scene.
    bool Resolve(const char* pptrClass, const char* text, int32_t& fileID, int64_t& pathID,
                 ZeltaStr& error) override;
    void SetCurrentFile(BuildFile* file) { m_CurrentFile = file; }
    void SetCurrentScene(BuildMap<ZeltaStr, BuildGameObject>* scene) { m_CurrentScene = scene; }

    rapidjson::Document project;
    ZeltaStr projectFolder;
    ZeltaStr projectFile;
    BuildOutput output;
    BuildMap<ZeltaStr, BuildTarget> assets;
    BuildMap<ZeltaStr, BuildScriptClass> scripts;
    BuildVector<ZeltaStr> sceneNames;
    // The compiled game assembly (empty without scripts) and the core assembly it was built against.
    dynamic_array<uint8_t> gameAssembly{kMemTools};
    // Its debug symbols, so that logged exceptions and script logs name the file and line.
    dynamic_array<uint8_t> gameAssemblySymbols{kMemTools};
    ZeltaStr engineAssemblyPath;

private:
    BuildVector<std::unique_ptr<BuildFile>> m_Files;
    BuildFile* m_CurrentFile = nullptr;
    BuildMap<ZeltaStr, BuildGameObject>* m_CurrentScene = nullptr;
    ZeltaStr m_FirstError;
    bool m_Verbose;
};
