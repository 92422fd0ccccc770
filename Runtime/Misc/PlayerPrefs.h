#pragma once
// The player's persistent key-value store, over one process-wide XmlOptions kept in the file
// "PlayerPrefs" of the application's persistent data folder. Games keep settings and progress in it;
// the engine keeps the screen size and the quality level. Main thread only.
#include <cstdint>
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Misc/CallbackArray.h"

class XmlOptions;

class PlayerPrefs
{
public:
    static bool SetInt(std::string_view key, int32_t value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static ZeltaStr GetString(std::string_view key, std::string_view defaultValue = std::string_view());
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file when anything changed since start-up, else merges the file into memory.
    static bool Sync();
    // The script call "DeleteAll": the callbacks with false, the deletion, the callbacks with true,
    // then Sync.
    static void ScriptDeleteAll();

    // Run around the script deletion with false before and true after.
    static CallbackArray<bool> s_DeleteAllCallback;

    // The process-wide store (tests read and reset it).
    static XmlOptions& GetStore();
    // The file Sync uses; empty when there is no persistent data folder.
    static ZeltaStr GetPath();
};

// Engine preferences over the same store.
ZeltaStr GetGlobalPreference(std::string_view key);
void SetGlobalPreference(std::string_view key, std::string_view value);
// "yes" is true and "no" false; anything else is the default.
bool GetGlobalBoolPreference(std::string_view key, bool defaultValue);
void SetGlobalBoolPreference(std::string_view key, bool value);
