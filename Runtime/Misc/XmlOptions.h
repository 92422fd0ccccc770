#pragma once
// The player preferences in memory: an ordered map from key (bytes, compared byte-wise) to an int,
// float or string value, with a "modified" flag that the first change sets for good. It is written
// to and read from one XML file (XmlOptionsFile.cpp). Main thread only.
#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

class TiXmlDocument;

struct PrefValue
{
    enum Kind
    {
        kInvalid = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
    };
    int kind = kInvalid;
    ZeltaStr stringValue;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

class XmlOptions
{
public:
    using Map = std::map<ZeltaStr, PrefValue, std::less<ZeltaStr>,
                         stl_allocator<std::pair<const ZeltaStr, PrefValue>, kMemPlayerPrefsId>>;

    // Replace the key's value and kind, whatever they were.
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    // The stored value when the key holds that very kind, else the default.
    int32_t GetInt(std::string_view key, int32_t defaultValue) const;
    float GetFloat(std::string_view key, float defaultValue) const;
    ZeltaStr GetString(std::string_view key, std::string_view defaultValue) const;
    bool HasValue(std::string_view key) const;
    void DeleteValue(std::string_view key);
    void DeleteAll();
    // Forgets every value without marking the store modified: what is on disk stays as it is.
    void Clear()
    {
        m_Values.clear();
        m_Modified = false;
    }
    bool GetModified() const { return m_Modified; }
    const Map& GetValues() const { return m_Values; }

    // The whole file's text.
    ZeltaStr GetAsString() const;
    // Writes the file so that it is replaced whole or not at all. False (logged) on failure; the
    // values in memory stay as they are either way.
    bool Save(const char* path) const;
    // Merges the file over the values in memory; false when it is missing or not well-formed.
    bool Load(const char* path);
    bool LoadFromText(std::string_view text);
    bool ProcessElements(const TiXmlDocument& document);

private:
    PrefValue& Entry(std::string_view key);

    Map m_Values;
    bool m_Modified = false;
};
