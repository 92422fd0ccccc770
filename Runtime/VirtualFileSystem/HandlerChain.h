/*
 * Declares a handler with the full handler interface, so that callers can use a whole list of
 * handlers where they would use a single one. Each lookup walks the list as it stands at that
 * moment, while an already open file keeps the member that opened it even if the list changes
 * later. The list has no lock of its own, so a caller that changes it while other threads use it
 * must do the guarding.
 */
#pragma once
// A handler made of other handlers, consulted from the last added to the first: the player's data
// archive is looked into before the disk. A file opened through the chain belongs to the member
// that opened it, so the chain itself never reads or writes.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain() = default;

    // Clears the chain, then adds the handler.
    void First(FileSystemHandler* handler);
    void Then(FileSystemHandler* handler);
    void PushHandler(FileSystemHandler* handler);
    // Removes the newest member without deleting it; on an empty chain it does nothing.
    void PopHandler();
    size_t Count() const { return m_Handlers.size(); }

    bool Open(FileEntryData& entry, FilePermission permission, FileBehaviour behaviour) override;
    // The reads and writes here fail with zero bytes: they are reached when an entry is used
    // without a successful Open.
    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
               uint64_t* written) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    // Answered by the newest member in which the entry exists; zero when there is none.
    uint64_t Size(FileEntryData& entry) override;
    bool CanHandle(const char* path) const override;
    ZeltaStr ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    void InitializeFileEntry(FileEntryData& entry) override;
    const char* Name() const override { return "Chain"; }
    bool Parent(const FileEntryData& entry, ZeltaStr& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    int64_t LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool HasFastHash(FileEntryData& entry, Hash128* hash) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override;
    bool Target(FileEntryData& entry, FileEntryData& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& source, FileEntryData& target) override;
    bool AtomicMove(FileEntryData& source, FileEntryData& target) override;
    ZeltaGUID GetAssetGUID(FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, uint32_t flag) override;
    // Results of all members are added to `infos`; true when at least one member returned true.
    bool Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void* context,
                   uint32_t flags) override;
    // Refused with kFsNotSupported, without asking a member.
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

private:
    // The newest member whose Exists is true, or null.
    FileSystemHandler* FirstExisting(FileEntryData& entry);

    // Oldest first, newest at the back, so adding and removing happen at the end. The pointers are
    // not owned and are never null.
    std::vector<FileSystemHandler*, stl_allocator<FileSystemHandler*, kMemFileId>> m_Handlers;
};
