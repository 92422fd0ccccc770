// The memory file system's operations on names and trees: creation, deletion, copies, renames,
// enumeration and direct access to file data.
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileNode.h"

namespace
{
bool Fail(FileEntryData& entry, FileSystemError error)
{
    entry.m_LastError = error;
    return false;
}

bool Succeed(FileEntryData& entry)
{
    entry.m_LastError = kFsOk;
    return true;
}

// Strict test: a key is not below itself, and below the root (empty key) is everything but the
// root. The '/' check keeps "ab" and "a.b" from counting as below "a", while "a/b" passes with
// size 3 > 1 and '/' at index 1. The size test has to come first, as it guards the index.
bool IsBelow(const ZeltaStr& key, const ZeltaStr& ancestor)
{
    if (ancestor.empty())
        return !key.empty();
    return key.size() > ancestor.size() && key[ancestor.size()] == '/' && BeginsWith(key, ancestor);
}

// Points into the spelling's own buffer, so the result is good only while that string lives
// unchanged. "dir/File" has its slash at 3 and gives the text from 4 on; without a slash the whole
// spelling is the name.
const char* LastComponent(const ZeltaStr& spelling)
{
    const size_t slash = spelling.rfind('/');
    return spelling.c_str() + (slash == ZeltaStr::npos ? 0 : slash + 1);
}
} // namespace

// An existing node of either kind makes this fail. The lookup has to come first because
// FindNodeOrCreate also hands back a node that is already there, which Copy and CreateFileFromData
// rely on.
bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(MakeKey(entry.m_Path)) != nullptr)
        return Fail(entry, kFsFailed);
    return FindNodeOrCreate(entry.m_Path, false) != nullptr ? Succeed(entry) : Fail(entry, kFsFailed);
}

bool MemoryFileSystem::CreateAsDir(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(MakeKey(entry.m_Path)) != nullptr)
        return Fail(entry, kFsFailed);
    return FindNodeOrCreate(entry.m_Path, true) != nullptr ? Succeed(entry) : Fail(entry, kFsFailed);
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr key = MakeKey(entry.m_Path);
    if (key.empty())
        return Fail(entry, kFsFailed);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return Fail(entry, kFsNotFound);
    if (HasChildren(key))
    {
        if (!recursive)
            return Fail(entry, kFsFailed);
        // The slash is part of the search key so that siblings such as "a.b", which sort between
        // "a" and "a/", are neither hit nor able to end the walk early.
        const ZeltaStr childPrefix = key + "/";
        auto child = m_Nodes.lower_bound(childPrefix);
        // The iterator steps on before its old position is removed; erasing a map entry leaves
        // iterators to the other entries valid.
        while (child != m_Nodes.end() && BeginsWith(child->first, childPrefix))
            RemoveNode(child++);
    }
    RemoveNode(m_Nodes.find(key));
    return Succeed(entry);
}

// Errors are recorded on the source entry; the target's error field is written only on success. No
// bytes are copied: the target node drops its own data and takes a share of the source's.
bool MemoryFileSystem::Copy(FileEntryData& source, FileEntryData& target)
{
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr sourceKey = MakeKey(source.m_Path);
    MemoryFileNode* from = FindNode(sourceKey);
    if (from == nullptr)
        return Fail(source, kFsNotFound);
    if (from->IsDirectory() || from->writing || MakeKey(target.m_Path) == sourceKey)
        return Fail(source, kFsFailed);
    // Comes after the source checks, so a refused source does not leave a new empty target behind.
    MemoryFileNode* to = FindNodeOrCreate(target.m_Path, false);
    if (to == nullptr || to->IsDirectory() || to->writing)
        return Fail(source, kFsFailed);
    // Shared until either side is opened for writing, which then duplicates its own data.
    from->data->Retain();
    to->data->Release();
    to->data = from->data;
    to->modified = static_cast<int64_t>(time(nullptr));
    target.m_LastError = kFsOk;
    return Succeed(source);
}

