/*
 * Interns tag strings as integer ids in one process-wide table that only grows, so an id stays
 * valid once given. Lookups share the lock, and GetShaderTagID takes it exclusively only after a
 * shared lookup has failed. Names are matched in upper case but returned as first spelled.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace Tessark
{
namespace
{
struct TagTable
{
    std::shared_mutex lock;
    std::map<std::string, int> ids; // upper-cased name to id
    std::vector<std::string> names;

    TagTable()
    {
        // The order must match BuiltinShaderTag, since each id is the position here. A missing
        // entry would leave a null pointer, which cannot become a std::string.
        static const char* const kBuiltin[kBuiltinShaderTagCount] = {
            "LIGHTMODE",       "SHADOWCASTER",  "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
            "VertexLMRGBM",    "true",          "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
            "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};
        for (const char* name : kBuiltin)
            Add(name);
    }
    // Takes no lock and does not look for duplicates: after construction, the caller must hold the
    // exclusive lock and know that the name is absent.
    int Add(const std::string& name)
    {
        const int id = int(names.size());
        ids.emplace(Upper(name), id);
        names.push_back(name);
        return id;
    }
    static std::string Upper(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return s;
    }
};

TagTable& Table()
{
    static TagTable s_Table;
    return s_Table;
}
} // namespace

int FindShaderTagID(const std::string& name)
{
    if (name.empty())
        return -1;
    TagTable& table = Table();
    std::shared_lock<std::shared_mutex> read(table.lock);
    const auto it = table.ids.find(TagTable::Upper(name));
    return it == table.ids.end() ? -1 : it->second;
}

int GetShaderTagID(const std::string& name)
{
    if (name.empty())
        return -1;
    if (const int id = FindShaderTagID(name); id >= 0)
        return id;
    TagTable& table = Table();
    std::unique_lock<std::shared_mutex> write(table.lock);
    // Another thread may have added the name after the shared lookup let go of the lock, so it is
    // looked up again.
    const auto it = table.ids.find(TagTable::Upper(name));
    return it != table.ids.end() ? it->second : table.Add(name);
}

std::string GetShaderTagName(int id)
{
    TagTable& table = Table();
    std::shared_lock<std::shared_mutex> read(table.lock);
    return id >= 0 && size_t(id) < table.names.size() ? table.names[size_t(id)] : std::string();
}
} // namespace Tessark
