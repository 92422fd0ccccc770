#pragma once
// The base of the script manager: which managed class wraps each native type and back, and the
// list of every MonoScript created or loaded at run time.
#include <utility>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoScript;

// No class row of its own: the script manager's row is MonoManager's.
class ScriptingManager : public GlobalGameManager
{
public:
    using ClassVector = std::vector<MonoClass*, stl_allocator<MonoClass*, kMemScriptManagerId>>;
    using ClassTypePair = std::pair<MonoClass*, const RTTI*>;
    using ClassTypeVector = std::vector<ClassTypePair, stl_allocator<ClassTypePair, kMemScriptManagerId>>;
    using ScriptList = std::vector<PPtr<MonoScript>, stl_allocator<PPtr<MonoScript>, kMemScriptManagerId>>;

    ScriptingManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The player trusts no token.
    virtual bool IsTrustedToken(const char*) const { return false; }

    // For each native type the managed class of its nearest ancestor that has one, and the sorted
    // reverse pairs. Needs the core assembly's image.
    void RebuildNativeTypeToScriptingClass(MonoImage* engineImage);
    void ClearNativeTypeToScriptingClass();
    MonoClass* ClassIDToScriptingClass(int32_t classID) const;
    MonoClass* TypeToScriptingClass(const RTTI* type) const;
    const RTTI* NativeTypeForScriptingClass(MonoClass* klass) const;

    // A new managed object of the class without running a constructor (null for a null class).
    MonoObject* CreateInstance(MonoClass* klass) const;

    // The names of the game's script assemblies.
    static ZeltaStr GetAssemblyNameForCSharp() { return "Assembly-CSharp.dll"; }
    static ZeltaStr GetAssemblyNameForCSharpFirstPass() { return "Assembly-CSharp-firstpass.dll"; }

    // The runtime script list: sorted by instance identifier, each script once.
    void RegisterRuntimeScript(MonoScript& script);
    MonoScript* FindRuntimeScript(const char* className) const;
    MonoScript* FindRuntimeScript(MonoClass* klass) const;
    const ScriptList& GetAllRuntimeScripts() const { return m_RuntimeScripts; }
    // Drops entries whose object no longer exists.
    void CollectGarbage();

private:
    ScriptList m_RuntimeScripts;
    ClassVector m_NativeTypeToScriptingClass;
    ClassTypeVector m_ScriptingClassToNativeType;
};

ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();
