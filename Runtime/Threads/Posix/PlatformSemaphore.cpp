/*
 * Wraps the sem_ calls so that each returns true on success, while a failure goes through one
 * helper that formats the errno text, logs it and yields false.
 */
#include "Runtime/Threads/Posix/PlatformSemaphore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
bool ReportFailure(const char* verb, int errorNumber)
{
    char message[256];
    FormatSemaphoreFailure(message, sizeof(message), verb, errorNumber);
    ErrorString(message);
    // Constant, so that a caller can log and return its own failure in one statement.
    return false;
}
} // namespace

void FormatSemaphoreFailure(char* buffer, size_t size, const char* verb, int errorNumber)
{
    std::snprintf(buffer, size, "Failed to %s a semaphore (%s)\n", verb, std::strerror(errorNumber));
}

bool PlatformSemaphore::Create()
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        return ReportFailure("open", errno);
    return true;
}

bool PlatformSemaphore::Destroy()
{
    if (sem_destroy(&m_Semaphore) != 0)
        return ReportFailure("destroy", errno);
    return true;
}

bool PlatformSemaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
            return ReportFailure("wait on", errno);
    }
    return true;
}

bool PlatformSemaphore::Signal()
{
    // The count keeps a post that comes before the wait, so a later WaitForSignal returns at once.
    if (sem_post(&m_Semaphore) != 0)
        return ReportFailure("post to", errno);
    return true;
}
