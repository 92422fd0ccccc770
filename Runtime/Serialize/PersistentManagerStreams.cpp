// Opening, closing and unloading the serialized files of the persistent manager's name spaces.
#include "Runtime/Serialize/PersistentManager.h"

#include <sys/stat.h>

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

namespace
{
// Compared without regard to case, against the path as stored in the name space and not the
// absolute path it is remapped to.
bool IsBuiltinResourcesPath(const ZeltaStr& path)
{
    const ZeltaStr lower = ToLower(path);
    return lower == "library/zelta default resources" || lower == "library/zelta editor resources";
}

// Only regular files are opened: a FIFO or device named by a file would block or feed the loading
// thread forever.
bool IsOpenableFile(const ZeltaStr& path)
{
    // stat follows symbolic links, so a link is judged by its target: one to a regular file
    // passes, one to a FIFO does not.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    // Not on the disk: a file of a mounted file system.
    FileSystemEntry entry(path.c_str());
    return entry.Exists() && !entry.IsDir();
}
} // namespace

// Opens the file on first access, and again on the first access after it was closed. The name
// space is returned even when opening fails, so callers must test its stream; the next call then
// tries once more. Null means only that the index is out of range.
PersistentManager::StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(int32_t fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    if (nameSpace.stream == nullptr)
        OpenStream(fileIndex, nameSpace);
    return &nameSpace;
}

// A plain failure becomes kNone, the same value GetLoadErrorMessageFromPath uses for an unknown
// path, so both give the general message. Only kTooNew has its own text.
PersistentManager::LoadResult PersistentManager::LoadResultFromReadResult(SerializedFileReadResult result)
{
    switch (result)
    {
    case SerializedFileReadResult::kOk:
        return LoadResult::kOk;
    case SerializedFileReadResult::kTooNew:
        return LoadResult::kTooNew;
    case SerializedFileReadResult::kFailed:
        break;
    }
    return LoadResult::kNone;
}

// Resolves the path, checks the file type and only then starts reading. A return before the read
// leaves the previous loadResult in place; a failed read records its result and leaves the stream
// null.
bool PersistentManager::OpenStream(int32_t fileIndex, StreamNameSpace& nameSpace)
{
    const ZeltaStr path = PathIDToPathNameInternal(fileIndex);
    if (path.empty())
        return false;
    const ZeltaStr absolute = RemapToAbsolutePath(path.c_str());
    if (absolute.empty() || !IsOpenableFile(absolute))
        return false;
    const TransferInstructionFlags flags =
        IsBuiltinResourcesPath(path) ? kTransferBuiltinResources : kNoTransferInstructionFlags;
    ResourceImageGroup images;
    SerializedFile::LoadResourceImages(absolute.c_str(), images);
    SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)(kMemBaseObject);
    const SerializedFileReadResult result =
        file->InitializeRead(absolute.c_str(), images, kCacheSize, 2, flags);
    nameSpace.loadResult = LoadResultFromReadResult(result);
    if (result != SerializedFileReadResult::kOk)
    {
        file->Release();
        return false;
    }
    // Set before the call below, which reads the externals through this pointer.
    nameSpace.stream = file;
    PostLoadStreamNameSpace(fileIndex, nameSpace);
    return true;
}

// Builds the two tables that translate between the file indices used inside this file and those of
// the manager. Local index 0 is the file itself and external i gets i + 1. For file 5 with
// externals 7 and 3, the local indices 0, 1, 2 map to 5, 7, 3, and the second table maps them
// back.
void PersistentManager::PostLoadStreamNameSpace(int32_t fileIndex, StreamNameSpace& nameSpace)
{
    IndexMap& localToGlobal = m_LocalToGlobal[fileIndex];
    IndexMap& globalToLocal = m_GlobalToLocal[fileIndex];
    localToGlobal.clear();
    globalToLocal.clear();
    localToGlobal.emplace(0, fileIndex);
    globalToLocal.emplace(fileIndex, 0);
    const SerializedFile::ExternalList& externals = nameSpace.stream->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // Gives the external file an index without opening it; GetStreamNameSpaceInternal does
        // that when something in it is first needed.
        const int32_t external = InsertFileIdentifierInternal(externals[i], true);
        const int32_t localIndex = static_cast<int32_t>(i + 1);
        localToGlobal.emplace(localIndex, external);
        globalToLocal.emplace(external, localIndex);
    }
    // Reopening does not lower the value: with 120 remembered and 90 reported by the file, 120
    // stays. After ResetHighestFileIDAtPath the file's own 90 would be taken.
    nameSpace.highestID = std::max(nameSpace.highestID, nameSpace.stream->GetHighestID());
}

