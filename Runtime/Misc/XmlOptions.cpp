/*
 * Keeps typed preference values in a map and notes whether the store has changed. The setters go
 * through Entry, which marks the change and finds or creates the value; the getters test the kind
 * before using a field, so a key of another kind reads as absent.
 */
#include "Runtime/Misc/XmlOptions.h"

// The flag is set even when the new value equals the old. A new key starts as kInvalid, so the
// caller must set its kind.
PrefValue& XmlOptions::Entry(std::string_view key)
{
    m_Modified = true;
    return m_Values[ZeltaStr(key)];
}

bool XmlOptions::SetInt(std::string_view key, int32_t value)
{
    PrefValue& entry = Entry(key);
    entry.kind = PrefValue::kInt;
    entry.intValue = value;
    entry.stringValue.clear();
    return true;
}

bool XmlOptions::SetFloat(std::string_view key, float value)
{
    PrefValue& entry = Entry(key);
    entry.kind = PrefValue::kFloat;
    entry.floatValue = value;
    entry.stringValue.clear();
    return true;
}

// Old numbers may stay in the entry, as the getters go by kind.
bool XmlOptions::SetString(std::string_view key, std::string_view value)
{
    PrefValue& entry = Entry(key);
    entry.kind = PrefValue::kString;
    entry.stringValue.assign(value.data(), value.size());
    return true;
}

// Nothing is converted: a key stored as float 1.0 gives the default here.
int32_t XmlOptions::GetInt(std::string_view key, int32_t defaultValue) const
{
    Map::const_iterator found = m_Values.find(ZeltaStr(key));
    return found != m_Values.end() && found->second.kind == PrefValue::kInt ? found->second.intValue
                                                                            : defaultValue;
}

float XmlOptions::GetFloat(std::string_view key, float defaultValue) const
{
    Map::const_iterator found = m_Values.find(ZeltaStr(key));
    return found != m_Values.end() && found->second.kind == PrefValue::kFloat ? found->second.floatValue
                                                                              : defaultValue;
}

ZeltaStr XmlOptions::GetString(std::string_view key, std::string_view defaultValue) const
{
    Map::const_iterator found = m_Values.find(ZeltaStr(key));
    if (found != m_Values.end() && found->second.kind == PrefValue::kString)
        return found->second.stringValue;
    return ZeltaStr(defaultValue);
}

// True for a value of whatever kind, so a getter may still return its default.
bool XmlOptions::HasValue(std::string_view key) const
{
    return m_Values.find(ZeltaStr(key)) != m_Values.end();
}

// Deleting an absent key leaves the modified flag as it was.
void XmlOptions::DeleteValue(std::string_view key)
{
    Map::iterator found = m_Values.find(ZeltaStr(key));
    if (found == m_Values.end())
        return;
    m_Values.erase(found);
    m_Modified = true;
}

void XmlOptions::DeleteAll()
{
    if (m_Values.empty())
        return;
    m_Values.clear();
    m_Modified = true;
}
