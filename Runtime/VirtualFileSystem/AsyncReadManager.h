#pragma once
// Asynchronous file reads, served in request order by one worker thread ("AsyncReadManager") that
// keeps a small cache of open files. Any thread may request; the requester keeps the command (and
// its buffer) alive until its status is final.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/File.h"

enum AsyncReadOperation : int32_t
{
    kAsyncReadOperationRead = 0,
    kAsyncReadOperationForceCloseFile = 1,
    kAsyncReadOperationForceCloseAllFiles = 2,
};

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadInProgress = 1, // queued or running
    kAsyncReadFailed = 2,
    kAsyncReadCreated = 3,
};

struct AsyncReadCommand
{
    AsyncReadCommand();
    ~AsyncReadCommand();
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    AsyncReadStatus GetStatus() const { return static_cast<AsyncReadStatus>(status.load()); }

    ZeltaStr path;
    uint64_t position = 0;
    void* buffer = nullptr;
    uint64_t size = 0;
    AsyncReadOperation operation = kAsyncReadOperationRead;
    std::atomic<int32_t> status{kAsyncReadCreated};
    bool waiting = false; // guarded by the manager's mutex
    PlatformSemaphore semaphore;
};

class AsyncReadManagerThreaded
{
public:
    static constexpr int kCachedFileCount = 5;

    AsyncReadManagerThreaded();
    // Stops the worker; commands still queued then fail (their waiters are released).
    ~AsyncReadManagerThreaded();
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    // A command already queued is refused (logged, left as it is).
    void Request(AsyncReadCommand& command);
    void WaitDone(AsyncReadCommand& command);
    void ForceCloseFile(const char* path);
    void ForceCloseAllFiles();

private:
    struct CachedFile
    {
        File file;
        ZeltaStr path;
        uint64_t lastUse = 0;
    };
    typedef std::vector<AsyncReadCommand*, stl_allocator<AsyncReadCommand*, kMemAsyncReadId>> CommandList;

    static void* ThreadEntry(void* self);
    void Run();
    void Execute(AsyncReadCommand& command);
    File* OpenCached(const char* path);
    void Finish(AsyncReadCommand& command, AsyncReadStatus status);

    Thread m_Thread;
    PlatformSemaphore m_Signal;
    Mutex m_Mutex;
    CommandList m_Commands;
    std::atomic<bool> m_Quit{false};
    CachedFile m_Cache[kCachedFileCount];
    uint64_t m_UseCounter = 0;
};

// The manager opens its files through the file system: initialize it after FileSystem::Start and
// clean it up before FileSystem::Shutdown.
void InitializeAsyncReadManager();
void CleanupAsyncReadManager();
AsyncReadManagerThreaded& GetAsyncReadManager();

void AsyncReadRequest(AsyncReadCommand* command);
void AsyncReadWaitDone(AsyncReadCommand* command);
void AsyncReadForceCloseFile(const char* path);
void AsyncReadForceCloseAllFiles();
