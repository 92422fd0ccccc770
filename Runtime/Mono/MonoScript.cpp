/*
 * Ties a script asset to its managed class by way of three strings: assembly, namespace and class
 * name. Waking the asset looks the class up through the MonoManager and takes a counted reference
 * to its script cache, from which the class and script type are then answered. The manager must
 * therefore have loaded its assemblies before a script wakes. The free functions turn a class into
 * an "assembly:namespace:class" identifier and back, and scripts made at run time get their
 * strings through the same identifier, so they are looked up like those read from data.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(MonoScript, MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

MonoScript::~MonoScript()
{
    ReleaseCache();
}

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    // Cleared so that a second call, such as the destructor's after a Rebuild with null, does not
    // release the same reference twice.
    m_ScriptCache = nullptr;
}

ZeltaStr MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    // A nested class keeps its slash: namespace "Game" and class "Outer/Inner" give
    // "Game.Outer/Inner".
    return m_Namespace + "." + m_ClassName;
}

MonoClass* MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

MonoScriptType MonoScript::GetScriptType() const
{
    // A script that has not been woken yet gives the same answer as one whose class is missing.
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeScriptMissing;
}

ScriptingMethodMono MonoScript::FindMethod(const char* name) const
{
    MonoClass* klass = GetClass();
    ScriptingMethodMono method;
    // The search goes from the class up through its parents and stops at the first match, so an
    // override is found before the method it overrides. The -1 accepts any number of parameters.
    // Without a class the loop does not run and the result is a null method.
    for (MonoClass* current = klass; current != nullptr && method.IsNull();
         current = mono_class_get_parent(current))
        method.method = mono_class_get_method_from_name(current, name, -1);
    return method;
}

void MonoScript::InitializeAndRegisterScript(const char* name, const char* className, const char* nameSpace,
                                             const char* assemblyName, bool isEditorScript)
{
    SetName(name);
    m_Script = name;
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    // Registration comes last because the manager is handed this object and may read the names set
    // above. Without a manager the script is set up but not registered.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterRuntimeScript(*this);
}

// `klass` must not be null. For a class Inner nested in Outer, in namespace Game of Game.dll, the
// identifier is "Game.dll:Game:Outer/Inner"; the object is then named "Inner", while its class
// name is "Outer/Inner".
void MonoScript::InitializeAndRegisterScript(MonoClass* klass)
{
    const ZeltaStr id = GetScriptClassIdForClass(klass);
    ZeltaStr assembly, nameSpace, className;
    SplitScriptClassId(id.c_str(), assembly, nameSpace, className);
    InitializeAndRegisterScript(mono_class_get_name(klass), className.c_str(), nameSpace.c_str(),
                                assembly.c_str(), false);
}

void MonoScript::Rebuild(MonoClass* klass)
{
    // The new reference is taken before the old one is released, so that when both are the same
    // cache its count does not drop to zero in between. The execution order is passed at this
    // moment; a later SetExecutionOrder changes only the field.
    MonoScriptCache* cache =
        FindOrCreateMonoScriptCache(klass, m_IsEditorScript ? kScriptCacheEditor : kScriptCacheRuntime,
                                    GetInstanceID(), m_ExecutionOrder);
    ReleaseCache();
    m_ScriptCache = cache;
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeFromLoad(mode);
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr
                           ? manager->GetMonoClassWithAssemblyName(m_ClassName.c_str(), m_Namespace.c_str(),
                                                                   m_AssemblyName.c_str())
                           : nullptr;
    // A class that was not found arrives here as null, so waking again also drops a cache held
    // from before.
    Rebuild(klass);
}

MonoScript* MonoScript::CreateMonoScriptFromScriptingType(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    // The names must be set before the wake, since AwakeFromLoad finds the class by them.
    script->InitializeAndRegisterScript(klass);
    script->AwakeFromLoad(kAwakeCreatedOrInstantiated);
    return script;
}

ZeltaStr BuildScriptClassId(const char* assemblyName, const char* nameSpace, const char* className)
{
    // Both colons are written even without a namespace: "Game.dll", "" and "Player" give
    // "Game.dll::Player", which SplitScriptClassId reads back as the same three parts.
    return ZeltaStr(assemblyName) + ":" + nameSpace + ":" + className;
}

// "Game:Player" has its colon at 4 and no second one, giving "Game.dll", an empty namespace and
// "Player". On false the output strings may already be partly written, so callers should not use
// them.
bool SplitScriptClassId(const char* scriptClassId, ZeltaStr& assemblyName, ZeltaStr& nameSpace,
                        ZeltaStr& className)
{
    const ZeltaStr id(scriptClassId != nullptr ? scriptClassId : "");
    const size_t first = id.find(':');
    if (first == ZeltaStr::npos)
        return false;
    const size_t second = id.find(':', first + 1);
    assemblyName = id.substr(0, first);
    if (second == ZeltaStr::npos)
    {
        nameSpace.clear();
        className = id.substr(first + 1);
    }
    else
    {
        // A third colon fits neither shape, so the identifier is refused.
        if (id.find(':', second + 1) != ZeltaStr::npos)
            return false;
        nameSpace = id.substr(first + 1, second - first - 1);
        className = id.substr(second + 1);
    }
    if (assemblyName.empty() || className.empty())
        return false;
    // The comparison is case-sensitive, and an assembly that already ends in ".dll" is left as it
    // is.
    if (assemblyName.size() < 4 || assemblyName.compare(assemblyName.size() - 4, 4, ".dll") != 0)
        assemblyName += ".dll";
    return true;
}

MonoClass* GetClassFromScriptClassId(const char* scriptClassId)
{
    ZeltaStr assembly, nameSpace, className;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || !SplitScriptClassId(scriptClassId, assembly, nameSpace, className))
        return nullptr;
    // Finds a class only in assemblies that are already loaded; an identifier never causes a load.
    return manager->GetMonoClassWithAssemblyName(className.c_str(), nameSpace.c_str(), assembly.c_str());
}

ZeltaStr GetScriptClassIdForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return "ClassNotFound";
    // The declaring classes, outermost first, each followed by "/".
    ZeltaStr className = mono_class_get_name(klass);
    MonoClass* outermost = klass;
    // For C inside B inside A the name grows from "C" to "B/C" to "A/B/C", and `outermost` ends as
    // A.
    for (MonoClass* outer = mono_class_get_nesting_type(klass); outer != nullptr;
         outer = mono_class_get_nesting_type(outer))
    {
        className = ZeltaStr(mono_class_get_name(outer)) + "/" + className;
        outermost = outer;
    }
    MonoImage* image = mono_class_get_image(klass);
    ZeltaStr assembly = image != nullptr ? ZeltaStr(mono_image_get_name(image)) : ZeltaStr();
    // Mono's image name usually has no extension, while the manager's table lists file names, so
    // ".dll" is added to make the two match.
    if (assembly.size() < 4 || assembly.compare(assembly.size() - 4, 4, ".dll") != 0)
        assembly += ".dll";
    // The namespace comes from the outermost class because metadata records none for nested
    // classes.
    return BuildScriptClassId(assembly.c_str(), mono_class_get_namespace(outermost), className.c_str());
}

bool GetScriptClassNameForSerializedFile(Object& script, ZeltaStr& fullClassName)
{
    // For an object of another type `fullClassName` is left untouched.
    if (!script.IsDerivedFrom<MonoScript>())
        return false;
    fullClassName = static_cast<MonoScript&>(script).GetScriptFullClassName();
    return true;
}
