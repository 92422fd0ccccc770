#pragma once
// A fixed list of engine callbacks, called in registration order. Each entry is a function and, for
// functions that want it, a user-data pointer handed back as their first argument. The room is fixed
// (kMaxCallback) so that registration never allocates and invoking is a plain walk; a registration
// beyond it is reported and dropped. Main thread only.
#include <cstddef>

void ReportCallbackRegistrationFailed();

inline constexpr int kMaxCallback = 64;

template <class... Args>
class CallbackArray
{
public:
    using Function = void (*)(Args...);
    using FunctionWithUserData = void (*)(const void* userData, Args...);

    // False (reported) when the list is full.
    bool Register(Function function) { return Add(Entry{function, nullptr, nullptr}); }
    bool Register(FunctionWithUserData function, const void* userData)
    {
        return Add(Entry{nullptr, function, userData});
    }
    // Removes the first entry with this function (and user data); false when there is none.
    bool Unregister(Function function) { return Remove(Entry{function, nullptr, nullptr}); }
    bool Unregister(FunctionWithUserData function, const void* userData)
    {
        return Remove(Entry{nullptr, function, userData});
    }
    bool IsRegistered(Function function) const { return Find(Entry{function, nullptr, nullptr}) >= 0; }

    void Invoke(Args... args) const
    {
        // A callback may unregister entries; the walk reads the count each time.
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.withUserData != nullptr)
                entry.withUserData(entry.userData, args...);
            else
                entry.plain(args...);
        }
    }

    int GetCount() const { return m_Count; }
    void Clear() { m_Count = 0; }

private:
    // Exactly one of the two functions is set.
    struct Entry
    {
        Function plain;
        FunctionWithUserData withUserData;
        const void* userData;
    };

    bool Add(const Entry& entry)
    {
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackRegistrationFailed();
            return false;
        }
        m_Entries[m_Count++] = entry;
        return true;
    }
    int Find(const Entry& wanted) const
    {
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.plain == wanted.plain && entry.withUserData == wanted.withUserData &&
                entry.userData == wanted.userData)
                return i;
        }
        return -1;
    }
    bool Remove(const Entry& wanted)
    {
        const int at = Find(wanted);
        if (at < 0)
            return false;
        for (int i = at; i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
        return true;
    }

    Entry m_Entries[kMaxCallback] = {};
    int m_Count = 0;
};
