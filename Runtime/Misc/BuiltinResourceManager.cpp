/*
 * Keeps one table of the objects in both built-in resource files and turns a name and class into
 * an instance identifier or a loaded object. InitializeResources registers the entries, sorts them
 * and then marks the table ready. Lookups search that sorted table by name and pick among equal
 * names by class; before the table is ready, only one splash texture can be resolved. Objects are
 * loaded when GetResource asks for them, not at registration. Cleanup destroys the objects and
 * empties the table, after which it can be initialized again.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceIDs.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// Requested before the table exists, by the start-up splash.
constexpr const char* kEarlyResourceName = "Soft.psd";
// Must equal the identifier that InitializeResources registers for the same name, or a lookup
// before and one after initialization would give different objects.
constexpr int64_t kEarlyResourceLocalIdentifier = 10001;

// Name first, then persistent type identifier. Find searches by the name part alone, so the name
// has to stay the leading key and be compared in the same way there.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    const int byName = std::strcmp(a.name.c_str(), b.name.c_str());
    if (byName != 0)
        return byName < 0;
    // Puts entries that share a name in a fixed order; std::sort alone promises none for equal
    // elements.
    return a.type->persistentTypeID < b.type->persistentTypeID;
}

void ReportMissing(const char* name)
{
    ErrorString(ZeltaStr("The resource ") + name + " could not be loaded from the resource file!");
}
} // namespace

void BuiltinResourceManager::RegisterResource(int64_t localIdentifier, const char* name, const RTTI* type,
                                              bool userVisible)
{
    Resource resource;
    resource.name = name;
    resource.type = type;
    resource.localIdentifier = localIdentifier;
    resource.userVisible = userVisible;
    // Without a persistent manager the instance identifier stays 0, which the lookups report as
    // not found. Nothing fills it in later, because InitializeResources does its work only once
    // until Cleanup.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        resource.instanceID = manager->GetInstanceIDFromPathAndFileID(kResourcePath, localIdentifier);
    // Appended without regard to order. Find needs a sorted table and only InitializeResources
    // sorts, so further entries have to be registered before it runs.
    m_Resources.push_back(resource);
}

void BuiltinResourceManager::RegisterExtraResource(int64_t localIdentifier, const char* name,
                                                   const RTTI* type, const char* shaderName)
{
    // Extra entries go into the same table and are found by the same lookups; what differs is the
    // file that the local identifier belongs to.
    Resource resource;
    resource.name = name;
    resource.shaderName = shaderName;
    resource.type = type;
    resource.localIdentifier = localIdentifier;
    resource.extra = true;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        resource.instanceID =
            manager->GetInstanceIDFromPathAndFileID(builtin::kExtraResourcePath, localIdentifier);
    m_Resources.push_back(resource);
}

void BuiltinResourceManager::RegisterShader(int64_t localIdentifier, const char* fileName,
                                            const char* shaderName, bool userVisible)
{
    // The file name is the lookup key. The shader name is only stored with the entry, and Find
    // does not look at it.
    RegisterResource(localIdentifier, fileName, &ZeltaTypes::Shader, userVisible);
    // Relies on RegisterResource having just appended its entry at the end; sorting or inserting
    // there would put the shader name on another resource.
    m_Resources.back().shaderName = shaderName;
}

void BuiltinResourceManager::Sort()
{
    std::sort(m_Resources.begin(), m_Resources.end(), ResourceLess);
}

void BuiltinResourceManager::InitializeResources()
{
    // A second call would otherwise register every resource twice.
    if (m_Initialized)
        return;
    if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        manager->SetFileHideFlags(kResourcePath, kResourceHideFlags);
        manager->SetFileHideFlags(builtin::kExtraResourcePath, kResourceHideFlags);
    }
    // The numbers must match the objects in the resource file. Several of them, such as 17, 68, 69
    // and the mesh identifiers, are repeated in BuiltinResourceIDs.h, so change both together.
    RegisterShader(17, "Internal-ErrorShader.shader", "Hidden/InternalErrorShader");
    RegisterShader(68, "Internal-Clear.shader", "Hidden/InternalClear");
    RegisterShader(69, "Internal-Colored.shader", "Hidden/Internal-Colored");
    RegisterResource(10001, "Soft.psd", &ZeltaTypes::Texture2D);
    // "Arial.ttf" is registered as a material, a font and a texture; the class given to the lookup
    // tells them apart.
    RegisterResource(10100, "Arial.ttf", &ZeltaTypes::Material);
    RegisterShader(10101, "Font.shader", "GUI/Text Shader", true);
    RegisterResource(10102, "Arial.ttf", &ZeltaTypes::Font, true);
    RegisterResource(10103, "Arial.ttf", &ZeltaTypes::Texture2D);
    const struct
    {
        int64_t id;
        const char* name;
        bool userVisible;
    } kMeshes[] = {
        {10202, "Cube.fbx", true},        {10206, "New-Cylinder.fbx", true}, {10207, "New-Sphere.fbx", true},
        {10208, "New-Capsule.fbx", true}, {10209, "New-Plane.fbx", true},    {10210, "Quad.fbx", true},
        {10211, "icosphere.fbx", false},  {10212, "icosahedron.fbx", false}, {10213, "pyramid.fbx", false},
        {10200, "Sphere.fbx", false},     {10203, "Cylinder.fbx", false},    {10204, "Plane.fbx", false},
        {10205, "Capsule.fbx", false},
    };
    for (const auto& mesh : kMeshes)
        RegisterResource(mesh.id, mesh.name, &ZeltaTypes::Mesh, mesh.userVisible);
    RegisterResource(10401, "EscToExit_back.png", &ZeltaTypes::Texture2D);
    RegisterResource(10402, "EscToExit_text.png", &ZeltaTypes::Texture2D);
    RegisterResource(10411, "WarningSign.psd", &ZeltaTypes::Texture2D);
    RegisterResource(10403, "ZeltaSplash-cube.png", &ZeltaTypes::Texture2D);
    RegisterResource(10404, "ZeltaSplash-cube.png", &ZeltaTypes::Sprite);
    RegisterShader(10755, "PerformanceTools/FrameDebuggerRenderTargetDisplay.shader",
                   "Hidden/FrameDebuggerRenderTargetDisplay", true);
    RegisterResource(10756, "PerformanceTools/FrameDebuggerRenderTargetDisplay.mat", &ZeltaTypes::Material,
                     true);
    RegisterResource(11000, "GameSkin/GameSkin.guiskin", &ZeltaTypes::VudoRuvoviroz);
    // The default skin's images, 11001 to 11026 in this order.
    static const char* const kSkinImages[] = {
        "box.png",
        "button.png",
        "button hover.png",
        "button active.png",
        "button on.png",
        "button on hover.png",
        "button on active.png",
        "toggle.png",
        "toggle hover.png",
        "toggle active.png",
        "toggle on.png",
        "toggle on hover.png",
        "toggle on active.png",
        "window.png",
        "window on.png",
        "horizontal slider.png",
        "horizontal slider thumb.png",
        "vertical slider.png",
        "vertical slider thumb.png",
        "horizontal scrollbar.png",
        "horizontal scrollbar thumb.png",
        "vertical scrollbar.png",
        "vertical scrollbar thumb.png",
        "textfield.png",
        "textfield on.png",
        "textfield hover.png",
    };
    static_assert(sizeof(kSkinImages) / sizeof(kSkinImages[0]) == 26, "the skin has images 11001 to 11026");
    // The identifier follows from the position: "box.png" at index 0 is 11001 and "textfield
    // hover.png" at index 25 is 11026. Inserting or moving a name shifts the identifiers of those
    // after it.
    for (size_t i = 0; i < sizeof(kSkinImages) / sizeof(kSkinImages[0]); ++i)
        RegisterResource(11001 + int64_t(i), (ZeltaStr("GameSkin/") + kSkinImages[i]).c_str(),
                         &ZeltaTypes::Texture2D);
    RegisterResource(11998, "DeveloperConsole", &ZeltaTypes::MonoScript);
    RegisterResource(11999, "UserAuthorizationDialog", &ZeltaTypes::MonoScript);
    RegisterResource(12001, "GUISkin", &ZeltaTypes::MonoScript);
    RegisterExtraResource(builtin::kDefaultMaterial, "Default-Material.mat", &ZeltaTypes::Material);
    RegisterExtraResource(builtin::kDefaultShader, "Default.shader", &ZeltaTypes::Shader, "Zelta/Default");
    RegisterExtraResource(builtin::kUnlitTextureShader, "Unlit-Texture.shader", &ZeltaTypes::Shader,
                          "Unlit/Texture");
    RegisterExtraResource(builtin::kUnlitColorShader, "Unlit-Color.shader", &ZeltaTypes::Shader,
                          "Unlit/Color");
    RegisterExtraResource(builtin::kWhiteTexture, "white", &ZeltaTypes::Texture2D);
    RegisterExtraResource(builtin::kBlackTexture, "black", &ZeltaTypes::Texture2D);
    RegisterExtraResource(builtin::kGreyTexture, "grey", &ZeltaTypes::Texture2D);
    RegisterExtraResource(builtin::kBumpTexture, "bump", &ZeltaTypes::Texture2D);
    // Has to come after the last registration and before the flag is set, since a set flag sends
    // lookups to the binary search in Find.
    Sort();
    m_Initialized = true;
}

// The result points into the table, so it is valid only until the table is changed, sorted or
// cleaned up.
const BuiltinResourceManager::Resource* BuiltinResourceManager::Find(const RTTI* type, const char* name) const
{
    Resource key;
    key.name = name;
    key.type = &ZeltaTypes::Object;
    // Comparing names alone lands on the first entry of that name, whatever its class.
    ResourceList::const_iterator it = std::lower_bound(
        m_Resources.begin(), m_Resources.end(), key,
        [](const Resource& a, const Resource& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
    for (; it != m_Resources.end() && it->name == name; ++it)
    {
        // The entry's class may be the requested one or derive from it. With a common base class,
        // the match with the lowest persistent type identifier is returned.
        if (it->type->IsDerivedFrom(type))
            return &*it;
    }
    return nullptr;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const RTTI* type, const char* name)
{
    // Before the table exists, just the early texture can be resolved, and only for Texture2D or
    // one of its bases; any other request gives 0.
    if (!m_Initialized)
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr || std::strcmp(name, kEarlyResourceName) != 0 ||
            !ZeltaTypes::Texture2D.IsDerivedFrom(type))
            return 0;
        return manager->GetInstanceIDFromPathAndFileID(kResourcePath, kEarlyResourceLocalIdentifier);
    }
    const Resource* resource = Find(type, name);
    // 0 stands both for an unknown resource and for one registered without a persistent manager.
    return resource != nullptr ? resource->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const RTTI* type, const char* name)
{
    const int32_t instanceID = GetResourceInstanceID(type, name);
    Object* object = instanceID != 0 ? PPtr<Object>(instanceID).ForceLoadPtr() : nullptr;
    // Checks the class of the object actually loaded, not the one in the table.
    // LoadBuiltinGraphicsResources casts the result statically and depends on this.
    if (object == nullptr || !object->IsDerivedFrom(type))
    {
        ReportMissing(name);
        return nullptr;
    }
    return object;
}

void BuiltinResourceManager::DestroyAllResources()
{
    // Goes by instance identifier and skips entries that have no object. The table itself is kept,
    // so the resources can be looked up again afterwards.
    for (const Resource& resource : m_Resources)
    {
        if (Object* object = Object::IDToPointer(resource.instanceID))
            DestroySingleObject(object);
    }
}

void BuiltinResourceManager::Cleanup()
{
    // Must run first, because it takes the instance identifiers from the table that the next step
    // empties.
    DestroyAllResources();
    // Swapping with a temporary frees the storage, whereas clear() would keep the capacity.
    ResourceList().swap(m_Resources);
    m_Initialized = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    static NeverDestroyed<BuiltinResourceManager> s_Manager;
    return s_Manager.Get();
}

void RegisterBuiltinResourcePathRemaps(const char* applicationPath)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    // The key is kResourcePath in lower case. The application path is joined as it is, so it must
    // end in a separator: "/opt/game/" gives "/opt/game/resources/Data/Resources/zelta default
    // resources".
    manager->SetPathRemap(
        "library/zelta default resources",
        (ZeltaStr(applicationPath) + "resources/Data/Resources/zelta default resources").c_str());
    // Only the key is lowered; the target keeps its capital letter, which matters on a
    // case-sensitive file system.
    manager->SetPathRemap(ToLower("Resources/zelta_builtin_extra").c_str(), "Resources/zelta_builtin_extra");
}
