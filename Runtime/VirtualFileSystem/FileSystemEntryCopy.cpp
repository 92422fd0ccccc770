// Copying and moving entries, within one handler or between two.
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/FileSystemPathRelation.h"

namespace
{
// Upper limit in bytes for the buffer of StreamCopy, so memory use does not grow with the file.
const uint64_t kCopyPieceSize = 65536;

const char* const kCleanupFailedMessage =
    "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
// The third path is where the surviving data lies: the backup when Move fails to restore it, the
// finished copy when MoveByCopying cannot copy it back.
const char* const kRollbackFailedMessage = "Error while rolling data back after failed file move operation "
                                           "from '%s' to '%s'. Backup is located at '%s'";

bool IsUnsupportedOrCrossDevice(FileSystemError error)
{
    // These two errors say that a rename is impossible here, though copying may still work. Any
    // other error ends a move.
    return error == kFsNotSupported || error == kFsCrossDevice;
}

// Copying into itself never ends and overwriting itself destroys the source; deleting a target
// that contains the source destroys it too.
bool CopyWouldDestroySource(const FileSystemEntry& source, const FileSystemEntry& target, uint32_t flags)
{
    FileSystemHandler* handler = source.Handler();
    // Paths are only comparable within one handler, so entries of different handlers count as
    // unrelated.
    if (handler != target.Handler())
        return false;
    if (IsSameOrInsidePath(*handler, target.Path(), source.Path()))
        return true;
    return (flags & kFileCopyDeleteTarget) != 0 && IsSameOrInsidePath(*handler, source.Path(), target.Path());
}

// Copies the contents piece by piece through two accessors, which works between any two handlers
// that can read and write. Failure to open or close the output is recorded on the target, other
// failures on the source.
bool StreamCopy(FileSystemEntry& source, FileSystemEntry& target)
{
    FileAccessor input;
    FileAccessor output;
    if (!input.Open(source, kReadPermission))
    {
        source.Data().m_LastError = input.LastError();
        return false;
    }
    if (!output.Open(target, kWritePermission))
    {
        target.Data().m_LastError = output.LastError();
        return false;
    }
    const uint64_t size = input.Size();
    // A file of 150000 bytes is copied as 65536, 65536 and 18928 bytes. An empty file needs no
    // buffer and skips the loop, but opening the output has still been done.
    const uint64_t pieceSize = size < kCopyPieceSize ? size : kCopyPieceSize;
    void* buffer = pieceSize > 0 ? ZELTA_MALLOC(kMemTempAlloc, static_cast<size_t>(pieceSize)) : nullptr;
    uint64_t copied = 0;
    bool ok = true;
    while (ok && copied < size)
    {
        const uint64_t want = size - copied < pieceSize ? size - copied : pieceSize;
        uint64_t read = 0;
        uint64_t written = 0;
        // A read of zero bytes counts as failure; otherwise a source that shrinks during the copy
        // would keep the loop running forever. A short write fails too, since the next read would
        // leave a gap.
        ok = input.Read(want, buffer, &read) && read > 0 && output.Write(read, buffer, &written) &&
             written == read;
        copied += written;
    }
    if (buffer != nullptr)
        ZELTA_FREE(kMemTempAlloc, buffer);
    if (!ok)
        source.Data().m_LastError = input.LastError() != kFsOk ? input.LastError() : output.LastError();
    // Closed explicitly because closing can fail as well, and a copy whose output did not close
    // properly must not be reported as complete.
    const bool closed = output.Close();
    if (!closed)
        target.Data().m_LastError = output.LastError();
    return ok && closed && copied == size;
}

// Copies one entry and calls itself for the children of a directory. The ancestors hold the source
// directories currently open in this recursion, so each successful Enter needs its Leave before
// returning.
bool CopyEntry(FileSystemEntry& source, FileSystemEntry& target, uint32_t flags,
               DirectoryAncestors& ancestors)
{
    if (source.Handler() == nullptr || target.Handler() == nullptr)
        return false;
    if ((flags & kFileCopyDeleteTarget) != 0 && target.Exists() && !target.Delete(true))
        return false;

    FileSystemHandler& handler = *source.Handler();
    if (source.IsDir())
    {
        // A directory link that points back into the tree being copied would be copied forever.
        if (!ancestors.Enter(handler, source.Path()))
        {
            ErrorString(
                Format("Cannot copy '%s': it links back to a directory that contains it.", source.Path()));
            source.Data().m_LastError = kFsFailed;
            return false;
        }
        FileEntryInfoArray infos;
        // Lists one level only; the recursion handles deeper ones, so that every directory passes
        // the ancestor check.
        bool ok = handler.Enumerate(source.Path(), infos, false, nullptr, kEnumerateAll);
        if (!ok)
            source.Data().m_LastError = kFsFailed;
        // Creation may fail because the directory is already there, which is fine: the copy then
        // merges into it.
        if (ok && !target.CreateAsDir() && !target.IsDir())
            ok = false;
        for (size_t i = 0; ok && i < infos.size(); ++i)
        {
            FileSystemEntry child(infos[i].path, handler);
            const ZeltaStr childName = child.Filename();
            const ZeltaStr targetPath = Format("%s/%s", target.Path(), childName.c_str());
            // The child keeps the handler of the source, while its target is looked up by path and
            // may belong to another handler.
            FileSystemEntry childTarget(targetPath.c_str());
            // Children always replace their namesakes. Copying a directory with x into one with x
            // and y gives a new x and leaves y alone.
            ok = child.IsPathValid() && childTarget.IsPathValid() &&
                 CopyEntry(child, childTarget, kFileCopyDeleteTarget, ancestors);
            if (!ok && !childTarget.IsPathValid())
                target.Data().m_LastError = kFsFailed;
        }
        ancestors.Leave();
        return ok;
    }

    if ((flags & kFileCopyIfExists) != 0 && source.Exists())
        return true;
    // A handler's own copy is tried only when both entries share the handler and the operating
    // handler.
    if (source.Handler() == target.Handler() &&
        source.Data().m_OperatingHandler == target.Data().m_OperatingHandler)
    {
        if (handler.Copy(source.Data(), target.Data()))
            return true;
        // A handler without its own copy is copied through the stream path below.
        if (source.LastError() != kFsNotSupported)
            return false;
    }
    return StreamCopy(source, target);
}
} // namespace

