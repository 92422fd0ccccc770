// The process-wide runtime under the engine: the memory manager and the file system, up before
// anything else and down after everything else, with the report of what is still allocated then.
#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ConstantString.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/XmlOptions.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

namespace
{
bool g_RuntimeInitialized = false;
// Live allocations per label when the runtime came up: what the process had before the player ran
// (static constructors, the host's own use of the library) is not the player's to report.
size_t s_CountsAtStart[kMemLabelCount] = {};
size_t s_BytesAtStart[kMemLabelCount] = {};

// The temporary allocators are not counted by label: their stacks live until the memory manager goes.
bool IsProcessLifetimeLabel(int identifier)
{
    return IsTemporaryLabel(MemLabelIdentifier(identifier));
}

// What is still allocated once the engine is down, one line per label that holds more than it did
// when the runtime came up.
void ReportAllocatedMemory()
{
    MemoryManager& memory = GetMemoryManager();
    size_t totalCount = 0;
    size_t totalBytes = 0;
    for (int identifier = 0; identifier < kMemLabelCount; ++identifier)
    {
        if (IsProcessLifetimeLabel(identifier))
            continue;
        const MemLabelId label = {MemLabelIdentifier(identifier), nullptr};
        const size_t liveCount = memory.GetAllocCount(label);
        if (liveCount <= s_CountsAtStart[identifier])
            continue;
        const size_t count = liveCount - s_CountsAtStart[identifier];
        const size_t liveBytes = memory.GetAllocatedMemory(label);
        const size_t bytes =
            liveBytes > s_BytesAtStart[identifier] ? liveBytes - s_BytesAtStart[identifier] : 0;
        if (totalCount == 0)
            printf_console("Leak report: memory still allocated at shut-down\n");
        printf_console("  %s: %zu allocations, %zu bytes\n", MemoryManager::GetMemcatName(label), count,
                       bytes);
        totalCount += count;
        totalBytes += bytes;
    }
    if (totalCount == 0)
        printf_console("Leak report: no memory left allocated\n");
    else
        printf_console("Leak report: %zu allocations, %zu bytes in all\n", totalCount, totalBytes);
}
// The engine's process-wide tables, made on first use during the run, released once nothing can
// use them any more.
void RunStaticCleanups()
{
    // Written by the shut-down already; the memory goes, the file stays.
    PlayerPrefs::GetStore().Clear();
    ReleaseScreenshotQueue();
    CleanupBuiltinShaderParamNames();
    Tessark::CleanupFastPropertyNames();
    CleanupAllowNameConversions();
    CleanupStdConverters();
    Object::StaticDestroy();
    TypeManager::CleanupGlobalInstance();
    LocalFileSystemHandler::SetApplicationPath("");
    LocalFileSystemHandler::SetCurrentDirectory("");
}
} // namespace

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

void RuntimeInitialize()
{
    if (g_RuntimeInitialized)
        return;
    CurrentThread::SetMainThread();
    g_RuntimeInitialized = true;
    MemoryManager& memory = GetMemoryManager();
    memory.InitializeDefaultAllocators();
    memory.InitializeMainThreadAllocators();
    // The table every object name goes through lives for the whole process by design (names freed at
    // exit release into it): made now, it belongs to what the process had before the player ran.
    {
        const ConstantString name("Zelta", kMemString);
    }
    for (int identifier = 0; identifier < kMemLabelCount; ++identifier)
    {
        const MemLabelId label = {MemLabelIdentifier(identifier), nullptr};
        s_CountsAtStart[identifier] = memory.GetAllocCount(label);
        s_BytesAtStart[identifier] = memory.GetAllocatedMemory(label);
    }
    FileSystem::Start();
}

void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = false;
    RunStaticCleanups();
    if (FileSystemIsMounted())
        FileSystem::Shutdown();
    MemoryManager& memory = GetMemoryManager();
    memory.FrameMaintenance(true);
    ReportAllocatedMemory();
    memory.FrameMaintenance(true);
    ReleaseLogHandlers();
    memory.FrameMaintenance(true);
}
