#pragma once
// A process-wide object that is constructed on first use and never destroyed, so that code running
// during static destruction (a message logged from a destructor, a thread still finishing) never
// meets a dead object. Its storage is static: constructing it allocates nothing.
#include <new>
#include <utility>

template <class T>
class NeverDestroyed
{
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        ::new (static_cast<void*>(m_Storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(m_Storage)); }

private:
    alignas(T) unsigned char m_Storage[sizeof(T)];
};
