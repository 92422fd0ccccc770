/*
 * Passes file-system requests on to a list of handlers, walking from the newest to the oldest.
 * Questions about an existing entry, such as its size or kind, go to the first member that reports
 * it existing, so a newer member hides the same path in an older one. Changes and path queries are
 * instead offered to one member after another until one succeeds, and an enumeration collects from
 * all of them. Open hands the entry over to the member that succeeded, so the stream methods here
 * just report failure or a neutral value.
 */
#include "Runtime/VirtualFileSystem/HandlerChain.h"

// Members are consulted newest first.
#define FOR_EACH_MEMBER(handler)                                                                             \
    for (auto it_ = m_Handlers.rbegin(); it_ != m_Handlers.rend(); ++it_)                                    \
        if (FileSystemHandler* handler = *it_; handler != nullptr)

// Members are dropped, not deleted: the chain holds plain pointers, and whoever made a handler
// must keep it alive while it is listed. A null handler leaves the chain empty.
void HandlerChain::First(FileSystemHandler* handler)
{
    m_Handlers.clear();
    Then(handler);
}

// The last one added is asked first: after First(disk) and Then(archive), a lookup tries the
// archive and then the disk.
void HandlerChain::Then(FileSystemHandler* handler)
{
    PushHandler(handler);
}

void HandlerChain::PushHandler(FileSystemHandler* handler)
{
    // Null is kept out because some methods below dereference members unchecked, and the chain
    // itself because forwarding to itself would recurse without end.
    if (handler != nullptr && handler != this)
        m_Handlers.push_back(handler);
}

void HandlerChain::PopHandler()
{
    if (!m_Handlers.empty())
        m_Handlers.pop_back();
}

FileSystemHandler* HandlerChain::FirstExisting(FileEntryData& entry)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Exists(entry))
            return handler;
    }
    return nullptr;
}

// Opening with a writing permission follows the same order, so the newest member that accepts the
// path receives the file. When all refuse, the entry keeps whatever error the members left in it.
bool HandlerChain::Open(FileEntryData& entry, FilePermission permission, FileBehaviour behaviour)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Open(entry, permission, behaviour))
        {
            // Later reads and writes must reach this member; through the chain's own methods they
            // would fail.
            entry.m_OperatingHandler = handler;
            return true;
        }
    }
    // With no members nothing has set an error, so the chain supplies one.
    if (m_Handlers.empty())
        entry.m_LastError = kFsNotFound;
    return false;
}

// An open file belongs to the member that opened it, which the accessor then talks to directly.
bool HandlerChain::Read(FileEntryData& entry, uint64_t, uint64_t, void*, uint64_t* read)
{
    if (read != nullptr)
        *read = 0;
    entry.m_LastError = kFsFailed;
    return false;
}

bool HandlerChain::Read(FileEntryData& entry, uint64_t, void*, uint64_t* read)
{
    if (read != nullptr)
        *read = 0;
    entry.m_LastError = kFsFailed;
    return false;
}

bool HandlerChain::Write(FileEntryData& entry, uint64_t, uint64_t, const void*, uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    entry.m_LastError = kFsFailed;
    return false;
}

bool HandlerChain::Write(FileEntryData& entry, uint64_t, const void*, uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    entry.m_LastError = kFsFailed;
    return false;
}

bool HandlerChain::Close(FileEntryData&)
{
    return true;
}

bool HandlerChain::Seek(FileEntryData& entry, int64_t, FileOrigin)
{
    entry.m_LastError = kFsFailed;
    return false;
}

uint64_t HandlerChain::Position(FileEntryData&)
{
    return 0;
}

bool HandlerChain::SetLength(FileEntryData& entry, uint64_t)
{
    entry.m_LastError = kFsFailed;
    return false;
}

uint64_t HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr ? handler->Size(entry) : 0;
}

bool HandlerChain::CanHandle(const char* path) const
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->CanHandle(path))
            return true;
    }
    return false;
}

