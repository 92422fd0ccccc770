/*
 * Queues read commands from several threads and runs them one after another on a single worker.
 * Request marks a command in progress, appends its pointer to m_Commands under m_Mutex and signals
 * m_Signal; the worker takes the whole list at once and passes each command to Execute, which ends
 * in Finish. Finish publishes the final status and wakes a requester sleeping in WaitDone. Closing
 * cached files is queued like a read, so while the worker runs it alone touches m_Cache and needs
 * no lock for it. The free functions at the end forward to one shared manager and tolerate its
 * absence, except GetAsyncReadManager.
 */
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
AsyncReadManagerThreaded* s_AsyncReadManager = nullptr;
}

AsyncReadCommand::AsyncReadCommand()
{
    semaphore.Create();
}

// The queue holds bare pointers, so a command must not be destroyed while its status is
// kAsyncReadInProgress.
AsyncReadCommand::~AsyncReadCommand()
{
    semaphore.Destroy();
}

AsyncReadManagerThreaded::AsyncReadManagerThreaded()
{
    // The worker waits on this semaphore as soon as it starts, so it must exist before Run.
    m_Signal.Create();
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(ThreadEntry, this);
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // Set before the signal: the worker tests m_Quit only after waking, and would otherwise go
    // back to sleep and never exit.
    m_Quit.store(true);
    m_Signal.Signal();
    m_Thread.WaitForExit();
    // Nobody serves what is still queued: fail it, so that no waiter blocks for ever.
    CommandList left;
    {
        Mutex::AutoLock lock(m_Mutex);
        left.swap(m_Commands);
    }
    // Finish locks m_Mutex itself, hence the list is moved out before this loop.
    for (AsyncReadCommand* command : left)
        Finish(*command, kAsyncReadFailed);
    for (CachedFile& cached : m_Cache)
        cached.file.Close();
    m_Signal.Destroy();
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (command.status.load() == kAsyncReadInProgress)
        {
            ErrorString(Format("Asynchronous read of '%s' requested while it is still queued.",
                               command.path.c_str()));
            return;
        }
        // Cleared before the command is queued, so a reused command does not carry a flag from its
        // previous run.
        command.waiting = false;
        command.status.store(kAsyncReadInProgress);
        m_Commands.push_back(&command);
    }
    // The worker may already have finished the command here, and its owner may have freed it, so
    // only the manager's own members are touched.
    m_Signal.Signal();
}

void AsyncReadManagerThreaded::WaitDone(AsyncReadCommand& command)
{
    if (command.status.load() != kAsyncReadInProgress)
        return;
    m_Mutex.Lock();
    while (command.status.load() == kAsyncReadInProgress)
    {
        // Set under the mutex that Finish takes: either Finish sees the flag and signals, or it
        // has already stored the final status and the loop does not sleep. No wake-up is lost
        // between the test and the wait.
        command.waiting = true;
        m_Mutex.Unlock();
        command.semaphore.WaitForSignal();
        // Taking the mutex again also waits until Finish has let go of the command.
        m_Mutex.Lock();
    }
    m_Mutex.Unlock();
}

void AsyncReadManagerThreaded::Finish(AsyncReadCommand& command, AsyncReadStatus status)
{
    Mutex::AutoLock lock(m_Mutex);
    // Once the final status is visible the requester may free the command, unless it waits: read
    // the flag first and touch nothing else afterwards.
    const bool wake = command.waiting;
    command.waiting = false;
    command.status.store(status);
    if (wake)
        command.semaphore.Signal();
}

// Runs after the reads queued before it, so those still use the open file. Blocks until the worker
// has closed it, and must therefore not be called on the worker itself. A null path becomes empty,
// matches no slot and still ends as done.
void AsyncReadManagerThreaded::ForceCloseFile(const char* path)
{
    AsyncReadCommand command;
    command.path = path != nullptr ? path : "";
    command.operation = kAsyncReadOperationForceCloseFile;
    Request(command);
    WaitDone(command);
}

void AsyncReadManagerThreaded::ForceCloseAllFiles()
{
    AsyncReadCommand command;
    command.operation = kAsyncReadOperationForceCloseAllFiles;
    Request(command);
    WaitDone(command);
}

void* AsyncReadManagerThreaded::ThreadEntry(void* self)
{
    static_cast<AsyncReadManagerThreaded*>(self)->Run();
    return nullptr;
}

void AsyncReadManagerThreaded::Run()
{
    CommandList batch;
    while (true)
    {
        m_Signal.WaitForSignal();
        if (m_Quit.load())
            break;
        {
            Mutex::AutoLock lock(m_Mutex);
            // Swapping keeps the lock short and the request order intact. An extra signal just
            // yields an empty batch. A batch once taken is run to its end, even if m_Quit is set
            // meanwhile.
            batch.swap(m_Commands);
        }
        for (AsyncReadCommand* command : batch)
            Execute(*command);
        batch.clear();
    }
}

