// The script manager's tables and class lookups.
#include "Runtime/Mono/MonoManager.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(MonoManager, MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

MonoManager& GetMonoManager()
{
    // There must be a manager in the context when this is called, because the pointer is
    // dereferenced unchecked. Code that may run before the manager is registered or after it is
    // gone uses GetMonoManagerPtr and tests for null.
    return *GetMonoManagerPtr();
}

MonoManager* GetMonoManagerPtr()
{
    Object* manager = GetManagerFromContext(ManagerContext::kMonoManager);
    // The context hands back a plain Object, so its type is tested before the cast. An empty slot
    // and an object of another type both give null.
    return manager != nullptr && manager->IsDerivedFrom<MonoManager>() ? static_cast<MonoManager*>(manager)
                                                                       : nullptr;
}

// LoadAssembly asks this before it opens a name taken from the data. "Game.dll" passes, while
// "User/Game.dll" and "../Game.dll" are refused. The ".." test looks anywhere in the name, so
// "A..B.dll" is refused as well.
bool IsSafeAssemblyName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/')
        return false;
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr ||
        std::strstr(name, "..") != nullptr)
        return false;
    // "C:" and the like: a drive-qualified name is absolute elsewhere.
    return std::strchr(name, ':') == nullptr;
}

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
    // The size-mismatch message of serialized files names the script through this hook.
    SerializedFile::SetScriptClassNameFunction(GetScriptClassNameForSerializedFile);
}

MonoManager::~MonoManager() = default;

void MonoManager::MainThreadCleanup()
{
    // The class tables and hooks are the process's: only the manager of the table owns them.
    if (m_InstalledLogPreprocessor)
    {
        // The flag is set in AwakeFromLoad, so a manager that was never woken leaves the
        // preprocessor alone, and a second cleanup does not remove it twice.
        RemoveScriptingLogPreprocessor();
        m_InstalledLogPreprocessor = false;
    }
    // A manager that is not the registered one must not clear these tables, since the registered
    // one may still be using them.
    if (GetMonoManagerPtr() == this)
    {
        SerializedFile::SetScriptClassNameFunction(nullptr);
        ClearCommonScriptingClasses(GetWritableCommonScriptingClasses());
        ClearCoreScriptingClasses();
    }
    ScriptingManager::MainThreadCleanup();
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The assembly names must have been read by now, as ReloadAssembly builds its paths from them.
    // Its status is not used here, so the log preprocessor is installed whether or not the
    // assemblies loaded.
    ScriptingManager::AwakeFromLoad(mode);
    ReloadAssembly();
    InstallScriptingLogPreprocessor();
    m_InstalledLogPreprocessor = true;
}

ZeltaStr MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || size_t(index) >= m_AssemblyNames.size() || GetMonoPaths().empty())
        return ZeltaStr();
    const ZeltaStr& folder = GetMonoPaths()[0];
    // Slots 0 and 1 lie directly in the first search path and later slots in its "User" subfolder.
    // With the folder "Managed", slot 0 gives "Managed/ZeltaEngine.dll" and a "Game.dll" in slot 2
    // gives "Managed/User/Game.dll".
    if (index <= 1)
        return AppendPathName(folder, m_AssemblyNames[size_t(index)]);
    return AppendPathName(AppendPathName(folder, "User"), m_AssemblyNames[size_t(index)]);
}

ZeltaStr MonoManager::GetAssemblyName(int index) const
{
    // A name is given out only for a slot whose image is loaded; a listed assembly that is absent
    // or failed to load gives an empty string. The test also bounds the index, as LoadAssemblies
    // makes image slots only for listed names.
    if (GetAssembly(index) == nullptr)
        return ZeltaStr();
    return m_AssemblyNames[size_t(index)];
}

MonoImage* MonoManager::GetAssembly(int index) const
{
    // The bound is the image list, which can be shorter than the name list before loading. Null
    // therefore means out of range, not loaded, or the editor's slot.
    return index >= 0 && size_t(index) < m_Images.size() ? m_Images[size_t(index)] : nullptr;
}

int MonoManager::GetAssemblyIndexFromAssemblyName(const char* name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == name)
            return int(i);
    }
    return -1;
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
    {
        // Slots without a loaded image hold null, so without this test a null argument would match
        // the first empty slot instead of giving -1.
        if (image != nullptr && m_Images[i] == image)
            return int(i);
    }
    return -1;
}

MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace) const
{
    // The class library is searched first and then the slots in order, so when two assemblies
    // define the same full name, the lower slot wins.
    if (MonoClass* klass = FindClassInImage(mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : m_Images)
    {
        if (MonoClass* klass = FindClassInImage(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* className, const char* nameSpace, bool optional) const
{
    // Only slot 0 is searched, so a game class of the same name cannot stand in for an engine
    // class. `optional` silences the error but does not change the result, and callers must handle
    // null in both cases.
    MonoClass* klass = FindClassInImage(GetAssembly(0), nameSpace, className);
    if (klass == nullptr && !optional)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!",
                           className));
    return klass;
}

MonoClass* MonoManager::GetMonoClassWithAssemblyName(const char* className, const char* nameSpace,
                                                     const char* assemblyName) const
{
    if (className == nullptr || nameSpace == nullptr || assemblyName == nullptr || !IsMonoInitialized())
        return nullptr;
    MonoImage* image = nullptr;
    // The class library has no slot in the table, so its file name is matched before the table is
    // searched.
    if (std::strcmp(assemblyName, kCorlibAssemblyName) == 0)
        image = mono_get_corlib();
    else if (int index = GetAssemblyIndexFromAssemblyName(assemblyName); index >= 0)
        image = GetAssembly(index);
    else
    {
        ZeltaStr name(assemblyName);
        // The runtime knows assemblies by name without the extension, so "Plugin.dll" is looked up
        // as "Plugin".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
            name.resize(name.size() - 4);
        MonoAssemblyName* parsed = mono_assembly_name_new(name.c_str());
        if (parsed != nullptr)
        {
            // This finds an assembly the runtime has already loaded, for example as a reference of
            // a game assembly, and does not load one. A name listed in the table never gets here,
            // even when its slot is empty.
            if (MonoAssembly* assembly = mono_assembly_loaded(parsed))
                image = mono_assembly_get_image(assembly);
            mono_assembly_name_free(parsed);
        }
    }
    return FindClassInImage(image, nameSpace, className);
}

std::vector<MonoClass*> MonoManager::GetMonoClassesCaseInsensitive(const char* name) const
{
    std::vector<MonoClass*> found;
    for (MonoImage* image : m_Images)
    {
        if (image == nullptr)
            continue;
        const MonoTableInfo* table = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
        const int rows = mono_table_info_get_rows(table);
        // Table rows count from 0 but tokens from 1, and the first row is the "<Module>"
        // pseudo-class, which is skipped. Row 1 thus gives token 0x02000002, and the last row,
        // rows - 1, gives the token numbered `rows`.
        for (int row = 1; row < rows; ++row)
        {
            MonoClass* klass = mono_class_get(image, uint32_t(MONO_TOKEN_TYPE_DEF | (row + 1)));
            // Only the simple name is compared, so classes from different namespaces and nested
            // classes can all match, and the result may hold several.
            if (klass != nullptr && strcasecmp(mono_class_get_name(klass), name) == 0)
                found.push_back(klass);
        }
    }
    return found;
}

MonoManager::AssemblyMask MonoManager::GetSystemAssemblyMask(bool load) const
{
    // The mask has two entries, so LoadAssemblies stops after slot 1 and leaves the game's slots
    // untouched.
    AssemblyMask mask(2, false);
    mask[0] = load;
    return mask;
}

MonoManager::AssemblyMask MonoManager::GetAvailableDllAssemblyMask() const
{
    AssemblyMask mask(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // Slot 0 must stay set although it is loaded by then: LoadAssemblies empties a slot whose
        // entry is false, whereas a set entry makes LoadAssembly keep the image.
        if (i == 0)
            mask[i] = true;
        else if (i >= 2)
        {
            const ZeltaStr path = GetAssemblyPath(int(i));
            // A listed game assembly whose file cannot be opened is left out of the mask, so its
            // absence does not count as a failed load.
            FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
            mask[i] = file != nullptr;
            if (file != nullptr)
                std::fclose(file);
        }
    }
    return mask;
}

void MonoManager::RebuildCommonMonoClasses()
{
    MonoImage* engine = GetAssembly(0);
    FillCommonScriptingClasses(GetWritableCommonScriptingClasses(), engine);
    FillCoreScriptingClasses(engine);
    RebuildScriptingObjectAccess();
    const ScriptingMethodMono setProjectFolder = GetCoreScriptingClasses().setProjectFolder;
    if (setProjectFolder.IsNull())
        return;
    char buffer[4096];
    ZeltaStr folder = getcwd(buffer, sizeof(buffer)) != nullptr ? ZeltaStr(buffer) : ZeltaStr();
    // The managed side gets the folder with a trailing slash, "/games/demo" becoming
    // "/games/demo/". If the working directory cannot be read, it gets an empty string rather than
    // a lone "/", which would name the root.
    if (!folder.empty())
        folder += "/";
    ScriptingInvocation invocation(setProjectFolder);
    invocation.AddString(folder.c_str());
    invocation.Invoke();
}
