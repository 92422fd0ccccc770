// Scenes: each game object is written with its components right after it, in the order the project
// lists them; a game object without a Transform gets one first. The hierarchy ("parent") fills the
// transforms' father and children, and each component's owner and each game object's component list
// come from where the project puts them, so they cannot disagree.
#include <algorithm>
#include <cstdio>

#include "Runtime/BaseClasses/RTTI.h"
#include "Tools/Build/BuildContext.h"
#include "Tools/Build/BuildSteps.h"

// File ID 0 means the file that holds the reference, and path ID 0 with it is the null reference,
// as a root transform's father has it. The value's members live in `allocator`, so it must go into
// a document using the same one.
rapidjson::Value LocalReference(int64_t pathID, rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value reference(rapidjson::kObjectType);
    reference.AddMember("m_FileID", 0, allocator);
    reference.AddMember("m_PathID", pathID, allocator);
    return reference;
}

namespace
{
struct SceneComponent
{
    // Points into context.project, which must not change while the nodes are in use. Null for a
    // Transform the project did not list.
    const rapidjson::Value* json;
    ZeltaStr className; // empty for scripts
    // 0 until ReadNodes has the object's full component list and numbers it.
    int64_t pathID;
};

// A game object as read from the project, with the path IDs it will be written under. All nodes of
// a scene are read before the first is written, because a transform refers to its father and
// children by path ID.
struct SceneNode
{
    const rapidjson::Value* json;
    ZeltaStr name;
    int64_t pathID;
    int64_t transformPathID = 0;
    // The parent's name; empty for a root.
    ZeltaStr parent;
    BuildVector<SceneComponent> components;
    // Path IDs of the children's Transforms, not of their game objects.
    BuildVector<int64_t> children; // transforms
};

ZeltaStr Describe(const ZeltaStr& scene, const ZeltaStr& object)
{
    return "scene '" + scene + "', object '" + object + "'";
}

// Works in two passes. The first checks each object, numbers it and its components and enters them
// in `names`; the second links parents and children. Nothing is written here, so errors in the
// hierarchy show up before the scene's first object is added.
bool ReadNodes(BuildContext& context, const rapidjson::Value& objects, const ZeltaStr& scene,
               BuildVector<SceneNode>& nodes, BuildMap<ZeltaStr, BuildGameObject>& names)
{
    const RTTI* transformType = RTTI::FindTypeByName("Transform");
    // Path IDs count up through the scene, each object directly before its components. An object
    // with a Transform and a Camera takes 1, 2 and 3, and the next object starts at 4.
    int64_t next = 1;
    for (const rapidjson::Value& object : objects.GetArray())
    {
        if (!object.IsObject() || !object.HasMember("name") || !object["name"].IsString())
            return context.Fail("scene '" + scene + "'", "every object needs a \"name\" string");
        SceneNode node;
        node.json = &object;
        node.name = object["name"].GetString();
        const ZeltaStr where = Describe(scene, node.name);
        // Parents and references find objects by name, so a name has to be unique within its
        // scene.
        if (names.count(node.name) != 0)
            return context.Fail(where, "two objects of the scene have this name");
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        {
            static const char* const kKeys[] = {"name", "parent", "active", "layer", "components", "fields"};
            bool known = false;
            // Unknown keys fail the build, so a misspelled "components" is reported instead of
            // producing an empty object.
            for (const char* key : kKeys)
                known = known || member->name == key;
            if (!known)
                return context.Fail(where, ZeltaStr("unknown key \"") + member->name.GetString() + "\"");
        }
        if (object.HasMember("parent") && !object["parent"].IsNull())
        {
            if (!object["parent"].IsString())
                return context.Fail(where, "\"parent\" must be the name of another object");
            node.parent = object["parent"].GetString();
        }
        node.pathID = next++;
        BuildGameObject& named = names[node.name];
        // The file is left empty here, and for the components below; BuildScenes fills it in after
        // reading.
        named.gameObject = {"", node.pathID, RTTI::FindTypeByName("GameObject")};
        const rapidjson::Value* components = object.HasMember("components") ? &object["components"] : nullptr;
        if (components != nullptr && !components->IsArray())
            return context.Fail(where, "\"components\" must be an array");
        // The list is looked through once before it is read, because a Transform that has to be
        // added goes in front of the listed components.
        bool hasTransform = false;
        if (components != nullptr)
        {
            for (const rapidjson::Value& component : components->GetArray())
            {
                const bool isClass =
                    component.IsObject() && component.HasMember("class") && component["class"].IsString();
                hasTransform = hasTransform || (isClass && component["class"] == "Transform");
            }
        }
        if (!hasTransform)
            node.components.push_back({nullptr, "Transform", 0});
        if (components != nullptr)
        {
            for (const rapidjson::Value& component : components->GetArray())
            {
                // "script" is tested first, so a component with both keys is taken as a script.
                if (component.IsObject() && component.HasMember("script") && component["script"].IsString())
                    node.components.push_back({&component, ZeltaStr(), 0});
                else if (component.IsObject() && component.HasMember("class") &&
                         component["class"].IsString())
                    node.components.push_back({&component, component["class"].GetString(), 0});
                else
                    return context.Fail(where, "each component needs a \"class\" or a \"script\" name");
            }
        }
        // Numbering waits until the list is complete, so that an added Transform takes the first
        // ID after its game object.
        for (SceneComponent& component : node.components)
        {
            component.pathID = next++;
            // An empty class name marks a script. Its type is looked up as "VudoRuvoviroz", and
            // the script's own class name is kept in the target, where it tells one script
            // component from another.
            const RTTI* type = component.className.empty()
                                   ? RTTI::FindTypeByName("VudoRuvoviroz")
                                   : RTTI::FindTypeByName(component.className.c_str());
            if (type == transformType)
                node.transformPathID = component.pathID;
            named.components.push_back({"", component.pathID, type,
                                        component.className.empty()
                                            ? ZeltaStr((*component.json)["script"].GetString())
                                            : ZeltaStr()});
        }
        nodes.push_back(std::move(node));
    }
    // Parents, and no cycles: each chain of parents must end at a root.
    for (SceneNode& node : nodes)
    {
        if (node.parent.empty())
            continue;
        const auto parent = names.find(node.parent);
        if (parent == names.end())
            return context.Fail(Describe(scene, node.name),
                                "parent '" + node.parent + "' is not an object of the scene");
        // Children are appended in the order the project lists them, whatever the position of the
        // parent.
        for (SceneNode& other : nodes)
        {
            if (other.name == node.parent)
                other.children.push_back(node.transformPathID);
        }
        ZeltaStr at = node.parent;
        // Follows the names upwards and gives up after more steps than there are nodes. With two
        // objects that are each other's parent, `at` alternates between them through steps 0, 1
        // and 2, and step 3 exceeds 2. A chain that ends at a root has fewer ancestors than the
        // scene has nodes and stays within the limit.
        for (size_t steps = 0; !at.empty(); ++steps)
        {
            if (steps > nodes.size())
                return context.Fail(Describe(scene, node.name), "the parents form a cycle");
            for (const SceneNode& other : nodes)
            {
                if (other.name == at)
                {
                    at = other.parent;
                    break;
                }
            }
        }
    }
    return true;
}

// Adds the game object first and then its components, in the order of their path IDs. `nodes` must
// be the scene's whole list, since the father is looked up in it.
bool WriteNode(BuildContext& context, BuildFile& file, const SceneNode& node,
               const BuildVector<SceneNode>& nodes, const ZeltaStr& scene)
{
    const ZeltaStr where = Describe(scene, node.name);
    rapidjson::Document automatic;
    automatic.SetObject();
    auto& allocator = automatic.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const SceneComponent& component : node.components)
    {
        // An entry of m_Component is an object with a "component" member that holds the reference,
        // not the bare reference.
        rapidjson::Value pair(rapidjson::kObjectType);
        pair.AddMember("component", LocalReference(component.pathID, allocator), allocator);
        list.PushBack(pair, allocator);
    }
    automatic.AddMember("m_Component", list, allocator);
    automatic.AddMember("m_Name", rapidjson::Value(node.name.c_str(), allocator), allocator);
    const rapidjson::Value& json = *node.json;
    // m_IsActive is set in either case, true when "active" is missing, so a value for it under
    // "fields" has no effect. The layer is set only when given and otherwise comes from "fields"
    // or the class's default.
    if (json.HasMember("active"))
    {
        if (!json["active"].IsBool())
            return context.Fail(where, "\"active\" must be true or false");
        automatic.AddMember("m_IsActive", json["active"].GetBool(), allocator);
    }
    else
        automatic.AddMember("m_IsActive", true, allocator);
    if (json.HasMember("layer"))
        automatic.AddMember("m_Layer", rapidjson::Value(json["layer"], allocator), allocator);
    if (!context.AddObjectFromJson(file, node.pathID, "GameObject",
                                   json.HasMember("fields") ? &json["fields"] : nullptr, &automatic, where))
        return false;
    for (const SceneComponent& component : node.components)
    {
        const rapidjson::Value* fields = nullptr;
        if (component.json != nullptr && component.json->HasMember("fields"))
            fields = &(*component.json)["fields"];
        // The JSON pointer is not null in this branch: only an added Transform has none, and that
        // one has a class name. The owner and the enabled state are handed to AddScriptBehaviour
        // as arguments instead of automatic fields.
        if (component.className.empty())
        {
            bool enabled = true;
            if (component.json->HasMember("enabled"))
            {
                if (!(*component.json)["enabled"].IsBool())
                    return context.Fail(where, "\"enabled\" must be true or false");
                enabled = (*component.json)["enabled"].GetBool();
            }
            if (!AddScriptBehaviour(context, file, component.pathID, (*component.json)["script"].GetString(),
                                    fields, node.pathID, enabled,
                                    where + ", script '" + (*component.json)["script"].GetString() + "'"))
                return false;
            continue;
        }
        rapidjson::Document parts;
        parts.SetObject();
        auto& partsAllocator = parts.GetAllocator();
        parts.AddMember("m_GameObject", LocalReference(node.pathID, partsAllocator), partsAllocator);
        // The hierarchy is stored on the node's Transform alone; other components get no father or
        // children.
        if (component.pathID == node.transformPathID)
        {
            // Stays 0, the null reference, when no object matches the parent's name.
            int64_t father = 0;
            for (const SceneNode& other : nodes)
            {
                if (other.name == node.parent)
                    father = other.transformPathID;
            }
            parts.AddMember("m_Father", LocalReference(father, partsAllocator), partsAllocator);
            rapidjson::Value children(rapidjson::kArrayType);
            for (int64_t child : node.children)
                children.PushBack(LocalReference(child, partsAllocator), partsAllocator);
            parts.AddMember("m_Children", children, partsAllocator);
        }
        // Without "enabled" the member is left out, so that "fields" or the class's default
        // decides.
        if (component.json != nullptr && component.json->HasMember("enabled"))
            parts.AddMember("m_Enabled", rapidjson::Value((*component.json)["enabled"], partsAllocator),
                            partsAllocator);
        if (!context.AddObjectFromJson(file, component.pathID, component.className.c_str(), fields, &parts,
                                       where + ", component " + component.className))
            return false;
    }
    return true;
}
// The level managers (manager slots 24 to 27) the engine has classes for, after the scene's objects:
// from the scene's "settings" by class name, or from their defaults.
bool WriteLevelManagers(BuildContext& context, BuildFile& file, const rapidjson::Value& scene,
                        const ZeltaStr& name, const BuildVector<SceneNode>& nodes)
{
    // The managers are written in this order, whatever the order in the scene's "settings".
    static const char* const kLevelManagers[] = {"OcclusionCullingSettings", "RenderSettings",
                                                 "LightmapSettings", "NavMeshSettings"};
    const rapidjson::Value* settings = scene.HasMember("settings") ? &scene["settings"] : nullptr;
    if (settings != nullptr && !settings->IsObject())
        return context.Fail("scene '" + name + "'",
                            "\"settings\" must be an object of level managers by class");
    // Managers are numbered after the highest path ID in use, which is that of a node's last
    // component: if it is 6, the first manager gets 7. A scene without objects starts at 1.
    int64_t next = 1;
    for (const SceneNode& node : nodes)
        next = std::max(next, (node.components.empty() ? node.pathID : node.components.back().pathID) + 1);
    // Without settings the iterator is a default one that must not be compared, so the condition
    // tests the pointer first.
    for (auto member = settings != nullptr ? settings->MemberBegin()
                                           : rapidjson::Value::ConstMemberIterator();
         settings != nullptr && member != settings->MemberEnd(); ++member)
    {
        // The names are checked before the first manager is added, so a misspelled class is
        // reported instead of being ignored.
        bool known = false;
        for (const char* manager : kLevelManagers)
            known = known || member->name == manager;
        if (!known)
            return context.Fail("scene '" + name + "', settings",
                                ZeltaStr("'") + member->name.GetString() + "' is not a level manager");
    }
    for (const char* manager : kLevelManagers)
    {
        const RTTI* type = RTTI::FindTypeByName(manager);
        const bool makeable = type != nullptr && !type->IsAbstract() && type->GetFactory() != nullptr;
        const rapidjson::Value* fields =
            settings != nullptr && settings->HasMember(manager) ? &(*settings)[manager] : nullptr;
        // The same rule as for the global managers: a missing class is an error only when the
        // scene has settings for it. Since `next` moves on only for managers that are written, a
        // skipped one leaves no gap in the path IDs.
        if (!makeable)
        {
            if (fields != nullptr)
                return context.Fail("scene '" + name + "', settings",
                                    ZeltaStr("this engine build has no ") + manager);
            continue;
        }
        if (!context.AddObjectFromJson(file, next++, manager, fields, nullptr,
                                       "scene '" + name + "', " + manager))
            return false;
    }
    return true;
}
} // namespace

