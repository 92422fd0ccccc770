/*
 * Supplies the default behaviour for operations that a storage kind may leave out. Mostly they
 * return false, and many also record kFsNotSupported on the entry, which lets callers tell a
 * missing feature from a real failure. Copying and moving rely on that difference to choose their
 * fallback.
 */
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

void FileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    // Both pointers are set, since Usable tests the first while Lock and IsLocal work with the
    // second.
    entry.m_Handler = this;
    entry.m_OperatingHandler = this;
}

void FileSystemHandler::DestroyFileEntry(FileEntryData&) {}

const char* FileSystemHandler::Name() const
{
    // IsSameOrInsidePath compares this name to decide whether letter case matters in paths.
    return "";
}

bool FileSystemHandler::Parent(const FileEntryData&, ZeltaStr&)
{
    // On false, FileSystemEntry::Parent cuts the last component off the path itself.
    return false;
}

const char* FileSystemHandler::Filename(const FileEntryData&)
{
    return nullptr;
}

bool FileSystemHandler::IsHidden(FileEntryData& entry)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::IsSymLink(FileEntryData& entry)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::IsLocked(FileEntryData& entry)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::HasFastHash(FileEntryData&, Hash128*)
{
    return false;
}

bool FileSystemHandler::SetFlags(FileEntryData&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntryData&)
{
    return false;
}

bool FileSystemHandler::MoveToTrash(FileEntryData& entry)
{
    // There is no trash on the player: the entry is deleted, and a failed deletion is reported.
    return Delete(entry, true);
}

bool FileSystemHandler::Target(FileEntryData& entry, FileEntryData&)
{
    // Without link resolution, the path comparisons fall back to absolute paths.
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::Lock(FileEntryData& entry, FileLockMode)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileEntryData& source, FileEntryData&)
{
    // The error has to be on the source, where CopyEntry looks for it before switching to
    // StreamCopy. With another error the copy would stop.
    source.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::AtomicMove(FileEntryData& source, FileEntryData&)
{
    // Move reads this error from the source and then copies and deletes instead.
    source.m_LastError = kFsNotSupported;
    return false;
}

ZeltaGUID FileSystemHandler::GetAssetGUID(FileEntryData&)
{
    return ZeltaGUID();
}

bool FileSystemHandler::MakeLocal(FileEntryData& entry, uint32_t)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::Touch(FileEntryData& entry)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool FileSystemHandler::CreateFileWithContentAtomically(FileEntryData& entry, const void*, uint64_t)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}
