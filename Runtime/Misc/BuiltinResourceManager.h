#pragma once
// The resources built into the player's own resource file: a sorted table of (name, class) to the
// object's local identifier in that file and its instance identifier.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Core/ZeltaStr.h"

class BuiltinResourceManager
{
public:
    // The file all built-in resources live in, as files name it.
    static constexpr const char* kResourcePath = "Library/zelta default resources";
    // Objects of that file are hidden and kept through unused-asset collection.
    static constexpr int kResourceHideFlags = 63;

    struct Resource
    {
        ZeltaStr name;
        ZeltaStr shaderName; // shaders only
        const RTTI* type = nullptr;
        int64_t localIdentifier = 0;
        int32_t instanceID = 0;
        bool userVisible = false;
        bool extra = false; // in "Resources/zelta_builtin_extra"
    };
    using ResourceList = std::vector<Resource, stl_allocator<Resource, kMemResourceManagerId>>;

    // Registers the built-in table; instance identifiers come from the persistent manager.
    void InitializeResources();
    bool AreResourcesInitialized() const { return m_Initialized; }
    void RegisterResource(int64_t localIdentifier, const char* name, const RTTI* type,
                          bool userVisible = false);
    void RegisterShader(int64_t localIdentifier, const char* fileName, const char* shaderName,
                        bool userVisible = false);
    // A resource of the extra built-in file (default material, shaders and textures).
    void RegisterExtraResource(int64_t localIdentifier, const char* name, const RTTI* type,
                               const char* shaderName = "");

    // The loaded resource of that name whose class derives from `type`; null (logged) otherwise.
    Object* GetResource(const RTTI* type, const char* name);
    int32_t GetResourceInstanceID(const RTTI* type, const char* name);
    const ResourceList& GetAllResources() const { return m_Resources; }
    void DestroyAllResources();
    // Back to no table, its memory released (engine clean-up, after the objects are gone).
    void Cleanup();

private:
    const Resource* Find(const RTTI* type, const char* name) const;
    void Sort();

    ResourceList m_Resources;
    bool m_Initialized = false;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// After InitializeResources: loads the error shader as the default shader (drawn for broken ones)
// and the white, black, grey and bump textures that shader properties default to. False (logged)
// when one of them is missing. The undo forgets them (the objects stay with the manager).
bool LoadBuiltinGraphicsResources(BuiltinResourceManager& manager);
void ForgetBuiltinGraphicsResources();

// The remaps the player registers before any file is opened: the built-in resource file inside the
// application's data folder, and the extra built-in file under its exact name.
void RegisterBuiltinResourcePathRemaps(const char* applicationPath);
