#pragma once
// A pointer-sized value per thread, in one POSIX thread-specific key.
#include <cstdint>
#include <pthread.h>

class PlatformThreadSpecificValue
{
public:
    PlatformThreadSpecificValue() { pthread_key_create(&m_Key, nullptr); }
    ~PlatformThreadSpecificValue() { pthread_key_delete(m_Key); }
    PlatformThreadSpecificValue(const PlatformThreadSpecificValue&) = delete;
    PlatformThreadSpecificValue& operator=(const PlatformThreadSpecificValue&) = delete;

    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }

private:
    pthread_key_t m_Key;
};

// The typed wrapper: T is a pointer type or an integer no wider than a pointer.
template <class T>
class ThreadSpecificValue
{
    static_assert(sizeof(T) <= sizeof(void*), "a thread-specific value holds at most a pointer");

public:
    operator T() const { return (T)(uintptr_t)m_Value.GetValue(); }
    ThreadSpecificValue& operator=(T value)
    {
        m_Value.SetValue((void*)(uintptr_t)value);
        return *this;
    }
    T operator->() const { return (T)(uintptr_t)m_Value.GetValue(); }

private:
    PlatformThreadSpecificValue m_Value;
};
