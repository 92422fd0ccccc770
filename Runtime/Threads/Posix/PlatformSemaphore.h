#pragma once
// An unnamed counting POSIX semaphore, private to the process, starting at 0. Its owner calls
// Create before first use and Destroy after last use. Failures are logged and reported as false.
#include <semaphore.h>

#include <cstddef>

class PlatformSemaphore
{
public:
    PlatformSemaphore() = default;
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    bool Create();
    bool Destroy();
    // Waits again when a signal interrupts the wait.
    bool WaitForSignal();
    bool Signal();

private:
    sem_t m_Semaphore;
};

// The failure message for `verb` ("open", "destroy", "wait on", "post to") and a system error number.
void FormatSemaphoreFailure(char* buffer, size_t size, const char* verb, int errorNumber);
