/*
 * Forwards typed reads and writes to one XmlOptions store in memory and ties that store to a file
 * through Sync. Setting or deleting a key touches memory alone; the file changes when Sync finds
 * the store modified. The global preference functions at the end use the same store, so engine
 * keys and game keys share one set of names.
 */
#include "Runtime/Misc/PlayerPrefs.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PersistentDataPath.h"
#include "Runtime/Misc/XmlOptions.h"
#include "Runtime/Utilities/PathNameUtility.h"

CallbackArray<bool> PlayerPrefs::s_DeleteAllCallback;

XmlOptions& PlayerPrefs::GetStore()
{
    // Made on first use, so that start-up code that runs before main may already read it.
    static XmlOptions s_Store;
    return s_Store;
}

bool PlayerPrefs::SetInt(std::string_view key, int32_t value)
{
    return GetStore().SetInt(key, value);
}

bool PlayerPrefs::SetFloat(std::string_view key, float value)
{
    return GetStore().SetFloat(key, value);
}

bool PlayerPrefs::SetString(std::string_view key, std::string_view value)
{
    return GetStore().SetString(key, value);
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue)
{
    return GetStore().GetInt(key, defaultValue);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue)
{
    return GetStore().GetFloat(key, defaultValue);
}

ZeltaStr PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue)
{
    return GetStore().GetString(key, defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key)
{
    return GetStore().HasValue(key);
}

void PlayerPrefs::DeleteKey(std::string_view key)
{
    GetStore().DeleteValue(key);
}

void PlayerPrefs::DeleteAll()
{
    GetStore().DeleteAll();
}

ZeltaStr PlayerPrefs::GetPath()
{
    const ZeltaStr folder = GetAppSpecificPersistentDataPath();
    return folder.empty() ? ZeltaStr() : AppendPathName(folder, "PlayerPrefs");
}

// Goes one way per call: a modified store is saved without reading the file first, an unmodified
// one is loaded from it. False means that there was no folder or that the save or load reported
// failure.
bool PlayerPrefs::Sync()
{
    const ZeltaStr path = GetPath();
    if (path.empty())
    {
        printf_console("Unable to synchronize player prefs\n");
        return false;
    }
    XmlOptions& store = GetStore();
    return store.GetModified() ? store.Save(path.c_str()) : store.Load(path.c_str());
}

// The first callbacks can still read the old keys. The second ones run on the emptied store but
// before Sync, so whatever they write back is in memory when Sync decides between saving and
// loading.
void PlayerPrefs::ScriptDeleteAll()
{
    s_DeleteAllCallback.Invoke(false);
    DeleteAll();
    s_DeleteAllCallback.Invoke(true);
    Sync();
}

ZeltaStr GetGlobalPreference(std::string_view key)
{
    return PlayerPrefs::GetString(key, "");
}

void SetGlobalPreference(std::string_view key, std::string_view value)
{
    PlayerPrefs::SetString(key, value);
}

// The comparison is exact: "Yes", "1" or a missing key all give the default, so callers must not
// take false for a stored "no".
bool GetGlobalBoolPreference(std::string_view key, bool defaultValue)
{
    const ZeltaStr value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetGlobalBoolPreference(std::string_view key, bool value)
{
    SetGlobalPreference(key, value ? "yes" : "no");
}
