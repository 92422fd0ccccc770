#pragma once
// The one file system of the process: routes every path to the handler that serves it. Mounted
// handlers are asked newest first; paths none of them claims go to the default handler (the local
// disk, or the data-archive chain once the player's data archive is mounted).
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileSystemHandler;
class HandlerChain;
class LocalFileSystemPosix;
class MemoryFileSystem;

// How the file system makes the archive handler of the player's data folder. The archive layer
// installs it; `create` returns a handler whose archive is mounted under the data folder prefix, or
// null when the archive cannot be read, and `destroy` releases what `create` made.
struct DataArchiveFactory
{
    FileSystemHandler* (*create)(const char* dataFolder, const char* archivePath) = nullptr;
    void (*destroy)(FileSystemHandler* handler) = nullptr;
};

class FileSystem
{
public:
    // Creates the instance (local handler, memory file system under "mem:/"); Shutdown destroys it.
    static void Start();
    static void Shutdown();
    static void SetDataArchiveFactory(const DataArchiveFactory& factory);

    // False when the handler is null or already mounted.
    bool MountHandler(FileSystemHandler* handler);
    bool UnmountHandler(FileSystemHandler* handler);
    // Counted: the first call mounts the memory file system, the last unmount removes it.
    MemoryFileSystem* MountMemoryFileSystem();
    void UnmountMemoryFileSystem();

    FileSystemHandler* GetHandlerForPath(const char* path);
    ZeltaStr ToAbsolute(const char* path);
    bool IsAbsoluteFilePath(const char* path);

    bool Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, uint32_t flags);
    bool Delete(const char* path, bool recursive);
    bool MoveToTrash(const char* path);
    // Creates every missing directory of the path. True only when the whole path is a directory
    // afterwards.
    bool CreatePath(const char* path);

    // Mounts "<archivePath>" as the player's data archive in front of the disk.
    bool MountDataFolderFileSystem(const char* dataFolder, const char* archivePath);
    FileSystemHandler* GetDataArchive() const { return m_DataArchive; }

    LocalFileSystemPosix& GetLocalHandler() { return *m_LocalHandler; }
    FileSystemHandler* GetDefaultHandler() const { return m_DefaultHandler; }
    MemoryFileSystem* GetMemoryFileSystem() const { return m_MemoryFileSystem; }

    // Made and destroyed only by Start and Shutdown.
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

private:
    LocalFileSystemPosix* m_LocalHandler = nullptr;
    FileSystemHandler* m_DefaultHandler = nullptr;
    FileSystemHandler* m_DataArchive = nullptr;
    HandlerChain* m_DataChain = nullptr;
    MemoryFileSystem* m_MemoryFileSystem = nullptr;
    int m_MemoryMountCount = 0;
    Mutex m_MemoryMountMutex;
    std::vector<FileSystemHandler*, stl_allocator<FileSystemHandler*, kMemFileId>> m_Mounted;
    mutable ReadWriteLock m_MountedLock;
};

FileSystem& GetFileSystem();
bool FileSystemIsMounted();
