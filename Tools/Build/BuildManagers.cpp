// The global game managers. Each slot the engine knows a class for is written, from the project's
// settings section when it has one and from the class's defaults otherwise; the build settings'
// scene list and the script manager's records come from the project itself.
#include <cstdio>

#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Tools/Build/BuildContext.h"
#include "Tools/Build/BuildSteps.h"

namespace
{
// One row per manager. The key ties a class to its section in the project's JSON; rows with a null
// key are written without any authored fields.
struct ManagerSlot
{
    // The object's path ID is this plus 1, so PlayerSettings gets 1 and BuildSettings 11. A slot
    // whose class is missing leaves its path ID unused instead of shifting the later ones.
    int slot;
    const char* className;
    const char* projectKey; // null: not authored in the project
};

// The slots of the manager table that hold global managers (indices 0 to 23).
const ManagerSlot kManagerSlots[] = {
    {0, "PlayerSettings", "player"},
    {1, "InputManager", "input"},
    {2, "TagManager", "tags"},
    {3, "AudioManager", "audio"},
    {4, "ScriptMapper", nullptr},
    {5, "MonoManager", nullptr},
    {6, "GraphicsSettings", "graphics"},
    {7, "TimeManager", "time"},
    {8, "DelayedCallManager", nullptr},
    {9, "PhysicsManager", "physics"},
    {10, "BuildSettings", "build"},
    {11, "QualitySettings", "quality"},
    {12, "ResourceManager", nullptr},
    {13, "NetworkManager", nullptr},
    {14, "MasterServerInterface", nullptr},
    {15, "NavMeshProjectSettings", nullptr},
    {16, "Physics2DSettings", nullptr},
    {17, "ZeltaAdsManager", nullptr},
    {18, "ClusterInputManager", nullptr},
    {19, "RuntimeInitializeOnLoadManager", nullptr},
    {20, "CloudWebServicesManager", nullptr},
    {21, "ZeltaAnalyticsManager", nullptr},
    {22, "ZeltaConnectSettings", nullptr},
    {23, "CrashReportManager", nullptr},
};

// A class can be known by name and still not be instantiable, so an abstract class or one without
// a factory counts as missing too.
bool CanMake(const char* className)
{
    const RTTI* type = RTTI::FindTypeByName(className);
    return type != nullptr && !type->IsAbstract() && type->GetFactory() != nullptr;
}

// The preload list: a named object holding references to what a file's users load first.
struct PreloadDataRecord
{
    ZeltaStr m_Name;
    std::vector<PPtr<Object>> m_Assets;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the fields in the generated type tree, and the
        // names are what the JSON members are matched by: "m_Assets" has to agree with the key
        // AddPreloadData sets.
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Assets, "m_Assets");
    }
};

// Turns the targets into file ID and path ID pairs under "m_Assets" and adds them to `file` as an
// object with path ID 1, whichever of the two layouts is used. Path ID 1 of such a file is
// therefore taken. An empty target list still produces an object.
bool AddPreloadData(BuildContext& context, BuildFile& file, const BuildVector<BuildTarget>& targets)
{
    rapidjson::Document fields;
    fields.SetObject();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const BuildTarget& target : targets)
    {
        rapidjson::Value reference(rapidjson::kObjectType);
        // The file ID depends on the file that holds the reference: 0 for a target in `file`
        // itself, 1 for one in its first external.
        reference.AddMember("m_FileID", file.FileIDOf(target.file), fields.GetAllocator());
        reference.AddMember("m_PathID", target.pathID, fields.GetAllocator());
        list.PushBack(reference, fields.GetAllocator());
    }
    fields.AddMember("m_Assets", list, fields.GetAllocator());
    // With the engine's own class its layout is written; without it, the record above.
    if (CanMake("PreloadData"))
        return context.AddObjectFromJson(file, 1, "PreloadData", nullptr, &fields,
                                         file.name + ", preload list");
    // The tree does not depend on the targets, so it is generated once and shared by the preload
    // objects of later calls.
    static std::shared_ptr<TypeTree> s_Tree;
    if (s_Tree == nullptr)
    {
        s_Tree = std::make_shared<TypeTree>(kMemTypeTree);
        PreloadDataRecord record;
        GenerateTypeTreeForValue(record, "PreloadData", *s_Tree, kTransferPersistentIDs);
    }
    BuildObject object;
    object.pathID = 1;
    object.classID = 150;
    object.tree = s_Tree;
    ZeltaStr error;
    // The object joins the file only after its bytes were written, so a failure leaves no
    // half-filled entry in `file`.
    if (!WriteObjectBytesFromJson(*s_Tree, nullptr, 0, &fields, nullptr, object.bytes, error))
        return context.Fail(file.name, error);
    file.objects.push_back(std::move(object));
    return true;
}
} // namespace