ZeltaStr HandlerChain::ToAbsolute(const char* path) const
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        ZeltaStr absolute = (*it)->ToAbsolute(path);
        if (!absolute.empty())
            return absolute;
    }
    return ZeltaStr();
}

bool HandlerChain::IsAbsoluteFilePath(const char* path) const
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->IsAbsoluteFilePath(path))
            return true;
    }
    return false;
}

void HandlerChain::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    // Until an Open succeeds the chain is also the operating handler; Open then replaces it with
    // the member.
    entry.m_OperatingHandler = this;
}

bool HandlerChain::Parent(const FileEntryData& entry, ZeltaStr& parentPath)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Parent(entry, parentPath))
            return true;
    }
    return false;
}

const char* HandlerChain::Filename(const FileEntryData& entry)
{
    FOR_EACH_MEMBER(handler)
    {
        if (const char* name = handler->Filename(entry))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDir(FileEntryData& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr && handler->IsDir(entry);
}

bool HandlerChain::IsHidden(FileEntryData& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr && handler->IsHidden(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr && handler->IsSymLink(entry);
}

int64_t HandlerChain::LastModified(FileEntryData& entry)
{
    FileSystemHandler* handler = FirstExisting(entry);
    return handler != nullptr ? handler->LastModified(entry) : 0;
}

// Asks the members directly instead of the first existing one, so a lock reported by an older
// member counts even when a newer one hides the file.
bool HandlerChain::IsLocked(FileEntryData& entry)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->IsLocked(entry))
            return true;
    }
    return false;
}

bool HandlerChain::HasFastHash(FileEntryData& entry, Hash128* hash)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->HasFastHash(entry, hash))
            return true;
    }
    return false;
}

bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->SetFlags(entry, mask, value))
            return true;
    }
    return false;
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->CreateAsFile(entry))
            return true;
    }
    return false;
}

bool HandlerChain::CreateAsDir(FileEntryData& entry)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->CreateAsDir(entry))
            return true;
    }
    return false;
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    // Stops at the first success: an entry of the same path in an older member stays and can
    // become visible again.
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Delete(entry, recursive))
            return true;
    }
    return false;
}

// There is no trash here: the entry is deleted with everything below it.
bool HandlerChain::MoveToTrash(FileEntryData& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::Target(FileEntryData& entry, FileEntryData& target)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Target(entry, target))
            return true;
    }
    return false;
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Lock(entry, mode))
            return true;
    }
    return false;
}

// Both entries go to the same member, so a copy succeeds when a single member can deal with source
// and target together.
bool HandlerChain::Copy(FileEntryData& source, FileEntryData& target)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->Copy(source, target))
            return true;
    }
    return false;
}

bool HandlerChain::AtomicMove(FileEntryData& source, FileEntryData& target)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->AtomicMove(source, target))
            return true;
    }
    return false;
}

ZeltaGUID HandlerChain::GetAssetGUID(FileEntryData& entry)
{
    FOR_EACH_MEMBER(handler)
    {
        const ZeltaGUID guid = handler->GetAssetGUID(entry);
        if (guid.IsValid())
            return guid;
    }
    return ZeltaGUID();
}

bool HandlerChain::MakeLocal(FileEntryData& entry, uint32_t flag)
{
    FOR_EACH_MEMBER(handler)
    {
        if (handler->MakeLocal(entry, flag))
            return true;
    }
    return false;
}

bool HandlerChain::Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void* context,
                             uint32_t flags)
{
    bool any = false;
    FOR_EACH_MEMBER(handler)
    {
        // The |= operator evaluates the call in every round, where || would stop asking after the
        // first success. A path known to two members can be listed twice, as nothing here removes
        // duplicates.
        any |= handler->Enumerate(path, infos, recursive, context, flags);
    }
    return any;
}

bool HandlerChain::Touch(FileEntryData& entry)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return FirstExisting(entry) != nullptr;
}