// Null covers both a bad index and a file that could not be opened. The call may open the file as
// a side effect.
SerializedFile* PersistentManager::GetSerializedFileInternal(int32_t fileIndex)
{
    StreamNameSpace* nameSpace = GetStreamNameSpaceInternal(fileIndex);
    return nameSpace != nullptr ? nameSpace->stream : nullptr;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const char* path)
{
    return GetSerializedFileInternal(InsertPathNameInternal(path, true));
}

// Only asks. The path is not added if it is unknown, and m_Streams is read directly because
// GetStreamNameSpaceInternal would open the file.
bool PersistentManager::IsStreamLoaded(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, false);
    return fileIndex != -1 && m_Streams[fileIndex].stream != nullptr;
}

// Opens the bytes at fileSystemPath under the name given by path, so identifiers and later lookups
// use path. The offsets are passed on to the reader. Null is returned if that name already has a
// stream, the file cannot be opened or the read fails.
SerializedFile* PersistentManager::LoadFileStream(const char* path, const char* fileSystemPath,
                                                  TransferInstructionFlags flags, size_t readOffset,
                                                  size_t readEnd)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, true);
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    // Replacing an open stream would pull it from under its users and drop the only pointer this
    // name space has to it, so it must be unloaded first.
    if (nameSpace.stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return nullptr;
    }
    if (fileSystemPath == nullptr || !IsOpenableFile(ZeltaStr(fileSystemPath)))
        return nullptr;
    ResourceImageGroup images;
    SerializedFile::LoadResourceImages(fileSystemPath, images);
    SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)(kMemBaseObject);
    const SerializedFileReadResult result =
        file->InitializeRead(fileSystemPath, images, kCacheSize, 2, flags, readOffset, readEnd);
    nameSpace.loadResult = LoadResultFromReadResult(result);
    if (result != SerializedFileReadResult::kOk)
    {
        file->Release();
        return nullptr;
    }
    nameSpace.stream = file;
    // Keeps UnloadNonDirtyStreams from closing this stream. A later automatic reopen would go by
    // path alone and know nothing of the file system path or the offsets given here.
    nameSpace.isMemoryStream = true;
    PostLoadStreamNameSpace(fileIndex, nameSpace);
    Mutex::AutoLock memoryLock(m_MemoryStreamMutex);
    // Stored in lower case because CloseStream searches for a lower-case key when it removes the
    // name.
    m_MemoryStreamNames.push_back(ToLower(path));
    return file;
}

// Reports the last recorded read result; an empty string means that it succeeded. Closing a stream
// does not reset the result, so a file that loaded and was then unloaded still gives the empty
// string.
ZeltaStr PersistentManager::GetLoadErrorMessageFromPath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, false);
    const LoadResult result = fileIndex != -1 ? m_Streams[fileIndex].loadResult : LoadResult::kNone;
    if (result == LoadResult::kOk)
        return ZeltaStr();
    if (result == LoadResult::kTooNew)
        return FormatString(
            "Failed to load '%s' because its serialized file version is higher than what this "
            "version of Zelta supports.",
            path);
    return FormatString("Unknown error occurred while loading '%s'.", path);
}

// Creates the name space if needed, so the flags can be set before the file is opened. They apply
// to objects produced from now on; those already loaded are not changed.
void PersistentManager::SetFileHideFlags(const char* path, int hideFlags)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Streams[InsertPathNameInternal(path, true)].hideFlags = hideFlags;
}

// The binary search relies on destroyedObjects being sorted, which the insertion in
// MakeObjectUnpersistent maintains.
bool PersistentManager::IsDestroyed(const StreamNameSpace& nameSpace, int64_t localIdentifier) const
{
    return std::binary_search(nameSpace.destroyedObjects.begin(), nameSpace.destroyedObjects.end(),
                              localIdentifier);
}

// Opens the file if necessary and returns it only if it has the object and the object is not
// recorded as destroyed. The stream test must come before IsAvailable, since a failed open leaves
// a null stream.
SerializedFile* PersistentManager::GetFileHolding(const SerializedObjectIdentifier& identifier)
{
    StreamNameSpace* nameSpace = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    if (nameSpace == nullptr || nameSpace->stream == nullptr ||
        !nameSpace->stream->IsAvailable(identifier.localIdentifierInFile) ||
        IsDestroyed(*nameSpace, identifier.localIdentifierInFile))
        return nullptr;
    return nameSpace->stream;
}

