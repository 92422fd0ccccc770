#pragma once
// The asset that names one managed script class (assembly, namespace, class) with its execution
// order. Once woken it holds a reference to the class's script cache, or none while the class is
// missing.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Mono/MonoScriptType.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    ZELTA_DECLARE_OBJECT(MonoScript)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~MonoScript() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    virtual ZeltaStr GetScriptClassName() const { return m_ClassName; }
    // Namespace, ".", class name; only the class name without a namespace.
    ZeltaStr GetScriptFullClassName() const;
    const ZeltaStr& GetNameSpace() const { return m_Namespace; }
    const ZeltaStr& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    MonoClass* GetClass() const;
    MonoScriptType GetScriptType() const;
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingMethodMono FindMethod(const char* name) const;

    void InitializeAndRegisterScript(const char* name, const char* className, const char* nameSpace,
                                     const char* assemblyName, bool isEditorScript);
    void InitializeAndRegisterScript(MonoClass* klass);
    // Replaces the held cache by the class's (null drops it).
    void Rebuild(MonoClass* klass);

    // A new script object for a class found at run time, registered and woken.
    static MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass);

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The script's source text is not part of a built game: the text asset's field is skipped.
        NamedObject::Transfer(transfer);
        transfer.SetVersion(4);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Transfer(m_AssemblyName, "m_AssemblyName");
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
        transfer.Align();
    }

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    ZeltaStr m_ClassName;
    ZeltaStr m_Namespace;
    ZeltaStr m_AssemblyName;
    bool m_IsEditorScript = false;
    MonoScriptCache* m_ScriptCache = nullptr;
};

// "assembly:namespace:class", the class name with its declaring classes each followed by "/".
ZeltaStr BuildScriptClassId(const char* assemblyName, const char* nameSpace, const char* className);
// The parts of a script class identifier ("assembly:class" has an empty namespace); ".dll" is
// appended to the assembly. False for any other shape.
bool SplitScriptClassId(const char* scriptClassId, ZeltaStr& assemblyName, ZeltaStr& nameSpace,
                        ZeltaStr& className);
// The class an identifier names, or null.
MonoClass* GetClassFromScriptClassId(const char* scriptClassId);
// The identifier of a class; "ClassNotFound" for null.
ZeltaStr GetScriptClassIdForClass(MonoClass* klass);

// The name hook of serialized files (the size-mismatch message): a script's full class name.
bool GetScriptClassNameForSerializedFile(Object& script, ZeltaStr& fullClassName);
