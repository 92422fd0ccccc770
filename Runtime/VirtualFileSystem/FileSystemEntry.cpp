/*
 * Binds a path to a storage handler and forwards file operations to that handler. The constructors
 * and Set fill m_Data with the path and, if one is found, the handler. The operations test Usable
 * first, so an entry without a handler answers false, zero or a default value instead of calling
 * through a null pointer. Filename and Parent fall back to the text of the path instead. Errors
 * stay in m_Data until something overwrites them, so LastError is meaningful only right after a
 * failed call.
 */
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

FileSystemEntry::FileSystemEntry(const char* path)
{
    // The result of Set is dropped, so a caller that cannot vouch for the path length has to ask
    // IsPathValid afterwards.
    Set(path);
}

FileSystemEntry::FileSystemEntry(const char* path, FileSystemHandler& handler)
{
    if (m_Data.SetPath(path))
        handler.InitializeFileEntry(m_Data);
}

bool FileSystemEntry::Set(const char* path)
{
    // Release the old name with its handler before naming another one.
    m_Data = FileEntryData();
    if (!m_Data.SetPath(path))
        return false;
    // Without a mounted file system, or when no handler takes the path, the entry keeps its name
    // and Set still returns true. The lookup is not repeated later: such an entry stays unusable
    // until Set is called again.
    if (FileSystemIsMounted())
    {
        if (FileSystemHandler* handler = GetFileSystem().GetHandlerForPath(m_Data.m_Path))
            handler->InitializeFileEntry(m_Data);
    }
    return true;
}

bool FileSystemEntry::Usable() const
{
    if (m_Data.m_Handler != nullptr && m_Data.IsPathValid())
        return true;
    Mutable().m_LastError = kFsFailed;
    return false;
}

ZeltaStr FileSystemEntry::Filename() const
{
    if (Usable())
    {
        // A null name means that the handler cannot tell, and the path text decides.
        if (const char* name = m_Data.m_Handler->Filename(m_Data))
            return ZeltaStr(name);
    }
    return GetLastPathNameComponent(m_Data.m_Path);
}

FileSystemEntry FileSystemEntry::Parent() const
{
    ZeltaStr parentPath;
    if (!Usable() || !m_Data.m_Handler->Parent(m_Data, parentPath))
        parentPath = DeleteLastPathNameComponent(m_Data.m_Path);
    // The parent is looked up by path again, so it can end up with another handler than this
    // entry, even if this one was given its handler explicitly.
    return FileSystemEntry(parentPath.c_str());
}

bool FileSystemEntry::Exists() const
{
    return Usable() && m_Data.m_Handler->Exists(Mutable());
}

bool FileSystemEntry::FolderExists() const
{
    return Exists() && IsDir();
}

bool FileSystemEntry::IsDir() const
{
    return Usable() && m_Data.m_Handler->IsDir(Mutable());
}

bool FileSystemEntry::IsHidden() const
{
    return Usable() && m_Data.m_Handler->IsHidden(Mutable());
}

bool FileSystemEntry::IsSymLink() const
{
    return Usable() && m_Data.m_Handler->IsSymLink(Mutable());
}

bool FileSystemEntry::IsLocked() const
{
    return Usable() && m_Data.m_Handler->IsLocked(Mutable());
}

bool FileSystemEntry::IsLocal() const
{
    // Compares the operating handler, not m_Handler, because the two can differ when one handler
    // passes its work on to another.
    return Usable() && FileSystemIsMounted() &&
           m_Data.m_OperatingHandler == static_cast<FileSystemHandler*>(&GetFileSystem().GetLocalHandler());
}

uint64_t FileSystemEntry::Size() const
{
    // Zero is also the size of an empty file, so the value alone does not reveal a failure.
    return Usable() ? m_Data.m_Handler->Size(Mutable()) : 0;
}

int64_t FileSystemEntry::LastModified() const
{
    return Usable() ? m_Data.m_Handler->LastModified(Mutable()) : 0;
}

bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t value)
{
    return Usable() && m_Data.m_Handler->SetFlags(m_Data, mask, value);
}

bool FileSystemEntry::Touch()
{
    return Usable() && m_Data.m_Handler->Touch(m_Data);
}

bool FileSystemEntry::Target(FileSystemEntry& target) const
{
    return Usable() && m_Data.m_Handler->Target(Mutable(), target.m_Data);
}

bool FileSystemEntry::CreateAsFile()
{
    return Usable() && m_Data.m_Handler->CreateAsFile(m_Data);
}

bool FileSystemEntry::CreateAsDir()
{
    return Usable() && m_Data.m_Handler->CreateAsDir(m_Data);
}

bool FileSystemEntry::Delete(bool recursive)
{
    return Usable() && m_Data.m_Handler->Delete(m_Data, recursive);
}

bool FileSystemEntry::MoveToTrash()
{
    return Usable() && m_Data.m_Handler->MoveToTrash(m_Data);
}

bool FileSystemEntry::AtomicMove(FileSystemEntry& target)
{
    // An unusable target records the error on the target, not on this entry.
    if (!Usable() || !target.Usable())
        return false;
    if (m_Data.m_Handler != target.m_Data.m_Handler)
    {
        // One handler cannot rename into another's storage: report it like a rename across devices
        // so that Move copies instead.
        m_Data.m_LastError = kFsCrossDevice;
        return false;
    }
    return m_Data.m_Handler->AtomicMove(m_Data, target.m_Data);
}

ZeltaGUID FileSystemEntry::GetAssetGUID() const
{
    return Usable() ? m_Data.m_Handler->GetAssetGUID(Mutable()) : ZeltaGUID();
}

bool FileSystemEntry::HasFastHash(Hash128* hash) const
{
    return Usable() && m_Data.m_Handler->HasFastHash(Mutable(), hash);
}

bool FileSystemEntry::MakeLocal(uint32_t flag)
{
    return Usable() && m_Data.m_Handler->MakeLocal(m_Data, flag);
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor& accessor)
{
    if (!Usable())
        return false;
    FileEntryData& data = accessor.Data();
    // An accessor that was never opened locks this entry's file (the handler opens it for the lock).
    if (!accessor.IsOpened() && data.m_File == nullptr)
        data = m_Data;
    if (data.m_OperatingHandler == nullptr)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    const bool locked = data.m_OperatingHandler->Lock(data, mode);
    // The lock ran on the accessor's data, so its error is copied back for LastError of this entry
    // to report.
    m_Data.m_LastError = data.m_LastError;
    return locked;
}