// Renames a node and everything below it by changing map keys, so the MemoryFileNode objects stay
// where they are. The conditions are all checked before the first change to the map, so a refused
// move leaves the tree as it was.
bool MemoryFileSystem::AtomicMove(FileEntryData& source, FileEntryData& target)
{
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr sourceKey = MakeKey(source.m_Path);
    const ZeltaStr targetKey = MakeKey(target.m_Path);
    const ZeltaStr targetSpelling = RelativeSpelling(target.m_Path);
    MemoryFileNode* from = FindNode(sourceKey);
    if (from == nullptr)
        return Fail(source, kFsNotFound);
    // The root cannot move, and a directory cannot move below itself: its nodes would lose their
    // parent.
    if (sourceKey.empty() || targetKey.empty() || IsBelow(targetKey, sourceKey) || HasFileAncestor(targetKey))
        return Fail(source, kFsFailed);
    // The same key with another spelling is a valid move: it changes only the letter case of the
    // stored name.
    if (targetKey == sourceKey && from->spelling == targetSpelling)
        return Fail(source, kFsFailed);

    std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemFileId>> moving;
    moving.push_back(sourceKey);
    // Names of the form "a.b" sort between "a" and "a/b": the walk starts at the first key below.
    // A node whose new name would be longer than any path could never be named or listed again.
    const size_t longestAllowed =
        kMaxFilePathLength > m_Prefix.size() ? kMaxFilePathLength - m_Prefix.size() - 1 : 0;
    // Also protects the subtraction in the loop below, which is unsigned and would wrap if the
    // target were longer than the limit. With a limit of 20 and the prefix "mem:", 20 - 4 - 1
    // leaves 15 characters for the spelling.
    if (targetSpelling.size() > longestAllowed)
        return Fail(source, kFsFailed);
    for (auto it = FirstBelow(sourceKey); it != m_Nodes.end() && IsBelow(it->first, sourceKey); ++it)
    {
        if (it->second->readers > 0 || it->second->writing ||
            it->first.size() - sourceKey.size() > longestAllowed - targetSpelling.size())
            return Fail(source, kFsFailed);
        // Entries may already live below a target directory that was never made; one of the same
        // name as a moving entry would be lost (and its node with it).
        const ZeltaStr newKey = targetKey + it->first.substr(sourceKey.size());
        // A new name at or below the source is no clash, since its present holder moves away too.
        // Moving "a/b" to "a" turns "a/b/b" into "a/b", the name the source itself gives up.
        if (newKey != sourceKey && !IsBelow(newKey, sourceKey) && m_Nodes.find(newKey) != m_Nodes.end())
            return Fail(source, kFsFailed);
        moving.push_back(it->first);
    }
    if (targetKey != sourceKey)
    {
        // Only a file can replace something, and only another file. A file also cannot take a name
        // that already has entries below it, as they would end up with a file for a parent.
        auto existing = m_Nodes.find(targetKey);
        if (existing != m_Nodes.end())
        {
            if (existing->second->IsDirectory() || existing->second->writing || from->IsDirectory())
                return Fail(source, kFsFailed);
            RemoveNode(existing);
        }
        else if (!from->IsDirectory() && HasChildren(targetKey))
            return Fail(source, kFsFailed);
    }

    // All out before any goes back in: when the target is above the source, a new name can be the
    // old name of an entry not yet moved.
    std::vector<NodeMap::node_type, stl_allocator<NodeMap::node_type, kMemFileId>> handles;
    handles.reserve(moving.size());
    // An extracted handle owns its map entry and lets the key be changed in place, which an entry
    // inside the map does not allow.
    for (const ZeltaStr& oldKey : moving)
        handles.push_back(m_Nodes.extract(oldKey));
    for (NodeMap::node_type& handle : handles)
    {
        MemoryFileNode* node = handle.mapped();
        // Keys and spellings differ only in letter case, so they share their lengths.
        node->spelling = targetSpelling + node->spelling.substr(sourceKey.size());
        // For a move from "a" to "c/d", "a/x" keeps "/x" and becomes "c/d/x"; the source itself
        // keeps an empty rest and becomes "c/d".
        handle.key() = targetKey + handle.key().substr(sourceKey.size());
        m_Nodes.insert(std::move(handle));
    }
    target.m_LastError = kFsOk;
    return Succeed(source);
}

