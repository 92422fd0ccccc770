#pragma once
// An archive mounted from memory: the memory is first stored (not copied) in the archives' own
// memory file system as "memarchive" followed by a running number, and read from there, so that
// every mounted archive lives behind a file name. The caller keeps the memory alive until the
// archive is unmounted and its reader released; the memory file goes with the source.
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"

class MemoryFileSystem;

class ArchiveMemoryFileSource : public ArchiveDataSource
{
public:
    ArchiveMemoryFileSource(const void* data, size_t size);
    ~ArchiveMemoryFileSource() override;
    ArchiveMemoryFileSource(const ArchiveMemoryFileSource&) = delete;
    ArchiveMemoryFileSource& operator=(const ArchiveMemoryFileSource&) = delete;

    bool Open() override;
    void Close() override;
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override;
    uint64_t GetSize() override { return m_Data != nullptr ? m_Size : 0; }
    const char* GetName() const override { return m_Name.c_str(); }

    // The memory file system holding archives mounted from memory; shared by every archive file
    // system and never destroyed, because readers may outlive the file system that mounted them.
    static MemoryFileSystem& GetMemoryArchives();

private:
    ZeltaStr m_Name;
    ZeltaStr m_Path;
    bool m_Stored = false;
    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
};
