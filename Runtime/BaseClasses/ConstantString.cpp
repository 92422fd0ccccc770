#include "Runtime/BaseClasses/ConstantString.h"

#include <cstring>
#include <string_view>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Utilities/NeverDestroyed.h"

struct ConstantStringEntry
{
    // Changed only under the table's lock: a release to 0 and a new lookup of the same text must not
    // interleave.
    size_t references;
    size_t length;
    MemLabelId label;
    // The text follows, terminated.
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

namespace
{
// Names are never empty in the table, so the two reserved keys are empty views told apart by
// address.
const char kDeletedKeyText[] = "";

struct KeyEqual
{
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.empty() || b.empty())
            return a.data() == b.data() && a.size() == b.size();
        return a == b;
    }
};

using Table = dense_hash_map_labelled<std::string_view, ConstantStringEntry*, kMemStringId,
                                      std::hash<std::string_view>, KeyEqual>;

struct InternTable
{
    InternTable()
    {
        table.set_empty_key(std::string_view());
        table.set_deleted_key(std::string_view(kDeletedKeyText, 0));
    }
    SimpleLock lock;
    Table table;
};

InternTable& GetInternTable()
{
    // Never destroyed: names of objects freed at process exit release into it.
    static NeverDestroyed<InternTable> s_Table;
    return s_Table.Get();
}

void ReleaseLocked(InternTable& intern, ConstantStringEntry* entry)
{
    if (--entry->references != 0)
        return;
    intern.table.erase(std::string_view(entry->Text(), entry->length));
    const MemLabelId label = entry->label;
    ZELTA_FREE(label, entry);
}
} // namespace

ConstantString::ConstantString(const ConstantString& other) : m_Entry(other.m_Entry)
{
    if (m_Entry == nullptr)
        return;
    InternTable& intern = GetInternTable();
    SimpleLock::AutoLock lock(intern.lock);
    ++m_Entry->references;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    if (m_Entry == other.m_Entry)
        return *this;
    InternTable& intern = GetInternTable();
    SimpleLock::AutoLock lock(intern.lock);
    if (other.m_Entry != nullptr)
        ++other.m_Entry->references;
    if (m_Entry != nullptr)
        ReleaseLocked(intern, m_Entry);
    m_Entry = other.m_Entry;
    return *this;
}

void ConstantString::Assign(const char* text, MemLabelId label)
{
    const std::string_view key = text != nullptr ? std::string_view(text) : std::string_view();
    if (m_Entry != nullptr && key == std::string_view(m_Entry->Text(), m_Entry->length))
        return;
    InternTable& intern = GetInternTable();
    SimpleLock::AutoLock lock(intern.lock);
    ConstantStringEntry* entry = nullptr;
    if (!key.empty())
    {
        auto found = intern.table.find(key);
        if (found != intern.table.end())
        {
            entry = found->second;
            ++entry->references;
        }
        else
        {
            entry = static_cast<ConstantStringEntry*>(
                ZELTA_MALLOC(label, sizeof(ConstantStringEntry) + key.size() + 1));
            entry->references = 1;
            entry->length = key.size();
            entry->label = label;
            std::memcpy(entry->Text(), key.data(), key.size());
            entry->Text()[key.size()] = '\0';
            // Keyed by the entry's own copy, which lives as long as the entry.
            intern.table[std::string_view(entry->Text(), entry->length)] = entry;
        }
    }
    // Released after the new text is held: `text` may be this string's own text.
    if (m_Entry != nullptr)
        ReleaseLocked(intern, m_Entry);
    m_Entry = entry;
}

const char* ConstantString::c_str() const
{
    return m_Entry != nullptr ? m_Entry->Text() : "";
}

size_t ConstantString::size() const
{
    return m_Entry != nullptr ? m_Entry->length : 0;
}

void ConstantString::Release()
{
    if (m_Entry == nullptr)
        return;
    InternTable& intern = GetInternTable();
    SimpleLock::AutoLock lock(intern.lock);
    ReleaseLocked(intern, m_Entry);
    m_Entry = nullptr;
}

size_t ConstantString::GetInternedCount()
{
    InternTable& intern = GetInternTable();
    SimpleLock::AutoLock lock(intern.lock);
    return intern.table.size();
}