// Walks with an explicit stack of directory keys instead of recursion, and appends to infos
// without clearing it. A missing path or a file gives false.
bool MemoryFileSystem::Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void*,
                                 uint32_t flags)
{
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr key = MakeKey(path);
    MemoryFileNode* directory = FindNode(key);
    if (directory == nullptr || !directory->IsDirectory())
        return false;
    // Results take the form of the question: an absolute path gets names with the prefix, a
    // relative one gets bare spellings.
    const bool absolute = IsAbsoluteFilePath(path);

    // A directory's own entries are listed before the walk descends into its sub-directories.
    std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemFileId>> pending;
    pending.push_back(key);
    std::vector<NodeMap::iterator, stl_allocator<NodeMap::iterator, kMemFileId>> children;
    bool ok = true;
    while (!pending.empty() && ok)
    {
        const ZeltaStr parent = pending.back();
        pending.pop_back();
        children.clear();
        auto it = FirstBelow(parent);
        for (; it != m_Nodes.end() && (parent.empty() || IsBelow(it->first, parent)); ++it)
        {
            if (it->first.empty())
                continue;
            // Only direct children are kept: a further slash past this index means a deeper entry.
            // For parent "a" the search starts at 2, so "a/b" is kept and "a/b/c", with a slash at
            // 3, is passed over.
            const size_t start = parent.empty() ? 0 : parent.size() + 1;
            if (it->first.find('/', start) == ZeltaStr::npos)
                children.push_back(it);
        }
        // Inserting at one fixed index pushes earlier children towards the back, where the next
        // pop happens. With x pending, children a and b give x, b, a.
        size_t insertAt = pending.size();
        for (NodeMap::iterator child : children)
        {
            MemoryFileNode* node = child->second;
            const char* name = LastComponent(node->spelling);
            const bool isHidden = (node->flags & kFileFlagHidden) != 0;
            if (!IsFileEntryFiltered(name, node->IsDirectory(), isHidden, flags))
            {
                const ZeltaStr reported = absolute ? m_Prefix + "/" + node->spelling : node->spelling;
                if (reported.size() > kMaxFilePathLength)
                {
                    // Ends both loops; entries appended so far stay in infos although the result
                    // is false.
                    ok = false;
                    break;
                }
                FileEntryInfo info;
                std::memcpy(info.path, reported.c_str(), reported.size() + 1);
                info.lastModified = node->modified;
                info.isDirectory = node->IsDirectory();
                info.isHidden = isHidden;
                infos.push_back(info);
            }
            // Separate from the test above: a directory left out of the listing is still walked
            // unless its subtree is filtered as well.
            if (recursive && node->IsDirectory() && !IsFileEntrySubtreeFiltered(name, isHidden, flags))
            {
                // Stack order: the first child directory is walked first.
                pending.insert(pending.begin() + static_cast<ptrdiff_t>(insertAt), child->first);
            }
        }
    }
    return ok;
}

bool MemoryFileSystem::CreateFileFromData(const char* path, const void* data, uint64_t size,
                                          const MemLabelId* owner)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* existing = FindNode(MakeKey(path));
    if (existing != nullptr && (existing->IsDirectory() || existing->writing))
        return false;
    // On failure the memory stays the caller's.
    MemoryFileData* wrapped = MemoryFileData::CreateWrapping(data, size, owner);
    if (wrapped == nullptr)
        return false;
    MemoryFileNode* node = FindNodeOrCreate(path, false);
    if (node == nullptr)
    {
        wrapped->Release();
        return false;
    }
    node->data->Release();
    // The node takes over the reference that came with the new object, hence no Retain.
    node->data = wrapped;
    node->modified = static_cast<int64_t>(time(nullptr));
    return true;
}

bool MemoryFileSystem::LockFileData(const char* path, const void** data, uint64_t* size)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(path));
    if (node == nullptr || node->IsDirectory() || node->writing)
        return false;
    node->data->Retain();
    // The lock keeps the pointer it retained, because Copy or CreateFileFromData may give the node
    // other data before the unlock.
    node->locks.push_back(node->data);
    if (data != nullptr)
        *data = node->data->Bytes();
    if (size != nullptr)
        *size = node->data->Size();
    return true;
}

bool MemoryFileSystem::UnlockFileData(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(path));
    if (node == nullptr || node->locks.empty())
        return false;
    // Releases the data of the latest lock, which need not be the node's present data. Locks sit
    // on the node, so after a move the file is unlocked by its new path.
    node->locks.back()->Release();
    node->locks.pop_back();
    return true;
}

int MemoryFileSystem::GetFileRefCount(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(path));
    return node != nullptr && !node->IsDirectory() ? node->data->RefCount() : 0;
}

bool MemoryFileSystem::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    // The one remaining node is the root, which Delete refuses to remove and AtomicMove refuses to
    // move.
    return m_Nodes.size() == 1;
}
