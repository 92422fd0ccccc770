// Internal calls of ZeltaEngine.PlayerPrefs: keys and values cross as UTF-8.
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// The result of SetInt goes back to the managed caller, which learns of a failed write from the
// return value and not from an exception raised here.
bool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    // The check comes before the key is converted or the preferences are touched; its text is the
    // managed member's name. The other calls in this group keep the same order.
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("TrySetInt");
    return PlayerPrefs::SetInt(ScriptingStringToZeltaStr(key), value);
}

bool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("TrySetFloat");
    return PlayerPrefs::SetFloat(ScriptingStringToZeltaStr(key), value);
}

// The doubled "SetSet" is part of the registered name as well, so renaming one side alone would
// break the binding.
bool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("TrySetSetString");
    return PlayerPrefs::SetString(ScriptingStringToZeltaStr(key), ScriptingStringToZeltaStr(value));
}

int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetInt");
    return PlayerPrefs::GetInt(ScriptingStringToZeltaStr(key), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetFloat");
    return PlayerPrefs::GetFloat(ScriptingStringToZeltaStr(key), defaultValue);
}

// The default also makes the round trip through UTF-8: it is converted along with the key before
// the lookup, even when a stored value is found.
MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetString");
    // This local owns the buffer that c_str() points to, and it lives until the managed string has
    // been made from it.
    const ZeltaStr value =
        PlayerPrefs::GetString(ScriptingStringToZeltaStr(key), ScriptingStringToZeltaStr(defaultValue));
    return ZeltaStrToScriptingString(value.c_str());
}

bool PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("HasKey");
    return PlayerPrefs::HasKey(ScriptingStringToZeltaStr(key));
}

void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("DeleteKey");
    PlayerPrefs::DeleteKey(ScriptingStringToZeltaStr(key));
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("DeleteAll");
    PlayerPrefs::ScriptDeleteAll();
}

void PlayerPrefs_CUSTOM_Save()
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Save");
    PlayerPrefs::Sync();
}
} // namespace

void ExportPlayerPrefsBindings()
{
    // Each name has the form namespace.class::method and must match the managed declaration
    // exactly, since Mono looks internal calls up by this text. Position links it to kFunctions:
    // entry 3, GetInt, belongs to the fourth function.
    static const char* const kNames[] = {
        "ZeltaEngine.PlayerPrefs::TrySetInt",
        "ZeltaEngine.PlayerPrefs::TrySetFloat",
        "ZeltaEngine.PlayerPrefs::TrySetSetString",
        "ZeltaEngine.PlayerPrefs::GetInt",
        "ZeltaEngine.PlayerPrefs::GetFloat",
        "ZeltaEngine.PlayerPrefs::GetString",
        "ZeltaEngine.PlayerPrefs::HasKey",
        "ZeltaEngine.PlayerPrefs::DeleteKey",
        "ZeltaEngine.PlayerPrefs::DeleteAll",
        "ZeltaEngine.PlayerPrefs::Save",
        nullptr,
    };
    // The casts erase the signatures, so the compiler cannot notice a swapped pair. Exchanging
    // GetInt and GetFloat would still build, but the managed side would then call each with the
    // wrong argument and return types.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_TrySetInt),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_TrySetFloat),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_TrySetSetString),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_GetInt),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_GetFloat),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_GetString),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_HasKey),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_DeleteKey),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_DeleteAll),
        reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_Save),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