// Returns the slot already open for exactly this path, or reopens the least recently used one.
// With slots last used at 1 to 5, a hit on the first at 6 makes it the newest, and a miss at 7
// then replaces the slot marked 2. The pointer stays the cache's and is good until the slot is
// reused or closed.
File* AsyncReadManagerThreaded::OpenCached(const char* path)
{
    ++m_UseCounter;
    CachedFile* victim = &m_Cache[0];
    for (CachedFile& cached : m_Cache)
    {
        if (!cached.path.empty() && cached.path == path)
        {
            cached.lastUse = m_UseCounter;
            return &cached.file;
        }
        if (cached.lastUse < victim->lastUse)
            victim = &cached;
    }
    // The slot is emptied before the open, so a failure leaves no stale path behind. The counter
    // is at least 1 for a used slot, so 0 makes an empty one the next victim.
    victim->file.Close();
    victim->path.clear();
    victim->lastUse = 0;
    // Paths come from the data being loaded: only regular files, so a FIFO cannot stall the worker.
    if (!victim->file.Open(path, kReadPermission, kFileBehaviourRegularFilesOnly))
    {
        ErrorString(Format("Could not open file %s for read", path));
        return nullptr;
    }
    victim->path = path;
    victim->lastUse = m_UseCounter;
    return &victim->file;
}

void AsyncReadManagerThreaded::Execute(AsyncReadCommand& command)
{
    switch (command.operation)
    {
    case kAsyncReadOperationRead:
    {
        File* file = OpenCached(command.path.c_str());
        if (file == nullptr)
        {
            Finish(command, kAsyncReadFailed);
            return;
        }
        const uint64_t read = file->Read(command.position, command.buffer, command.size);
        // A short read is a failure: 4096 bytes asked at position 1000 of a 3000-byte file give
        // 2000, and the command ends as kAsyncReadFailed although the buffer was partly filled.
        Finish(command, read == command.size ? kAsyncReadDone : kAsyncReadFailed);
        return;
    }
    case kAsyncReadOperationForceCloseFile:
        for (CachedFile& cached : m_Cache)
        {
            if (!cached.path.empty() && cached.path == command.path)
            {
                cached.file.Close();
                cached.path.clear();
                cached.lastUse = 0;
            }
        }
        Finish(command, kAsyncReadDone);
        return;
    case kAsyncReadOperationForceCloseAllFiles:
        for (CachedFile& cached : m_Cache)
        {
            cached.file.Close();
            cached.path.clear();
            cached.lastUse = 0;
        }
        Finish(command, kAsyncReadDone);
        return;
    }
    // Reached only for a value outside the enum; the command must still be finished or its waiter
    // would sleep on.
    ErrorString(Format("Unknown asynchronous read operation %d.", static_cast<int>(command.operation)));
    Finish(command, kAsyncReadFailed);
}

void InitializeAsyncReadManager()
{
    if (s_AsyncReadManager == nullptr)
        s_AsyncReadManager = ZELTA_NEW(AsyncReadManagerThreaded, kMemAsyncRead)();
}

// Returns only after the worker has finished the batch it holds, since the destructor waits for
// the thread and then fails what is left.
void CleanupAsyncReadManager()
{
    ZELTA_DELETE(s_AsyncReadManager, kMemAsyncRead);
}

AsyncReadManagerThreaded& GetAsyncReadManager()
{
    AssertMsg(s_AsyncReadManager != nullptr,
              "The asynchronous read manager is used before it was initialized.");
    return *s_AsyncReadManager;
}

void AsyncReadRequest(AsyncReadCommand* command)
{
    if (command == nullptr)
        return;
    if (s_AsyncReadManager == nullptr)
    {
        ErrorString(
            Format("Asynchronous read of '%s' requested without a read manager.", command->path.c_str()));
        // A final status, so a caller polling the command does not wait for a worker that does not
        // exist.
        command->status.store(kAsyncReadFailed);
        return;
    }
    s_AsyncReadManager->Request(*command);
}

void AsyncReadWaitDone(AsyncReadCommand* command)
{
    if (command != nullptr && s_AsyncReadManager != nullptr)
        s_AsyncReadManager->WaitDone(*command);
}

void AsyncReadForceCloseFile(const char* path)
{
    if (s_AsyncReadManager != nullptr)
        s_AsyncReadManager->ForceCloseFile(path);
}

void AsyncReadForceCloseAllFiles()
{
    if (s_AsyncReadManager != nullptr)
        s_AsyncReadManager->ForceCloseAllFiles();
}