// --- Unloading --------------------------------------------------------------------------------------

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, bool destroyFromFile)
{
    Object* object = Object::IDToPointer(instanceID);
    // An object that is not loaded goes on, because its mapping and its place in the file can
    // still be dropped. Only a loaded object that is already non-persistent has nothing to undo.
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // Must run before the mapping is removed below, since the identifier within the file comes
    // from that mapping. The index is checked by hand because going through
    // GetStreamNameSpaceInternal would open the file.
    if (m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier) && destroyFromFile &&
        identifier.serializedFileIndex >= 0 &&
        static_cast<size_t>(identifier.serializedFileIndex) < m_Streams.size())
    {
        auto& destroyed = m_Streams[identifier.serializedFileIndex].destroyedObjects;
        auto at = std::lower_bound(destroyed.begin(), destroyed.end(), identifier.localIdentifierInFile);
        // Inserts in order and skips duplicates: adding 5 to {3, 9} gives {3, 5, 9}, and adding it
        // again changes nothing.
        if (at == destroyed.end() || *at != identifier.localIdentifierInFile)
            destroyed.insert(at, identifier.localIdentifierInFile);
    }
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// Closes the file but keeps its slot, so file indices held elsewhere stay valid. The hide flags,
// highest identifier, load result and destroyed list survive for a later reopen. Callers hold the
// manager mutex, and a slot that is already closed is accepted.
void PersistentManager::CloseStream(int32_t fileIndex)
{
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    if (nameSpace.stream != nullptr)
    {
        nameSpace.stream->Release();
        nameSpace.stream = nullptr;
    }
    m_LocalToGlobal[fileIndex].clear();
    m_GlobalToLocal[fileIndex].clear();
    if (nameSpace.isMemoryStream)
    {
        nameSpace.isMemoryStream = false;
        // Lower-cased like the entry LoadFileStream added, or the comparison would miss it.
        const ZeltaStr key = ToLower(PathIDToPathNameInternal(fileIndex));
        Mutex::AutoLock memoryLock(m_MemoryStreamMutex);
        m_MemoryStreamNames.erase(std::remove(m_MemoryStreamNames.begin(), m_MemoryStreamNames.end(), key),
                                  m_MemoryStreamNames.end());
    }
}

bool PersistentManager::UnloadStream(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1 || m_Streams[fileIndex].stream == nullptr)
        return false;
    CloseStream(fileIndex);
    return true;
}

// Closes memory streams and files with destroyed objects too, unlike UnloadNonDirtyStreams.
// Objects already loaded are not touched.
void PersistentManager::UnloadStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        CloseStream(static_cast<int32_t>(i));
}

void PersistentManager::UnloadNonDirtyStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int unloaded = 0;
    int remaining = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& nameSpace = m_Streams[i];
        // Name spaces without an open stream appear in neither count of the message below.
        if (nameSpace.stream == nullptr)
            continue;
        // The player never writes files, so nothing is dirty; files with destroyed objects keep
        // their record of what must not come back.
        if (!nameSpace.isMemoryStream && nameSpace.destroyedObjects.empty())
        {
            CloseStream(static_cast<int32_t>(i));
            ++unloaded;
        }
        else
        {
            ++remaining;
        }
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded,
                   remaining);
}

void PersistentManager::UnloadMemoryStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].isMemoryStream)
            CloseStream(static_cast<int32_t>(i));
    }
    // Taken only after the loop, because CloseStream locks this mutex itself for each memory
    // stream.
    Mutex::AutoLock memoryLock(m_MemoryStreamMutex);
    m_MemoryStreamNames.clear();
}

// Drops the identifier mappings of a whole file. Loaded objects stay alive but become
// non-persistent, and the file itself is not closed. False means only that the path is unknown.
bool PersistentManager::RemoveObjectsFromPath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return false;
    Remapper::InstanceIDList removed;
    m_Remapper->RemoveCompleteSerializedFileIndex(fileIndex, removed);
    for (int32_t id : removed)
    {
        if (Object* object = Object::IDToPointer(id))
            object->SetIsPersistent(false);
        // Called for each removed identifier, whether or not its object is loaded, and while the
        // manager mutex is held.
        if (m_InOrderDeleteCallback != nullptr)
            m_InOrderDeleteCallback(id);
    }
    return true;
}

// With 0 stored, the next opening takes over the file's own highest identifier. An unknown path is
// ignored and not added.
void PersistentManager::ResetHighestFileIDAtPath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex != -1)
        m_Streams[fileIndex].highestID = 0;
}