// Builds one level file per scene in the project's order: read and link the nodes, make their
// names resolvable, then write the objects and the level managers. It stops at the first error. A
// project without "scenes" succeeds and leaves sceneNames empty.
bool BuildScenes(BuildContext& context)
{
    if (!context.project.HasMember("scenes"))
        return true;
    const rapidjson::Value& scenes = context.project["scenes"];
    int index = 0;
    for (const rapidjson::Value& scene : scenes.GetArray())
    {
        if (!scene.IsObject() || !scene.HasMember("name") || !scene["name"].IsString())
            return context.Fail("scene " + ZeltaStr(std::to_string(index).c_str()),
                                "needs a \"name\" string");
        const ZeltaStr name = scene["name"].GetString();
        context.Progress("scene %d '%s'", index, name.c_str());
        for (auto member = scene.MemberBegin(); member != scene.MemberEnd(); ++member)
        {
            if (member->name != "name" && member->name != "objects" && member->name != "settings")
                return context.Fail("scene '" + name + "'",
                                    ZeltaStr("unknown key \"") + member->name.GetString() + "\"");
        }
        if (scene.HasMember("objects") && !scene["objects"].IsArray())
            return context.Fail("scene '" + name + "'", "\"objects\" must be an array");
        char fileName[32];
        // The index ties the files together: scene 0 is level0 here and sharedassets0.assets in
        // BuildPreloadData.
        std::snprintf(fileName, sizeof(fileName), "level%d", index);
        BuildFile& file = context.GetFile(fileName);
        BuildVector<SceneNode> nodes;
        BuildMap<ZeltaStr, BuildGameObject> names;
        if (scene.HasMember("objects") && !ReadNodes(context, scene["objects"], name, nodes, names))
            return false;
        // ReadNodes does not know the file, so the targets get its name now, before a reference
        // can resolve to them.
        for (auto& [objectName, gameObject] : names)
        {
            gameObject.gameObject.file = file.name;
            for (BuildTarget& component : gameObject.components)
                component.file = file.name;
        }
        // All names are in place before the first object is written, so a field may refer to an
        // object listed later. The context keeps a plain pointer to this local map, so each way
        // out below has to clear it before the map goes away.
        context.SetCurrentScene(&names);
        for (const SceneNode& node : nodes)
        {
            if (!WriteNode(context, file, node, nodes, name))
            {
                context.SetCurrentScene(nullptr);
                return false;
            }
        }
        if (!WriteLevelManagers(context, file, scene, name, nodes))
        {
            context.SetCurrentScene(nullptr);
            return false;
        }
        context.SetCurrentScene(nullptr);
        // Added only after the scene was written, so a name's position equals its level number.
        // BuildManagers and BuildPreloadData rely on that.
        context.sceneNames.push_back(name);
        ++index;
    }
    return true;
}
