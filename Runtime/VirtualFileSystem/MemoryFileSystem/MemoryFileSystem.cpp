/*
 * Keeps files in memory as MemoryFileNode records in a sorted map, indexed by a lower-case path
 * relative to the mount prefix. Open attaches a MemoryFileView to entry.m_File; reads, writes and
 * seeks go through that view until Close gives back its holds on the node and the bytes. An open
 * writer shuts out further opens, while a writer may join existing readers because Open first
 * gives the node its own copy of shared bytes. Operations on nodes take m_Mutex, and helpers such
 * as FindNode and FindNodeOrCreate do not, so their callers must hold it.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

#include <cstring>
#include <ctime>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileNode.h"

namespace
{
MemoryFileView* ViewOf(FileEntryData& entry)
{
    return static_cast<MemoryFileView*>(entry.m_File);
}

bool Fail(FileEntryData& entry, FileSystemError error)
{
    entry.m_LastError = error;
    return false;
}
} // namespace

// Drops one hold and destroys the node with the last. The counter is a plain int, so the mutex has
// to be held wherever other threads may use the node. The node gives back its own reference to the
// bytes and those in locks; bytes that are still referenced elsewhere survive.
void ReleaseMemoryFileNode(MemoryFileNode* node)
{
    if (--node->holders > 0)
        return;
    if (node->data != nullptr)
        node->data->Release();
    for (MemoryFileData* locked : node->locks)
        locked->Release();
    ZELTA_DELETE(node, kMemFile);
}

MemoryFileSystem::MemoryFileSystem(const char* mountPoint) : m_Prefix(mountPoint != nullptr ? mountPoint : "")
{
    // The code that builds paths adds its own slash, so "mem:/" is stored as "mem:".
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root lives under the empty key, which is what the bare mount point reduces to, so
    // looking it up finds a directory.
    MemoryFileNode* root = ZELTA_NEW(MemoryFileNode, kMemFile)();
    root->modified = static_cast<int64_t>(time(nullptr));
    m_Nodes.emplace(ZeltaStr(), root);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
        ReleaseMemoryFileNode(item.second);
}

// Reduces a path to clean names below the mount point, with the case kept. With the prefix "mem:",
// the path "mem:/A\B//c/" loses the prefix and its outer separators and becomes "A/B/c"; the mount
// point itself becomes an empty string.
ZeltaStr MemoryFileSystem::RelativeSpelling(const char* path) const
{
    std::string_view relative(path != nullptr ? path : "");
    if (!m_Prefix.empty() && BeginsWith(relative, m_Prefix))
        relative.remove_prefix(m_Prefix.size());
    while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\'))
        relative.remove_prefix(1);
    while (!relative.empty() && (relative.back() == '/' || relative.back() == '\\'))
        relative.remove_suffix(1);
    // One separator between names: "a//b" and "a/b" are the same node.
    ZeltaStr spelling;
    spelling.reserve(relative.size());
    for (char c : relative)
    {
        if (c == '\\')
            c = '/';
        if (c != '/' || spelling.empty() || spelling.back() != '/')
            spelling += c;
    }
    return spelling;
}

// Lookups ignore case this way: "Maps/A" and "maps/a" share the key "maps/a", and the node keeps
// the spelling it was created with.
ZeltaStr MemoryFileSystem::MakeKey(const char* path) const
{
    ZeltaStr key = RelativeSpelling(path);
    for (char& c : key)
        c = ToLowerAscii(c);
    return key;
}

MemoryFileNode* MemoryFileSystem::FindNode(const ZeltaStr& key)
{
    auto it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

// Returns an existing node of either kind, so a caller that wants a file must still check
// IsDirectory, as Open does. Null means that a file stands above the path, that entries exist
// below the file to be made, or that its data could not be allocated.
MemoryFileNode* MemoryFileSystem::FindNodeOrCreate(const char* path, bool directory)
{
    const ZeltaStr key = MakeKey(path);
    if (MemoryFileNode* node = FindNode(key))
        return node;
    // Entries may exist below a missing directory; a file made in its place would hide them.
    if (HasFileAncestor(key) || (!directory && HasChildren(key)))
        return nullptr;
    // The data is made before the node, so running out of memory here leaves the map unchanged.
    MemoryFileData* data = nullptr;
    if (!directory && (data = MemoryFileData::Create()) == nullptr)
        return nullptr;
    MemoryFileNode* node = ZELTA_NEW(MemoryFileNode, kMemFile)();
    node->data = data;
    node->modified = static_cast<int64_t>(time(nullptr));
    node->spelling = RelativeSpelling(path);
    m_Nodes.emplace(key, node);
    return node;
}

bool MemoryFileSystem::HasFileAncestor(const ZeltaStr& key)
{
    // Parents need not exist, but none may be a file: a file with entries below it could be
    // neither read as a directory nor deleted as a file.
    for (size_t slash = key.find('/'); slash != ZeltaStr::npos; slash = key.find('/', slash + 1))
    {
        MemoryFileNode* ancestor = FindNode(key.substr(0, slash));
        if (ancestor != nullptr && !ancestor->IsDirectory())
            return true;
    }
    return false;
}

bool MemoryFileSystem::HasChildren(const ZeltaStr& key)
{
    if (key.empty())
        return m_Nodes.size() > 1;
    // The slash keeps "ab" from counting as a child of "a". As the keys are sorted, the first one
    // at or after "a/" shows whether there is any child.
    const ZeltaStr childPrefix = key + "/";
    auto it = m_Nodes.lower_bound(childPrefix);
    return it != m_Nodes.end() && BeginsWith(it->first, childPrefix);
}

// Gives only the start of a walk; the caller has to stop at the first key outside the directory.
// For the empty key the walk begins with the root's own entry.
MemoryFileSystem::NodeMap::iterator MemoryFileSystem::FirstBelow(const ZeltaStr& key)
{
    // Not upper_bound(key): "a.b" sorts between "a" and "a/b" and would end a walk of "a" early.
    return key.empty() ? m_Nodes.begin() : m_Nodes.lower_bound(key + "/");
}

void MemoryFileSystem::RemoveNode(NodeMap::iterator it)
{
    // Read before the erase, which invalidates the iterator. The release drops the map's hold, so
    // a node with an open view lives on until that view is closed.
    MemoryFileNode* node = it->second;
    m_Nodes.erase(it);
    ReleaseMemoryFileNode(node);
}

bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission, FileBehaviour behaviour)
{
    // Close takes m_Mutex itself, so it has to run before the lock below.
    if (entry.m_File != nullptr)
        Close(entry);
    if (permission < kReadPermission || permission > kAppendPermission)
        return Fail(entry, kFsFailed);
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = nullptr;
    if (permission == kReadPermission)
    {
        if ((behaviour & kFileBehaviourCreateNew) != 0)
            return Fail(entry, kFsFailed);
        node = FindNode(MakeKey(entry.m_Path));
        if (node == nullptr)
            return Fail(entry, kFsNotFound);
        // A directory has no bytes to read.
        if (node->IsDirectory() || node->writing)
            return Fail(entry, kFsFailed);
    }
    else
    {
        // Has to be tested before FindNodeOrCreate, after which a new node could not be told from
        // one that was already there.
        if ((behaviour & kFileBehaviourCreateNew) != 0 && FindNode(MakeKey(entry.m_Path)) != nullptr)
            return Fail(entry, kFsFailed);
        node = FindNodeOrCreate(entry.m_Path, false);
        if (node == nullptr || node->IsDirectory() || node->writing)
            return Fail(entry, kFsFailed);
        // The node's own reference counts 1, so anything above that means somebody else is using
        // these bytes. With one reader open the count is 2: the node moves to a duplicate and the
        // reader goes on with the old bytes.
        if (node->data->RefCount() > 1)
        {
            // Copies, readers and data locks keep the bytes they have.
            MemoryFileData* own = node->data->Duplicate();
            if (own == nullptr)
                return Fail(entry, kFsFailed);
            node->data->Release();
            node->data = own;
        }
        // Plain writing starts from an empty file, while the other writing permissions keep the
        // contents.
        if (permission == kWritePermission && !node->data->SetLength(0))
            return Fail(entry, kFsFailed);
        node->modified = static_cast<int64_t>(time(nullptr));
    }

    MemoryFileView* view = ZELTA_NEW(MemoryFileView, kMemFile)();
    view->node = node;
    view->data = node->data;
    // The view holds the bytes separately from the node, because the node may switch to a
    // duplicate while a reader is open.
    view->data->Retain();
    view->writing = permission != kReadPermission;
    view->position = permission == kAppendPermission ? view->data->Size() : 0;
    if (view->writing)
        node->writing = true;
    else
        ++node->readers;
    // A new file has one hold from the map and now a second from the view. If the map entry is
    // removed the count falls to 1, and Close then frees the node.
    ++node->holders;
    entry.m_File = view;
    entry.m_OperatingHandler = this;
    entry.m_LastError = kFsOk;
    return true;
}

// Reading at or past the end succeeds with 0 bytes. The view's position moves to the end of what
// was read, so a sequential read continues from there.
bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                            uint64_t* read)
{
    if (read != nullptr)
        *read = 0;
    MemoryFileView* view = ViewOf(entry);
    if (view == nullptr)
        return Fail(entry, kFsFailed);
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t done = view->data->Read(position, buffer, size);
    view->position = position + done;
    if (read != nullptr)
        *read = done;
    entry.m_LastError = kFsOk;
    return true;
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    MemoryFileView* view = ViewOf(entry);
    uint64_t done = 0;
    const bool ok =
        view != nullptr ? Read(entry, view->position, size, buffer, &done) : Fail(entry, kFsFailed);
    if (read != nullptr)
        *read = done;
    // Unlike the positional read, this reports the end of the file as false, with m_LastError
    // still kFsOk. That lets a loop run until it returns false. A request for 0 bytes returns
    // false as well.
    return ok && done > 0;
}

// Writes the whole block or nothing, so written ends up as either size or 0. The bytes changed are
// also the node's, because Open and SetLength refuse to replace the data of a node that is being
// written.
bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                             uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    MemoryFileView* view = ViewOf(entry);
    if (view == nullptr)
        return Fail(entry, kFsFailed);
    if (!view->writing)
        return Fail(entry, kFsAccessDenied);
    Mutex::AutoLock lock(m_Mutex);
    if (!view->data->Write(position, data, size))
        return Fail(entry, kFsFailed);
    view->position = position + size;
    view->node->modified = static_cast<int64_t>(time(nullptr));
    if (written != nullptr)
        *written = size;
    entry.m_LastError = kFsOk;
    return true;
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* written)
{
    MemoryFileView* view = ViewOf(entry);
    if (view == nullptr)
    {
        if (written != nullptr)
            *written = 0;
        return Fail(entry, kFsFailed);
    }
    return Write(entry, view->position, size, data, written);
}

// Closing an entry that is not open succeeds, so callers need not check first.
bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFileView* view = ViewOf(entry);
    entry.m_LastError = kFsOk;
    if (view == nullptr)
        return true;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = view->node;
    // The node's state is updated before its hold is released, since that release may destroy the
    // node.
    if (view->writing)
        node->writing = false;
    else
        --node->readers;
    view->data->Release();
    ReleaseMemoryFileNode(node);
    ZELTA_DELETE(view, kMemFile);
    entry.m_File = nullptr;
    return true;
}

// Moves the position without touching the bytes. In a file of 100 bytes, offset -30 from the end
// gives 70 and offset -101 is refused. A position past the end is allowed: reads there return
// nothing, and a write fills the gap with zeros.
bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    MemoryFileView* view = ViewOf(entry);
    if (view == nullptr)
        return Fail(entry, kFsFailed);
    Mutex::AutoLock lock(m_Mutex);
    const int64_t base = origin == kFileOriginCurrent ? static_cast<int64_t>(view->position)
                         : origin == kFileOriginEnd   ? static_cast<int64_t>(view->data->Size())
                                                      : 0;
    // The second test compares before adding, so the sum cannot overflow. The first may add
    // directly, because a base of 0 or more plus a negative offset stays in range.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return Fail(entry, kFsFailed);
    view->position = static_cast<uint64_t>(base + offset);
    entry.m_LastError = kFsOk;
    return true;
}

uint64_t MemoryFileSystem::Position(FileEntryData& entry)
{
    MemoryFileView* view = ViewOf(entry);
    return view != nullptr ? view->position : 0;
}

// An open entry changes the bytes of its view, and a closed one changes the node found by path.
// The view's position is left alone, so after a cut it can lie past the end.
bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileView* view = ViewOf(entry);
    if (view != nullptr)
    {
        if (!view->writing)
            return Fail(entry, kFsAccessDenied);
        return view->data->SetLength(length) ? (entry.m_LastError = kFsOk, true) : Fail(entry, kFsFailed);
    }
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    if (node == nullptr)
        return Fail(entry, kFsNotFound);
    if (node->IsDirectory() || node->writing)
        return Fail(entry, kFsFailed);
    // As in Open, readers and data locks keep the old bytes and the node continues with a copy.
    if (node->data->RefCount() > 1)
    {
        MemoryFileData* own = node->data->Duplicate();
        if (own == nullptr)
            return Fail(entry, kFsFailed);
        node->data->Release();
        node->data = own;
    }
    if (!node->data->SetLength(length))
        return Fail(entry, kFsFailed);
    entry.m_LastError = kFsOk;
    return true;
}

uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    // An open view answers for its own bytes, which may differ from the node's once a writer has
    // given the node a copy.
    if (MemoryFileView* view = ViewOf(entry))
        return view->data->Size();
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    return node != nullptr && !node->IsDirectory() ? node->data->Size() : 0;
}

bool MemoryFileSystem::CanHandle(const char* path) const
{
    // The prefix must begin the path: a disk path that merely contains "mem:" is the disk's.
    return path != nullptr && !m_Prefix.empty() && BeginsWith(path, m_Prefix);
}

ZeltaStr MemoryFileSystem::ToAbsolute(const char* path) const
{
    // A path that already has the prefix comes back exactly as given; a relative one is cleaned,
    // so "a//b" becomes "mem:/a/b" under the prefix "mem:".
    if (IsAbsoluteFilePath(path))
        return ZeltaStr(path);
    return m_Prefix + "/" + RelativeSpelling(path);
}

bool MemoryFileSystem::IsAbsoluteFilePath(const char* path) const
{
    return CanHandle(path);
}

bool MemoryFileSystem::Parent(const FileEntryData& entry, ZeltaStr& parentPath)
{
    const ZeltaStr relative = RelativeSpelling(entry.m_Path);
    const size_t slash = relative.rfind('/');
    const ZeltaStr parent = slash == ZeltaStr::npos ? ZeltaStr() : relative.substr(0, slash);
    // The result keeps the form of the input: "mem:/a/b" gives "mem:/a", while the relative "a/b"
    // gives "a" and a single name gives an empty string.
    parentPath = IsAbsoluteFilePath(entry.m_Path) ? m_Prefix + "/" + parent : parent;
    return true;
}

// Returns a pointer into entry.m_Path, so it is valid only as long as that path is unchanged. A
// separator at the very end does not start a new name.
const char* MemoryFileSystem::Filename(const FileEntryData& entry)
{
    const char* name = entry.m_Path;
    if (IsAbsoluteFilePath(name))
        name += m_Prefix.size();
    for (const char* c = name; *c != '\0'; ++c)
    {
        if ((*c == '/' || *c == '\\') && c[1] != '\0')
            name = c + 1;
    }
    return name;
}

bool MemoryFileSystem::IsDir(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    return node != nullptr && node->IsDirectory();
}

bool MemoryFileSystem::IsHidden(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    return node != nullptr && (node->flags & kFileFlagHidden) != 0;
}

bool MemoryFileSystem::IsSymLink(FileEntryData&)
{
    return false;
}

int64_t MemoryFileSystem::LastModified(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    return node != nullptr ? node->modified : 0;
}

// Only an open writer counts, as that is what makes Open refuse the file; readers do not.
bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    return node != nullptr && node->writing;
}

bool MemoryFileSystem::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(MakeKey(entry.m_Path));
    if (node == nullptr)
        return Fail(entry, kFsNotFound);
    // Clears the masked bits before adding value: flags 5 with mask 1 and value 0 become 4.
    node->flags = value | (node->flags & ~mask);
    entry.m_LastError = kFsOk;
    return true;
}

// Reports success without recording anything; exclusion between openers comes from node->writing,
// which Open checks.
bool MemoryFileSystem::Lock(FileEntryData& entry, FileLockMode)
{
    entry.m_LastError = kFsOk;
    return true;
}

bool MemoryFileSystem::Touch(FileEntryData& entry)
{
    entry.m_LastError = kFsOk;
    return true;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    // Finds only paths that have a node of their own. Parents are not created along with a file,
    // so "a" can be missing while "a/b" exists.
    return FindNode(MakeKey(entry.m_Path)) != nullptr;
}
