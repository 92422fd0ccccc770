/*
 * Gives memory owned by the caller a unique file name in a shared memory file system and serves
 * reads straight from it. The constructor registers the memory, Open locks the file and keeps its
 * pointer and size, ReadAt copies from that pointer, and Close unlocks the file. ReadAt fails
 * unless Open has succeeded first.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMemoryFileSource.h"

#include <atomic>
#include <cstring>

#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
const char kMountPoint[] = "memarchives:/";
std::atomic<uint32_t> s_NextArchiveNumber{0};
} // namespace

MemoryFileSystem& ArchiveMemoryFileSource::GetMemoryArchives()
{
    static NeverDestroyed<MemoryFileSystem> s_Files(kMountPoint);
    return s_Files.Get();
}

ArchiveMemoryFileSource::ArchiveMemoryFileSource(const void* data, size_t size)
    : m_Name(Format("memarchive%u", s_NextArchiveNumber.fetch_add(1)))
{
    m_Path = ZeltaStr(kMountPoint) + m_Name;
    m_Stored = data != nullptr && GetMemoryArchives().CreateFileFromData(m_Path.c_str(), data, size);
}

ArchiveMemoryFileSource::~ArchiveMemoryFileSource()
{
    // The lock is given back before the file is deleted. m_Stored is false when registration
    // failed, and then there is no file to delete.
    Close();
    if (m_Stored)
    {
        FileEntryData entry;
        entry.SetPath(m_Path.c_str());
        GetMemoryArchives().Delete(entry, false);
    }
}

bool ArchiveMemoryFileSource::Open()
{
    // A repeated Open takes no second lock, so the one unlock in Close balances it.
    if (m_Data != nullptr)
        return true;
    if (!m_Stored)
        return false;
    const void* data = nullptr;
    uint64_t size = 0;
    if (!GetMemoryArchives().LockFileData(m_Path.c_str(), &data, &size))
        return false;
    m_Data = static_cast<const uint8_t*>(data);
    m_Size = size;
    return true;
}

void ArchiveMemoryFileSource::Close()
{
    if (m_Data == nullptr)
        return;
    GetMemoryArchives().UnlockFileData(m_Path.c_str());
    m_Data = nullptr;
    m_Size = 0;
}

bool ArchiveMemoryFileSource::ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    *bytesRead = 0;
    if (m_Data == nullptr)
        return false;
    // Reading at or past the end succeeds with zero bytes. A short read succeeds too: of 100
    // bytes, asking for 50 at 80 gives 20.
    if (position >= m_Size)
        return true;
    const uint64_t available = m_Size - position;
    const size_t take = available < size ? size_t(available) : size;
    memcpy(buffer, m_Data + position, take);
    *bytesRead = take;
    return true;
}
