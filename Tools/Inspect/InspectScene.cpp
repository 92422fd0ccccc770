// zelta-inspect scene FILE [--data DIR] [--json]: loads every object of a serialized file through
// the persistent manager, with DIR (by default the file's folder) as the data folder its references
// resolve in, and prints the game-object hierarchy with each object's components; with
// --json, every loaded object with its fields as its class read them.
#include "Tools/Inspect/InspectScene.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/ConsoleOutput.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/Common/ToolText.h"
#include "Tools/Inspect/InspectCommands.h"

namespace fs = std::filesystem;

ZeltaStr EscapeInspectName(const char* name)
{
    ZeltaStr out;
    for (const char* c = name; *c != '\0'; ++c)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '\\')
            out += "\\\\";
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\t')
            out += "\\t";
        else if (byte == '\r')
            out += "\\r";
        else if (byte < 0x20 || byte == 0x7f)
        {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
            out += escape;
        }
        else
            out += *c;
    }
    return out;
}

LoadedObjectList CollectLoadedObjects()
{
    PersistentManager& manager = GetPersistentManager();
    ObjectList live;
    FindObjectsOfType(&ZeltaTypes::Object, live);
    LoadedObjectList loaded;
    for (Object* object : live)
    {
        SerializedObjectIdentifier identifier;
        if (manager.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
            loaded.push_back({object, identifier.serializedFileIndex, identifier.localIdentifierInFile});
    }
    std::sort(loaded.begin(), loaded.end(),
              [](const LoadedObject& a, const LoadedObject& b) {
                  return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex
                                                    : a.localIdentifier < b.localIdentifier;
              });
    return loaded;
}

namespace
{
const char kUsage[] = "FILE [--data DIR] [--json]";

// The object model as the player brings it up: classes, their derivation indices, their class
// callbacks (the transform installs the hierarchy game objects walk) and the message handlers.
void StartObjectModel()
{
    RegisterAllClasses();
    TypeManager& types = TypeManager::Get();
    types.InitializeAllTypes();
    MessageHandler& handler = MessageHandler::Get();
    handler.Initialize(types, TypeOf<Object>());
    types.CallInitializeTypes();
    handler.ResolveCallbacks();
}

int64_t LocalIDOf(const Object* object)
{
    return object != nullptr ? GetPersistentManager().GetLocalFileID(object->GetInstanceID()) : 0;
}

void PrintGameObject(GameObject& gameObject, int depth)
{
    const ZeltaStr indent(size_t(depth) * 2, ' ');
    std::printf("%s%s [GameObject %" PRId64 "]%s, layer %d, tag %u\n", indent.c_str(),
                EscapeInspectName(gameObject.GetName()).c_str(), LocalIDOf(&gameObject),
                gameObject.IsSelfActive() ? "" : " (inactive)", gameObject.GetLayer(), gameObject.GetTag());
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
        std::printf("%s  - %s [%" PRId64 "]\n", indent.c_str(), component->GetClassName(),
                    LocalIDOf(component));
    }
    for (int i = 0; i < gameObject.GetChildCount(); ++i)
    {
        if (GameObject* child = gameObject.GetChild(i))
            PrintGameObject(*child, depth + 1);
    }
}

void PrintHierarchy(const char* scenePath, const LoadedObjectList& objects)
{
    size_t gameObjects = 0;
    for (const LoadedObject& loaded : objects)
        gameObjects += loaded.object->IsDerivedFrom(&ZeltaTypes::GameObject) ? 1 : 0;
    std::printf("scene: %s\nloaded objects: %zu\ngame objects: %zu\n", EscapeInspectName(scenePath).c_str(),
                objects.size(), gameObjects);
    for (const LoadedObject& loaded : objects)
    {
        if (!loaded.object->IsDerivedFrom(&ZeltaTypes::GameObject))
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(loaded.object);
        if (gameObject.GetParent() == nullptr)
            PrintGameObject(gameObject, 1);
    }
    // Managers, assets, and components that no game object lists.
    bool header = false;
    PersistentManager& manager = GetPersistentManager();
    for (const LoadedObject& loaded : objects)
    {
        Object& object = *loaded.object;
        if (object.IsDerivedFrom(&ZeltaTypes::GameObject))
            continue;
        if (object.IsDerivedFrom(&ZeltaTypes::Component))
        {
            const GameObject* owner = static_cast<Zelta::Component&>(object).GetGameObjectPtr();
            if (owner != nullptr && owner->GetComponentIndex(static_cast<Zelta::Component*>(&object)) != -1)
                continue;
        }
        if (!header)
            std::printf("other objects:\n");
        header = true;
        std::printf("  %s [%" PRId64 "] in %s", object.GetClassName(), loaded.localIdentifier,
                    EscapeInspectName(manager.PathIDToPathNameInternal(loaded.fileIndex).c_str()).c_str());
        if (object.GetName()[0] != '\0')
            std::printf(" \"%s\"", EscapeInspectName(object.GetName()).c_str());
        std::printf("\n");
    }
}

bool ParseArguments(char** arguments, const char*& file, const char*& data, bool& json)
{
    file = nullptr;
    data = nullptr;
    json = false;
    for (char** argument = arguments; *argument != nullptr; ++argument)
    {
        if (std::strcmp(*argument, "--json") == 0)
            json = true;
        else if (std::strcmp(*argument, "--data") == 0 && argument[1] != nullptr && data == nullptr)
            data = *++argument;
        else if ((*argument)[0] != '-' && file == nullptr)
            file = *argument;
        else
            return false;
    }
    return file != nullptr && (data == nullptr || data[0] != '\0');
}

// The data folder and the file's path as the persistent manager names it: relative to the data
// folder when the file lies inside it, else the file's own absolute path (remapped below).
bool ResolvePaths(const char* file, const char* data, ZeltaStr& dataFolder, ZeltaStr& stored, bool& remap)
{
    std::error_code error;
    const fs::path filePath = fs::weakly_canonical(fs::absolute(file, error), error);
    if (error || !fs::is_regular_file(filePath, error))
    {
        std::fprintf(stderr, "zelta-inspect: '%s' %s\n", EscapeName(file).c_str(),
                     fs::exists(filePath, error) ? "is not a regular file" : "does not exist");
        return false;
    }
    const fs::path folder =
        data != nullptr ? fs::weakly_canonical(fs::absolute(data, error), error) : filePath.parent_path();
    if (error || !fs::is_directory(folder, error))
    {
        std::fprintf(stderr, "zelta-inspect: '%s' is not a folder\n", EscapeName(data).c_str());
        return false;
    }
    dataFolder = folder.string().c_str();
    const fs::path relative = filePath.lexically_relative(folder);
    remap = relative.empty() || *relative.begin() == "..";
    stored = (remap ? filePath : relative).string().c_str();
    return true;
}

// Destroys what the load produced, so that the files close before the file system stops.
void UnloadEverything()
{
    const LoadedObjectList objects = CollectLoadedObjects();
    std::vector<int32_t> roots, rest;
    for (const LoadedObject& loaded : objects)
    {
        const bool isGameObject = loaded.object->IsDerivedFrom(&ZeltaTypes::GameObject);
        if (isGameObject && static_cast<GameObject*>(loaded.object)->GetParent() == nullptr)
            roots.push_back(loaded.object->GetInstanceID());
        else
            rest.push_back(loaded.object->GetInstanceID());
    }
    for (int32_t id : roots)
    {
        if (Object* root = Object::IDToPointer(id))
            DestroyObjectHighLevel(root, true);
    }
    for (int32_t id : rest)
    {
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    }
    CleanupPersistentManager();
}

int RunScene(char** arguments)
{
    const char* file = nullptr;
    const char* data = nullptr;
    bool json = false;
    if (!ParseArguments(arguments, file, data, json))
    {
        std::fprintf(stderr, "usage: zelta-inspect scene %s\n", kUsage);
        return 2;
    }
    ZeltaStr dataFolder, stored;
    bool remap = false;
    if (!ResolvePaths(file, data, dataFolder, stored, remap))
        return 1;
    // Everything the engine says while loading is a diagnostic: results alone go to standard output.
    SetConsoleFile(stderr);
    StartObjectModel();
    InitPathNamePersistentManager(dataFolder.c_str());
    PersistentManager& manager = GetPersistentManager();
    // A file outside the data folder is opened by its own path; its references still resolve in
    // the data folder.
    if (remap)
        manager.SetPathRemap(stored.c_str(), stored.c_str());
    // A game's script records live in its global assets, which the player loads before any scene: a
    // behaviour of the scene finds its script there, loaded, as it does in the player.
    const ZeltaStr globalAssets = "globalgamemanagers.assets";
    if (stored != globalAssets && std::filesystem::is_regular_file((dataFolder + "/" + globalAssets).c_str()))
        manager.LoadFileCompletely(globalAssets.c_str());
    int result = 0;
    if (!manager.LoadFileCompletely(stored.c_str()))
    {
        std::fprintf(stderr, "zelta-inspect: %s\n",
                     manager.GetLoadErrorMessageFromPath(stored.c_str()).c_str());
        result = 1;
    }
    else
    {
        const LoadedObjectList objects = CollectLoadedObjects();
        if (json)
            result = PrintLoadedObjectsJson(stdout, stored.c_str(), objects) ? 0 : 1;
        else
            PrintHierarchy(stored.c_str(), objects);
    }
    std::fflush(stdout);
    UnloadEverything();
    SetConsoleFile(nullptr);
    return result;
}

const InspectCommandRegistration
    s_Scene({"scene", kUsage,
             "loads a serialized file through the persistent manager (references resolve "
             "in DIR, by default the file's folder) and prints its game-object hierarchy "
             "with the components; with --json every loaded object with its fields as the "
             "engine read them",
             -1, RunScene});
} // namespace
