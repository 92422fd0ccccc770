#pragma once
// Archive bytes read through the engine's file system, so that archives may live on disk, in memory
// files or inside another handler.
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

class ArchiveFileSource : public ArchiveDataSource
{
public:
    explicit ArchiveFileSource(const char* path) : m_Path(path) {}
    bool Open() override;
    void Close() override;
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override;
    uint64_t GetSize() override;
    const char* GetName() const override { return m_Path.c_str(); }

private:
    ZeltaStr m_Path;
    FileAccessor m_Accessor;
    uint64_t m_Size = 0;
};