// Reads context.sceneNames, context.scripts and context.gameAssembly, so the scenes and scripts
// must be built before this. Run ahead of BuildScenes, it would write an empty scene list.
bool BuildManagers(BuildContext& context)
{
    context.Progress("settings managers");
    BuildFile& file = context.GetFile(kGlobalManagersFile);
    // Settings belong to no scene, so names in them must not resolve against the objects of one.
    context.SetCurrentScene(nullptr);
    for (const ManagerSlot& slot : kManagerSlots)
    {
        const rapidjson::Value* fields = nullptr;
        if (slot.projectKey != nullptr && context.project.HasMember(slot.projectKey))
            fields = &context.project[slot.projectKey];
        // A class this engine lacks is skipped quietly unless the project has a section for it;
        // then the build fails, because the authored settings would otherwise be lost without a
        // word.
        if (!CanMake(slot.className))
        {
            if (fields != nullptr)
                return context.Fail(ZeltaStr("\"") + slot.projectKey + "\"",
                                    ZeltaStr("this engine build has no ") + slot.className);
            continue;
        }
        // Values placed here override the same fields in the project's section.
        rapidjson::Document automatic;
        automatic.SetObject();
        auto& allocator = automatic.GetAllocator();
        // The scenes keep the order of sceneNames, which is also the order of the level files: a
        // first scene "Main" becomes "Assets/Main.scene" and its data is in level0.
        if (slot.slot == 10)
        {
            rapidjson::Value scenes(rapidjson::kArrayType);
            for (const ZeltaStr& scene : context.sceneNames)
                scenes.PushBack(rapidjson::Value(("Assets/" + scene + ".scene").c_str(), allocator),
                                allocator);
            automatic.AddMember("scenes", scenes, allocator);
            // The class's own default version is older than any data the player accepts.
            automatic.AddMember("m_Version", rapidjson::StringRef(kZeltaEngineVersion), allocator);
        }
        // The script names come out in the map's sorted order, the same order in which
        // BuildPreloadData lists the script objects. The game assembly is named only when scripts
        // were compiled.
        if (slot.slot == 5)
        {
            rapidjson::Value scripts(rapidjson::kArrayType);
            for (const auto& [name, script] : context.scripts)
                scripts.PushBack(rapidjson::Value(name.c_str(), allocator), allocator);
            automatic.AddMember("m_Scripts", scripts, allocator);
            rapidjson::Value assemblies(rapidjson::kArrayType);
            assemblies.PushBack("ZeltaEngine.dll", allocator);
            assemblies.PushBack("ZeltaEditor.dll", allocator);
            if (!context.gameAssembly.empty())
                assemblies.PushBack(rapidjson::StringRef(kGameAssemblyName), allocator);
            automatic.AddMember("m_AssemblyNames", assemblies, allocator);
        }
        // Errors then read like "player" (PlayerSettings) for an authored section, or just the
        // class name for a slot without a key.
        const ZeltaStr where = slot.projectKey != nullptr
                                   ? ZeltaStr("\"") + slot.projectKey + "\" (" + slot.className + ")"
                                   : ZeltaStr(slot.className);
        if (!context.AddObjectFromJson(file, slot.slot + 1, slot.className, fields, &automatic, where))
            return false;
    }
    return true;
}

// Writes a list of all scripts into the global assets file and one list per scene into its shared
// assets file. All assets hang on the first scene's list; later scenes get an empty one. It needs
// sceneNames, the scripts' path IDs and the assets to be complete.
bool BuildPreloadData(BuildContext& context)
{
    BuildVector<BuildTarget> scripts;
    // AddPreloadData uses just the file and the path ID of a target, so the type can stay null.
    for (const auto& [name, script] : context.scripts)
        scripts.push_back({kGlobalAssetsFile, script.pathID, nullptr});
    if (!AddPreloadData(context, context.GetFile(kGlobalAssetsFile), scripts))
        return false;
    BuildVector<BuildTarget> assets;
    for (const auto& [name, asset] : context.assets)
        assets.push_back(asset);
    for (size_t i = 0; i < context.sceneNames.size(); ++i)
    {
        // 40 bytes hold the longest name exactly: 12 letters, up to 20 digits of a 64-bit index, 7
        // for ".assets" and the terminator.
        char name[40];
        std::snprintf(name, sizeof(name), "sharedassets%zu.assets", i);
        if (!AddPreloadData(context, context.GetFile(name), i == 0 ? assets : BuildVector<BuildTarget>()))
            return false;
    }
    return true;
}