bool FileSystemEntry::CopyTo(FileSystemEntry& target, uint32_t flags)
{
    if (!Usable() || !target.Usable())
        return false;
    // Checked once for the whole tree, before CopyEntry can delete anything.
    if (CopyWouldDestroySource(*this, target, flags))
    {
        ErrorString(Format("Cannot copy '%s' to '%s': the target is the source, inside it or contains it.",
                           Path(), target.Path()));
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    DirectoryAncestors ancestors;
    return CopyEntry(*this, target, flags, ancestors);
}

// Copies first and deletes the source afterwards, so the source is untouched until a full copy
// exists.
bool FileSystemEntry::MoveByCopying(FileSystemEntry& target, uint32_t flags)
{
    if (!Usable() || !target.Usable())
        return false;
    // The delete flag is added for this check because a failed move may delete the target, and a
    // target that contains the source would take it along.
    if (CopyWouldDestroySource(*this, target, flags | kFileCopyDeleteTarget))
    {
        ErrorString(Format("Cannot move '%s' to '%s': the target is the source, inside it or contains it.",
                           Path(), target.Path()));
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    // Only what this move created may be removed again: a target that was there before (and is not
    // replaced on purpose) keeps its own contents when the copy fails.
    const bool targetIsOurs = (flags & kFileCopyDeleteTarget) != 0 || !target.Exists();
    if (!CopyTo(target, flags))
    {
        if (targetIsOurs && target.Exists() && !target.Delete(true))
            ErrorString(Format(kCleanupFailedMessage, Path(), target.Path()));
        return false;
    }

    if (!IsDir())
    {
        // If the source file cannot be deleted, the copy is removed again so that the data does
        // not remain in both places. The error of the failed deletion is what the caller gets to
        // see.
        if (Delete(false))
            return true;
        const int32_t error = m_Data.m_LastError;
        if (!target.Delete(true))
            ErrorString(Format(kCleanupFailedMessage, Path(), target.Path()));
        m_Data.m_LastError = error;
        return false;
    }

    // A directory is first renamed aside, so that a deletion that fails half-way leaves the source
    // path free for the data to be copied back.
    const ZeltaStr asidePath = AppendPathNameExtension(Path(), "tmp");
    FileSystemEntry aside(asidePath.c_str());
    const bool movedAside = aside.IsPathValid() && AtomicMove(aside);
    // A rename refused for another reason ends the move with the source still in place. If
    // renaming is merely unsupported, the directory is deleted where it stands.
    if (!movedAside && !IsUnsupportedOrCrossDevice(LastError()))
    {
        const int32_t error = m_Data.m_LastError;
        if (!target.Delete(true))
            ErrorString(Format(kCleanupFailedMessage, Path(), target.Path()));
        m_Data.m_LastError = error;
        return false;
    }
    FileSystemEntry& doomed = movedAside ? aside : *this;
    if (doomed.Delete(true))
        return true;

    const int32_t error = doomed.LastError();
    // The deletion may have removed part of the source, so the complete copy is written back over
    // whatever is left at the source path. The target is deleted only once that has worked; until
    // then it may be the only whole copy.
    if (!target.CopyTo(*this, kFileCopyDeleteTarget))
        ErrorString(Format(kRollbackFailedMessage, Path(), target.Path(), target.Path()));
    else if (!target.Delete(true))
        ErrorString(Format(kCleanupFailedMessage, Path(), target.Path()));
    m_Data.m_LastError = error;
    return false;
}

bool FileSystemEntry::Move(FileSystemEntry& target, uint32_t flags)
{
    if (!Usable() || !target.Usable())
        return false;
    // A rename is tried first, as it moves no data.
    if (AtomicMove(target))
        return true;
    if (!IsUnsupportedOrCrossDevice(LastError()))
        return false;
    // Checked before the backup step, because renaming a target that contains the source would
    // move the source away too.
    if (CopyWouldDestroySource(*this, target, flags | kFileCopyDeleteTarget))
    {
        ErrorString(Format("Cannot move '%s' to '%s': the target is the source, inside it or contains it.",
                           Path(), target.Path()));
        m_Data.m_LastError = kFsFailed;
        return false;
    }

    FileSystemEntry backup;
    const bool keepBackup =
        (flags & kFileCopyBackupTarget) != 0 && (flags & kFileCopyDeleteTarget) == 0 && target.Exists();
    if (keepBackup)
    {
        const ZeltaStr backupPath = AppendPathNameExtension(target.Path(), "bak");
        if (!backup.Set(backupPath.c_str()) || !target.AtomicMove(backup))
        {
            // The rename failed on the target, so its error is carried over to this entry, where
            // the caller looks. A backup path that is too long may leave no error there, hence the
            // fallback.
            m_Data.m_LastError = target.LastError() != kFsOk ? target.LastError() : kFsFailed;
            return false;
        }
        backup.SetFlags(0xB, 0x3);
    }

    // With the old target renamed away, MoveByCopying finds the path free, treats what it creates
    // as its own and removes it on failure. That clears the way for the backup to be renamed back.
    const bool moved = MoveByCopying(target, flags);
    if (keepBackup)
    {
        if (moved)
        {
            // The data has already arrived, so a backup that cannot be deleted is only logged and
            // the move still succeeds.
            if (!backup.Delete(true))
                ErrorString(Format("Unable to delete backup after file move operation from '%s' to '%s'.",
                                   Path(), target.Path()));
        }
        else if (!backup.AtomicMove(target))
            ErrorString(Format(kRollbackFailedMessage, Path(), target.Path(), backup.Path()));
    }
    return moved;
}
